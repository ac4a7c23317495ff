// Ear clipping: the ear loop and the ear queue of rings merged from many
// holes, the ear tests, and the z-order index that keeps them local.
#include "shape/TriangulatorInternal.h"

#include <algorithm>
#include <utility>

namespace dvk::triangulator {
namespace {

// Keys outside the ear's box stepped over one by one before the ear test
// jumps to the next key inside it.
constexpr size_t kZStepsBeforeJump = 8;

// Diagonal candidates plus ring edges the splits of one call may examine. A
// valid polygon rarely splits at all; a large self-intersecting one can need
// cubic time to prove that no diagonal is left, and gives up here instead
// (on a ring of a hundred thousand points, scattered in memory, this much
// takes about a second).
constexpr size_t kSplitWorkLimit = size_t(1) << 25;
// The part of it a stalled ring may spend on a split before the ear test
// lets touching points pass (see BlocksEar).
constexpr size_t kSplitWorkBeforeRelaxing = size_t(1) << 22;

// Whether the edge from p towards q starts into the interior of the
// triangle a-b-c (counter-clockwise), p lying in it or on its boundary.
bool EntersTriangle(const Node* a, const Node* b, const Node* c, const Node* p, const Node* q) {
  const double dx = q->x - p->x, dy = q->y - p->y;
  for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    if (Turn(u, v, p) == 0 && (v->y - u->y) * dx - (v->x - u->x) * dy >= 0) return false;
  }
  return true;
}

// Whether the ring's point p, in the closed triangle a-b-c (counter-clockwise)
// and not at a, keeps the ear from being cut. Strictly: a point with a reflex
// or straight angle. Where no ear passes that test (a weakly simple ring on a
// shared grid, whose bridges leave copies of points at ears' corners), a
// point on the ear's edges a-b or b-c blocks only when one of its edges
// starts into the triangle, which is what would make the cut overlap. A
// point inside the new edge a-c still blocks: the cut would leave it as a
// crack in the mesh.
bool BlocksEar(const Node* a, const Node* b, const Node* c, const Node* p, bool relaxed) {
  if (relaxed && (Turn(a, b, p) == 0 || Turn(b, c, p) == 0))
    return EntersTriangle(a, b, c, p, p->prev) || EntersTriangle(a, b, c, p, p->next);
  return Turn(p->prev, p, p->next) >= 0;
}

// z-order keys interleave x in the even bits and y in the odd ones.
constexpr uint32_t kZEven = 0x55555555u;
constexpr uint32_t kZOdd = 0xaaaaaaaau;

// Whether the cell of key lies in the box of cells spanned by the keys of the
// box's lower and upper corners.
bool ZInBox(uint32_t key, uint32_t minZ, uint32_t maxZ) {
  for (const uint32_t dim : {kZEven, kZOdd}) {
    const uint32_t v = key & dim;
    if (v < (minZ & dim) || v > (maxZ & dim)) return false;
  }
  return true;
}

// The smallest key above key whose cell lies in the box of minZ and maxZ
// (Tropf and Herzog's BIGMIN); key lies between minZ and maxZ, outside the box.
uint32_t ZNextInBox(uint32_t key, uint32_t minZ, uint32_t maxZ) {
  uint32_t best = 0;
  // Above the highest bit where minZ and maxZ differ, all three agree.
  const uint32_t differ = minZ ^ maxZ;
  int32_t top = 31;
  while (top > 0 && !(differ >> top)) --top;
  for (int32_t bit = top; bit >= 0; --bit) {
    const uint32_t mask = uint32_t(1) << bit;
    // This bit and the lower bits of the same coordinate.
    const uint32_t dim = (bit % 2 == 0 ? kZEven : kZOdd) & (mask | (mask - 1));
    const bool k = (key & mask) != 0, lo = (minZ & mask) != 0, hi = (maxZ & mask) != 0;
    if (!k && !lo && hi) {
      best = (minZ & ~dim) | mask;
      maxZ = (maxZ & ~dim) | (dim & ~mask);
    } else if (!k && lo && hi) {
      return minZ;
    } else if (k && !lo && !hi) {
      return best;
    } else if (k && !lo && hi) {
      minZ = (minZ & ~dim) | mask;
    }
  }
  return best;
}

// The largest key below key whose cell lies in the box (LITMAX), likewise.
uint32_t ZPrevInBox(uint32_t key, uint32_t minZ, uint32_t maxZ) {
  uint32_t best = 0;
  const uint32_t differ = minZ ^ maxZ;
  int32_t top = 31;
  while (top > 0 && !(differ >> top)) --top;
  for (int32_t bit = top; bit >= 0; --bit) {
    const uint32_t mask = uint32_t(1) << bit;
    const uint32_t dim = (bit % 2 == 0 ? kZEven : kZOdd) & (mask | (mask - 1));
    const bool k = (key & mask) != 0, lo = (minZ & mask) != 0, hi = (maxZ & mask) != 0;
    if (!k && !lo && hi) {
      maxZ = (maxZ & ~dim) | (dim & ~mask);
    } else if (!k && lo && hi) {
      return best;
    } else if (k && !lo && !hi) {
      return maxZ;
    } else if (k && !lo && hi) {
      best = (maxZ & ~dim) | (dim & ~mask);
      minZ = (minZ & ~dim) | mask;
    }
  }
  return best;
}

}  // namespace
}  // namespace dvk::triangulator

