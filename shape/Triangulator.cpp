// The triangulator's entry and its node ring: the pool of nodes, linking,
// unlinking and splitting rings, and the filter of repeated and straight points.
#include "shape/TriangulatorInternal.h"

#include <algorithm>
#include <utility>

namespace mapbox::detail {

using namespace dvk::triangulator;

// Nodes sit in their own heap array per block, so growing the list of blocks moves no node and
// pointers to them stay valid.
template <typename N>
void Earcut<N>::ObjectPool::allocateNewBlock() {
  Block block;
  block.nodes.reset(new Node[blockSize]);
  block.size = blockSize;
  blocks.push_back(std::move(block));
  current = blocks.size() - 1;
  used = 0;
}

// Blocks kept from earlier calls are used up before a new one is allocated. The node still holds
// its old contents, so the caller must reset it.
template <typename N>
EarcutNode* Earcut<N>::ObjectPool::take() {
  if (used == blocks[current].size) {
    if (current + 1 < blocks.size()) {
      ++current;
      used = 0;
    } else {
      allocateNewBlock();
    }
  }
  ++handed;
  return &blocks[current].nodes[used++];
}

template <typename N>
void Earcut<N>::ObjectPool::rewind() {
  current = 0;
  used = 0;
  handed = 0;
}

template <typename N>
void Earcut<N>::beginCall(size_t len) {
  splitWork = 0;
  relaxedEars = false;
  manyHoles = false;
  cellIndex = false;
  // Also clean after a call that ended by an allocation failure.
  indexActive = false;
  blockCount = 0;
  if (!pool) {
    pool.reset(new ObjectPool);
    // Sized by the first call only: 100 points give 256 nodes, 1000 give 1500. A later, larger
    // polygon chains further blocks.
    pool->blockSize = std::max<size_t>(256, 3 * len / 2);
    pool->allocateNewBlock();
  }
  pool->rewind();
}

template <typename N>
void Earcut<N>::finishCall(Node* outer) {
  if (outer) {
    if (hashing) {
      minX = maxX = outer->x;
      minY = maxY = outer->y;
      for (Node* p = outer->next; p != outer; p = p->next) {
        minX = std::min(minX, p->x);
        minY = std::min(minY, p->y);
        maxX = std::max(maxX, p->x);
        maxY = std::max(maxY, p->y);
      }
      const double size = std::max(maxX - minX, maxY - minY);
      // Scales the longer side of the box to 32767; a ring with no extent gets 0 instead of a
      // division by zero.
      invSize = size != 0.0 ? 32767.0 / size : 0.0;
    }
    earcutLinked(outer);
  }
  // From here the nodes may be handed out again, so the lists pointing at them are emptied too.
  pool->rewind();
  holeQueue.clear();
  pendingRings.clear();
  sortBuffer.clear();
  sortKeys.clear();
  blockCount = 0;
}

template <typename N>
EarcutNode* Earcut<N>::insertNode(uint32_t i, double x, double y, Node* last) {
  Node* p = pool->take();
  *p = Node();
  p->x = x;
  p->y = y;
  p->index = i & kIndexMask;
  if (!last) {
    p->prev = p;
    p->next = p;
  } else {
    p->next = last->next;
    p->prev = last;
    last->next->prev = p;
    last->next = p;
  }
  return p;
}

// Leaves p's own prev and next untouched, because repairing a stale block end follows them to a
// live node.
template <typename N>
void Earcut<N>::removeNode(Node* p) {
  p->next->prev = p->prev;
  p->prev->next = p->next;
  // The key is a slot only once the ring is sorted; comparing the slot's content with p rejects a
  // key that means something else.
  if (!indexActive && size_t(p->key) < sortBuffer.size() && sortBuffer[size_t(p->key)] == p) {
    sortBuffer[size_t(p->key)] = nullptr;
    ++removedSinceSort;
  }
  if (p->zPrev) p->zPrev->zNext = p->zNext;
  if (p->zNext) p->zNext->zPrev = p->zPrev;
  if (indexActive) {
    // The joined edge starts at p->prev, so that node's block must cover p->next: a box ending at
    // x = 4 grows to 7 if p->next lies there. Otherwise the bridge search could skip the edge.
    const int32_t block = p->prev->key;
    if (cellIndex && block >= 0 && size_t(block) < blockCount) {
      // The box is not used to list a block in cells: only the new edge.
      double* box = &blockBoxes[4 * size_t(block)];
      box[0] = std::min(box[0], p->next->x);
      box[1] = std::min(box[1], p->next->y);
      box[2] = std::max(box[2], p->next->x);
      box[3] = std::max(box[3], p->next->y);
      registerEdge(size_t(block), p->prev, p->next);
    } else if (block >= 0 && size_t(block) < blockCount) {
      double* box = &blockBoxes[4 * size_t(block)];
      box[0] = std::min(box[0], p->next->x);
      box[1] = std::min(box[1], p->next->y);
      box[2] = std::max(box[2], p->next->x);
      box[3] = std::max(box[3], p->next->y);
      registerRows(size_t(block));
    }
  }
}

template <typename N>
void Earcut<N>::emitTriangle(const Node* a, const Node* b, const Node* c) {
  indices.push_back(N(IndexOf(a)));
  indices.push_back(N(IndexOf(b)));
  indices.push_back(N(IndexOf(c)));
}

// Joins a to b and copies both for the way back. Within one ring a, 1, b, 2 this gives a, b, 2 and
// b2, a2, 1; with a and b in different rings it merges them into one, which is how a hole is
// bridged.
template <typename N>
EarcutNode* Earcut<N>::splitPolygon(Node* a, Node* b) {
  Node* a2 = pool->take();
  Node* b2 = pool->take();
  *a2 = Node();
  *b2 = Node();
  a2->x = a->x;
  a2->y = a->y;
  a2->index = IndexOf(a);
  b2->x = b->x;
  b2->y = b->y;
  b2->index = IndexOf(b);
  // Read before relinking, which overwrites both links.
  Node* an = a->next;
  Node* bp = b->prev;

  a->next = b;
  b->prev = a;
  a2->next = an;
  an->prev = a2;
  b2->next = a2;
  a2->prev = b2;
  bp->next = b2;
  b2->prev = bp;
  return b2;
}

// Without end it laps the ring until a full round removes nothing; with end it stops once end, or
// the node that took its place, has been checked.
template <typename N>
EarcutNode* Earcut<N>::filterPoints(Node* start, Node* end) {
  if (!start) return nullptr;
  Node* stop = end ? end : start;
  Node* p = start;
  for (;;) {
    const bool removable = !(p->index & kLoneHoleBit) && p->next != p &&
                           (SamePoint(p, p->next) || Turn(p->prev, p, p->next) == 0);
    if (removable) {
      removedAny = true;
      Node* q = p->prev;
      removeNode(p);
      // Steps back because the removal gives q a new neighbour and may make it removable too.
      // Moving stop to q also keeps the loop from waiting for a node that has left the ring.
      if (!end || p == stop) stop = q;
      p = q;
      continue;
    }
    if (end) {
      if (p == stop) return stop;
      p = p->next;
    } else {
      p = p->next;
      if (p == stop) return stop;
    }
  }
}

// The header declares the class extern for unsigned int, so a member defined here needs its line
// in this list for the other sources to link.
template void Earcut<unsigned int>::ObjectPool::allocateNewBlock();
template EarcutNode* Earcut<unsigned int>::ObjectPool::take();
template void Earcut<unsigned int>::ObjectPool::rewind();
template void Earcut<unsigned int>::beginCall(size_t len);
template void Earcut<unsigned int>::finishCall(Node* outer);
template EarcutNode* Earcut<unsigned int>::insertNode(uint32_t i, double x, double y, Node* last);
template void Earcut<unsigned int>::removeNode(Node* p);
template void Earcut<unsigned int>::emitTriangle(const Node* a, const Node* b, const Node* c);
template EarcutNode* Earcut<unsigned int>::splitPolygon(Node* a, Node* b);
template EarcutNode* Earcut<unsigned int>::filterPoints(Node* start, Node* end);

}  // namespace mapbox::detail
