// Shared by the triangulator's sources only: the node predicates that every
// step of it uses, kept inline as they sit in its innermost loops.
#pragma once
#include <cmath>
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

// Takes the crossing at x of the edge p -> p->next with a bridge ray going
// left from the hole point at hx, when it is no farther than the nearest so
// far (qx): at a tie the edge joins hitEdges, nearer it starts them anew with
// m its left end. True when the crossing is the hole point itself, which
// ends the search with found = m.
inline bool TakeCrossing(Node* p, double x, double hx, double& qx, Node*& m, Node*& found,
                         std::vector<Node*>& hitEdges) {
  if (x < qx) return false;
  if (x == qx) {
    hitEdges.push_back(p);
    return false;
  }
  qx = x;
  Node* n = p->next;
  m = p->x < n->x ? p : n;
  hitEdges.assign(1, p);
  if (x == hx) {
    found = m;
    return true;
  }
  return false;
}

// The triangle between the hole point (hx, hy), the ray's nearest crossing
// (qx, hy) and m, the left end of the edge crossed there.
struct BridgeTriangle {
  double hx, hy, mx, my, ax, cx;
  BridgeTriangle(double holeX, double holeY, double qx, const Node* m)
      : hx(holeX), hy(holeY), mx(m->x), my(m->y), ax(holeY < m->y ? holeX : qx),
        cx(holeY < m->y ? qx : holeX) {}

  // Makes p the bridge end m when it lies in the triangle, is seen from hole
  // and makes a smaller angle with the ray than tanMin; at an equal angle the
  // point further right wins, then the one whose corner faces the hole.
  void Take(Node* p, const Node* hole, Node*& m, double& tanMin) const {
    if (!(hx >= p->x && p->x >= mx && p->x != hx)) return;
    if (!InTriangle(ax, hy, mx, my, cx, hy, p->x, p->y)) return;
    const bool alongRay = p->y == hy && p->next->y == hy && p->next->x > hx;
    if (!LocallyInside(p, hole) && !alongRay) return;
    const double tan = std::abs(hy - p->y) / (hx - p->x);
    if (tan < tanMin || (tan == tanMin && p->x > m->x) ||
        (tan == tanMin && p->x == m->x && Turn(m->prev, m, p->prev) < 0 &&
         Turn(p->next, m, m->next) < 0)) {
      m = p;
      tanMin = tan;
    }
  }
};

// Of the edges p -> p->next that a bridge ray to the left at height hy meets
// first, all at one point, the left end that faces the hole (edges holds at
// least one edge).
Node* FacingEnd(const std::vector<Node*>& edges, double hy);

}  // namespace dvk::triangulator