namespace mapbox::detail {

using namespace dvk::triangulator;

template <typename N>
int32_t Earcut<N>::zKey(double x, double y) const {
  auto cell = [this](double v, double lo) -> uint32_t {
    const double f = (v - lo) * invSize;
    if (!(f > 0.0)) return 0;  // also NaN
    return f >= 32767.0 ? 32767u : uint32_t(f);
  };
  auto spread = [](uint32_t v) {
    v &= 0xffff;
    v = (v | (v << 8)) & 0x00ff00ff;
    v = (v | (v << 4)) & 0x0f0f0f0f;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
  };
  return int32_t(spread(cell(x, minX)) | (spread(cell(y, minY)) << 1));
}

template <typename N>
void Earcut<N>::indexCurve(Node* start) {
  Node* p = start;
  do {
    p->key = zKey(p->x, p->y);
    p->zPrev = p->prev;
    p->zNext = p->next;
    p = p->next;
  } while (p != start);
  p->zPrev->zNext = nullptr;
  p->zPrev = nullptr;
  sortLinked(p);
}

template <typename N>
EarcutNode* Earcut<N>::sortLinked(Node* list) {
  sortBuffer.clear();
  for (Node* p = list; p; p = p->zNext) sortBuffer.push_back(p);
  std::sort(sortBuffer.begin(), sortBuffer.end(),
            [](const Node* a, const Node* b) { return a->key < b->key; });
  sortKeys.clear();
  Node* prev = nullptr;
  for (Node* p : sortBuffer) {
    p->zPrev = prev;
    if (prev) prev->zNext = p;
    prev = p;
    sortKeys.push_back(p->key);
    p->key = int32_t(sortKeys.size() - 1);
  }
  removedSinceSort = 0;
  if (prev) prev->zNext = nullptr;
  return sortBuffer.empty() ? nullptr : sortBuffer.front();
}

// The ear test steps over the slots of removed nodes; once they are half of
// the sorted ring, they go, so the test never wades through the cut ears.
template <typename N>
void Earcut<N>::dropRemovedFromSort() {
  size_t kept = 0;
  for (size_t i = 0; i < sortBuffer.size(); ++i) {
    Node* p = sortBuffer[i];
    if (!p) continue;
    p->key = int32_t(kept);
    sortBuffer[kept] = p;
    sortKeys[kept] = sortKeys[i];
    ++kept;
  }
  sortBuffer.resize(kept);
  sortKeys.resize(kept);
  removedSinceSort = 0;
}

template <typename N>
void Earcut<N>::earcutLinked(Node* first) {
  // Halves of split rings wait here instead of on the call stack, so a long
  // chain of splits on bad input cannot overflow it.
  pendingRings.assign(1, first);
  while (!pendingRings.empty()) {
    Node* start = pendingRings.back();
    pendingRings.pop_back();
    if (!start) continue;
    if (hashing) indexCurve(start);
    bool cureAllowed = true;
    Node* stop = start;
    Node* ear = start;
    for (;;) {
      if (manyHoles) {
        stop = cutQueuedEars(ear);
        if (!stop) break;
      } else {
        Node* prev = ear->prev;
        Node* next = ear->next;
        if (prev == next) break;
        if (hashing && 2 * removedSinceSort > sortKeys.size()) dropRemovedFromSort();
        if (Turn(prev, ear, next) < 0 && (hashing ? isEarHashed(ear) : isEar(ear))) {
          emitTriangle(prev, ear, next);
          removeNode(ear);
          // Going on at next would cut a fan around prev whose ever longer
          // slivers make every hashed ear test walk most of the ring.
          stop = ear = next->next;
          continue;
        }
        if (next != stop) {
          ear = next;
          continue;
        }
      }
      removedAny = false;
      start = filterPoints(stop, nullptr);
      if (removedAny) {
        stop = ear = start;
        continue;
      }
      if (cureAllowed) {
        start = cureLocalIntersections(start);
        cureAllowed = false;
        stop = ear = start;
        continue;
      }
      if (!relaxedEars) {
        // A split that is found soon keeps the triangles such a ring always
        // had; else the ear test from here on for the whole polygon lets
        // touching points pass, as a ring that stalled once on them stalls
        // again on the next ones.
        const size_t pending = pendingRings.size();
        if (splitWork < kSplitWorkBeforeRelaxing) splitEarcut(start, kSplitWorkBeforeRelaxing);
        if (pendingRings.size() > pending) break;
        relaxedEars = true;
        stop = ear = start;
        continue;
      }
      splitEarcut(start, kSplitWorkLimit);
      break;
    }
  }
}

// The ear loop for a ring merged from many holes. Stepping round the ring
// until a lap finds no ear re-tests every corner that no cut has changed,
// lap after lap, and the laps grow with the holes. Here every corner is
// looked at once, in ring order, and again only after a cut next to it:
// linear in the corners and the cuts. Returns a node of what is left when no
// corner can be cut, or none when the ring is done.
template <typename N>
EarcutNode* Earcut<N>::cutQueuedEars(Node* from) {
  earQueue.clear();
  Node* p = from;
  do {
    earQueue.push_back(p);
    p = p->next;
  } while (p != from);
  Node* live = from;
  for (size_t head = 0; head < earQueue.size(); ++head) {
    Node* ear = earQueue[head];
    if (!InRing(ear)) continue;
    Node* prev = ear->prev;
    Node* next = ear->next;
    if (prev == next) return nullptr;
    live = ear;
    if (hashing && 2 * removedSinceSort > sortKeys.size()) dropRemovedFromSort();
    if (Turn(prev, ear, next) < 0 && (hashing ? isEarHashed(ear) : isEar(ear))) {
      emitTriangle(prev, ear, next);
      removeNode(ear);
      earQueue.push_back(prev);
      earQueue.push_back(next);
      live = next;
    }
  }
  return live->prev == live->next ? nullptr : live;
}

template <typename N>
bool Earcut<N>::isEar(Node* ear) const {
  const Node* a = ear->prev;
  const Node* b = ear;
  const Node* c = ear->next;
  if (a == c->next) return true;
  const double x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
  const double y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
  for (const Node* p = c->next; p != a; p = p->next) {
    if (p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1 && !SamePoint(p, a) &&
        InTriangle(a, b, c, p) && BlocksEar(a, b, c, p, relaxedEars))
      return false;
  }
  return true;
}

template <typename N>
bool Earcut<N>::isEarHashed(Node* ear) const {
  const Node* a = ear->prev;
  const Node* b = ear;
  const Node* c = ear->next;
  const double x0 = std::min({a->x, b->x, c->x}), x1 = std::max({a->x, b->x, c->x});
  const double y0 = std::min({a->y, b->y, c->y}), y1 = std::max({a->y, b->y, c->y});
  const int32_t minZ = zKey(x0, y0);
  const int32_t maxZ = zKey(x1, y1);
  // Every node of the ring with a key from minZ to maxZ, outward from the
  // ear as a blocking node is most likely close to it. A key range that
  // straddles a coarse cell of the curve holds far more nodes outside the box
  // than in it; those runs are jumped over in the sorted keys.
  const size_t size = sortKeys.size();
  const int32_t* keys = sortKeys.data();
  const uint32_t lo = uint32_t(minZ), hi = uint32_t(maxZ);
  auto blocks = [&](const Node* p) {
    return p && p != b && p != c && !SamePoint(p, a) && p->x >= x0 && p->x <= x1 &&
           p->y >= y0 && p->y <= y1 && InTriangle(a, b, c, p) && BlocksEar(a, b, c, p, relaxedEars);
  };
  // Short runs outside the box are cheaper to step through than to jump.
  auto blockedUp = [&](size_t i) {
    size_t misses = 0;
    while (i < size && keys[i] <= maxZ) {
      if (ZInBox(uint32_t(keys[i]), lo, hi)) {
        misses = 0;
        if (blocks(sortBuffer[i])) return true;
        ++i;
      } else if (++misses < kZStepsBeforeJump) {
        ++i;
      } else {
        misses = 0;
        // Galloping, as the next key in the box is usually close by.
        const int32_t next = int32_t(ZNextInBox(uint32_t(keys[i]), lo, hi));
        size_t from = i + 1, step = 1;
        while (from + step < size && keys[from + step] < next) {
          from += step;
          step *= 2;
        }
        const int32_t* to = keys + std::min(size, from + step + 1);
        i = size_t(std::lower_bound(keys + from, to, next) - keys);
      }
    }
    return false;
  };
  // The same from slot i - 1 down.
  auto blockedDown = [&](size_t i) {
    size_t misses = 0;
    while (i > 0 && keys[i - 1] >= minZ) {
      if (ZInBox(uint32_t(keys[i - 1]), lo, hi)) {
        misses = 0;
        if (blocks(sortBuffer[i - 1])) return true;
        --i;
      } else if (++misses < kZStepsBeforeJump) {
        --i;
      } else {
        misses = 0;
        const int32_t next = int32_t(ZPrevInBox(uint32_t(keys[i - 1]), lo, hi));
        size_t until = i - 1, step = 1;  // keys[until] > next
        while (until >= step && keys[until - step] > next) {
          until -= step;
          step *= 2;
        }
        const int32_t* from = keys + (until >= step ? until - step : 0);
        i = size_t(std::upper_bound(from, keys + until, next) - keys);
      }
    }
    return false;
  };
  const size_t slot = size_t(ear->key);
  if (slot < size && sortBuffer[slot] == ear) return !blockedUp(slot + 1) && !blockedDown(slot);
  return !blockedUp(size_t(std::lower_bound(keys, keys + size, minZ) - keys));
}

template int32_t Earcut<unsigned int>::zKey(double x, double y) const;
template void Earcut<unsigned int>::indexCurve(Node* start);
template EarcutNode* Earcut<unsigned int>::sortLinked(Node* list);
template void Earcut<unsigned int>::dropRemovedFromSort();
template void Earcut<unsigned int>::earcutLinked(Node* first);
template EarcutNode* Earcut<unsigned int>::cutQueuedEars(Node* from);
template bool Earcut<unsigned int>::isEar(Node* ear) const;
template bool Earcut<unsigned int>::isEarHashed(Node* ear) const;

}  // namespace mapbox::detail
