// The fall-backs of a stalled ring: curing small self-intersections and
// splitting the ring along a valid diagonal.
#include "shape/TriangulatorInternal.h"

#include <algorithm>

namespace dvk::triangulator {
namespace {

// Even-odd test of the diagonal's midpoint, flipping on each ring edge that crosses the ray to its
// right.
bool MiddleInside(const Node* a, const Node* b, size_t& work) {
  const double mx = (a->x + b->x) / 2.0;
  const double my = (a->y + b->y) / 2.0;
  bool inside = false;
  const Node* p = a;
  do {
    const Node* n = p->next;
    // Ends on the same side of my fail the first comparison, so a level edge never reaches the
    // division, and a corner exactly at my is not counted twice.
    if ((p->y > my) != (n->y > my) && mx < (n->x - p->x) * (my - p->y) / (n->y - p->y) + p->x)
      inside = !inside;
    p = n;
    ++work;
  } while (p != a);
  return inside;
}

// Places p on the segment a-b only once a zero Turn has shown it on their line.
bool InBox(const Node* p, const Node* a, const Node* b) {
  return p->x <= std::max(a->x, b->x) && p->x >= std::min(a->x, b->x) &&
         p->y <= std::max(a->y, b->y) && p->y >= std::min(a->y, b->y);
}

int Sign(double v) { return (v > 0) - (v < 0); }

// Strict crossings always count; collinear contacts only when touching.
bool Intersects(const Node* p1, const Node* q1, const Node* p2, const Node* q2, bool touching) {
  const double o1 = Turn(p1, q1, p2);
  const double o2 = Turn(p1, q1, q2);
  const double o3 = Turn(p2, q2, p1);
  const double o4 = Turn(p2, q2, q1);
  if (Sign(o1) * Sign(o2) < 0 && Sign(o3) * Sign(o4) < 0) return true;
  if (!touching) return false;
  return (o1 == 0 && InBox(p2, p1, q1)) || (o2 == 0 && InBox(q2, p1, q1)) ||
         (o3 == 0 && InBox(p1, p2, q2)) || (o4 == 0 && InBox(q1, p2, q2));
}

bool IntersectsPolygon(const Node* a, const Node* b, size_t& work) {
  const double bx0 = std::min(a->x, b->x), bx1 = std::max(a->x, b->x);
  const double by0 = std::min(a->y, b->y), by1 = std::max(a->y, b->y);
  // Indices, not nodes, are compared, so an edge ending at another node with the index of a or b
  // does not count as touching the diagonal.
  const uint32_t ia = IndexOf(a), ib = IndexOf(b);
  const Node* p = a;
  do {
    const Node* n = p->next;
    const bool outside = (p->x > bx1 && n->x > bx1) || (p->x < bx0 && n->x < bx0) ||
                         (p->y > by1 && n->y > by1) || (p->y < by0 && n->y < by0);
    const bool sharesEnd =
        IndexOf(p) == ia || IndexOf(p) == ib || IndexOf(n) == ia || IndexOf(n) == ib;
    if (!outside && !sharesEnd && Intersects(p, n, a, b, true)) return true;
    p = n;
    ++work;
  } while (p != a);
  return false;
}

// work grows by the ring edges visited.
bool IsValidDiagonal(const Node* a, const Node* b, size_t& work) {
  if (IndexOf(a->next) == IndexOf(b)) return false;
  // Coincident ends make the Turns in LocallyInside zero, which fails at reflex corners, so this
  // pair must be accepted before that test.
  if (SamePoint(a, b) && Turn(a->prev, a, a->next) > 0 && Turn(b->prev, b, b->next) > 0)
    return !IntersectsPolygon(a, b, work);
  if (!LocallyInside(a, b) || !LocallyInside(b, a)) return false;
  if (Turn(a->prev, a, b->prev) == 0 && Turn(a, b->prev, b) == 0) return false;
  // The full lap of MiddleInside comes last, as the earlier tests can spare it.
  if (IntersectsPolygon(a, b, work)) return false;
  return MiddleInside(a, b, work);
}

}  // namespace
}  // namespace dvk::triangulator

namespace mapbox::detail {

using namespace dvk::triangulator;

// For consecutive a, p, n, b whose edges a-p and n-b cross, emits a-p-b and drops p and n, joining
// a to b. With (0,0), (2,2), (2,0), (0,2) the Turns are 4 and -4, then -4 and 4: a crossing at
// (1,1).
template <typename N>
EarcutNode* Earcut<N>::cureLocalIntersections(Node* start) {
  bool cut = false;
  Node* p = start;
  do {
    Node* a = p->prev;
    Node* n = p->next;
    Node* b = n->next;
    const bool cross = Sign(Turn(a, p, n)) * Sign(Turn(a, p, b)) < 0 &&
                       Sign(Turn(n, b, a)) * Sign(Turn(n, b, p)) < 0;
    if (cross && LocallyInside(a, b) && LocallyInside(b, a)) {
      emitTriangle(a, p, b);
      removeNode(p);
      removeNode(n);
      // The old start may be one of the removed nodes, which the loop would never meet again; b
      // also gives the changed ring a fresh lap.
      start = p = b;
      cut = true;
    }
    p = p->next;
  } while (p != start);
  return cut ? filterPoints(start, nullptr) : start;
}

template <typename N>
void Earcut<N>::splitEarcut(Node* start, size_t workLimit) {
  Node* a = start;
  do {
    for (Node* b = a->next->next; b != a->prev; b = b->next) {
      // splitWork carries over between calls, and running out queues nothing, which earcutLinked
      // sees from the unchanged size of pendingRings.
      if (++splitWork > workLimit) return;
      if (IndexOf(a) != IndexOf(b) && IsValidDiagonal(a, b, splitWork)) {
        Node* c = splitPolygon(a, b);
        Node* a2 = filterPoints(a, a->next);
        Node* c2 = filterPoints(c, c->next);
        // Last in, first out: a's half is cut first, as a recursion would.
        pendingRings.push_back(c2);
        pendingRings.push_back(a2);
        return;
      }
    }
    a = a->next;
  } while (a != start);
}

template EarcutNode* Earcut<unsigned int>::cureLocalIntersections(Node* start);
template void Earcut<unsigned int>::splitEarcut(Node* start, size_t workLimit);

}  // namespace mapbox::detail
