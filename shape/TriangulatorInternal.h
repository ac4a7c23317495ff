// Shared by the triangulator's sources only: the node predicates that every
// step of it uses, kept inline as they sit in its innermost loops.
#pragma once
#include <cstdint>
#include <vector>

#include "shape/Triangulator.h"

namespace dvk::triangulator {

using Node = mapbox::detail::EarcutNode;

constexpr uint32_t kLoneHoleBit = 0x80000000u;
constexpr uint32_t kIndexMask = 0x7fffffffu;

inline uint32_t IndexOf(const Node* p) { return p->index & kIndexMask; }

// Negative when a -> b -> c turns counter-clockwise (y up).
inline double Turn(const Node* a, const Node* b, const Node* c) {
  return (b->y - a->y) * (c->x - b->x) - (b->x - a->x) * (c->y - b->y);
}

inline bool SamePoint(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

inline bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy,
                       double px, double py) {
  return (cx - px) * (ay - py) >= (ax - px) * (cy - py) &&
         (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
         (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

inline bool InTriangle(const Node* a, const Node* b, const Node* c, const Node* p) {
  return InTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y);
}

// Whether the diagonal a-b starts into the polygon's interior at a.
inline bool LocallyInside(const Node* a, const Node* b) {
  if (Turn(a->prev, a, a->next) < 0) return Turn(a, b, a->next) >= 0 && Turn(a, a->prev, b) >= 0;
  return Turn(a, b, a->prev) < 0 || Turn(a, a->next, b) < 0;
}

// A node is in the ring while its predecessor still points at it.
inline bool InRing(const Node* p) { return p->prev->next == p; }

// Of the edges p -> p->next that a bridge ray to the left at height hy meets
// first, all at one point, the left end that faces the hole (edges holds at
// least one edge).
Node* FacingEnd(const std::vector<Node*>& edges, double hy);

}  // namespace dvk::triangulator
