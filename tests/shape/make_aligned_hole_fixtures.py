#!/usr/bin/env python3
"""Writes aligned_holes.txt: small polygons with holes on a shared grid that
the face triangulation once left open. Run from this directory:

    python3 make_aligned_hole_fixtures.py > fixtures/aligned_holes.txt

Format: a line "# name" starts a polygon, then one line per ring (the outer
ring first) of integer x y pairs.
"""


def emit(name, rings):
    print("# " + name)
    for ring in rings:
        print(" ".join("%d %d" % p for p in ring))


def bridged_corner(rotate, mirror):
    """Hole a has a corner v where a vertical edge meets one at 45 degrees.
    Hole b, right of v, bridges to v along that 45-degree line, so v ends up
    lying on the merged ring's edge; hole c's ray to the left, at v's height,
    then meets several edges at v, and only one of them faces c."""
    frame = [(-10, -6), (16, -6), (16, 8), (-10, 8)]
    a = [(0, 4), (0, 0), (-3, -3), (-6, 0), (-6, 4)]
    b = [(2, 2), (4, 4), (6, 2), (4, 1)]
    c = [(8, 0), (10, 2), (12, 0), (10, -2)]
    a = a[rotate:] + a[:rotate]
    rings = [frame, a, b, c]
    if mirror:
        rings = [[(x, -y) for x, y in ring] for ring in rings]
    return rings


def baseline_row(count, height, staggered):
    """A row of square holes one unit above the frame's bottom edge: an ear
    along that edge passes every hole's bottom corners, each a crack point."""
    width = 3 * count + 2
    rings = [[(0, 0), (width, 0), (width, 6), (0, 6)]]
    for i in range(count):
        x = 2 + 3 * i
        y = 1 + (i % 2 if staggered else 0)
        rings.append([(x + 2, y + height), (x + 2, y), (x, y), (x, y + height)])
    return rings


def main():
    for mirror in (False, True):
        for rotate in range(5):
            emit("bridged corner, start %d%s" % (rotate, ", mirrored" if mirror else ""),
                 bridged_corner(rotate, mirror))
    for count in (8, 12):
        for height in (2, 3):
            emit("baseline row of %d, height %d" % (count, height), baseline_row(count, height, False))
            emit("staggered row of %d, height %d" % (count, height), baseline_row(count, height, True))


if __name__ == "__main__":
    main()
