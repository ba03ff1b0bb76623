#!/usr/bin/env python3
"""Writes a synthetic WEG.DAT: a random-walk track of N points, with a few
waypoints and two route blocks, CR LF line ends.

Usage: make_weg_dat.py N OUTPUT [SEED]
"""
import random
import sys


def position(lat, lon):
    def part(value, pos, neg, width):
        h = pos if value >= 0 else neg
        v = abs(value)
        d = int(v)
        m = round((v - d) * 60, 3)
        if m >= 60:
            d, m = d + 1, 0.0
        return "%s%0*d %06.3f" % (h, width, d, m)
    return part(lat, "N", "S", 2) + " " + part(lon, "E", "W", 3)


def main():
    n = int(sys.argv[1])
    out = sys.argv[2]
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    lat, lon = 47.25, 8.55
    with open(out, "w", newline="") as f:
        w = f.write
        w("Synthetic receiver dump: %d track points\r\n" % n)
        w("Waypoints\r\n")
        for i in range(20):
            w("W  WP%04d %s waypoint %d\r\n" % (i, position(lat + rnd.uniform(-0.2, 0.2),
                                                            lon + rnd.uniform(-0.3, 0.3)), i))
        w("Track log\r\n")
        for i in range(n):
            lat += rnd.uniform(-0.0003, 0.0003)
            lon += rnd.uniform(-0.0004, 0.0004)
            w("T  %s 2026-06-14 %02d:%02d:%02d ele %d\r\n"
              % (position(lat, lon), i // 3600 % 24, i // 60 % 60, i % 60, 400 + i % 300))
        w("Route Data\r\n")
        for r in (1, 2):
            w("R  %02d ROUTE NUMBER %d\r\n" % (r, r))
            for i in range(25):
                w("W  R%d%03d  %s route\r\n" % (r, i, position(lat + rnd.uniform(-0.2, 0.2),
                                                         lon + rnd.uniform(-0.3, 0.3))))
        w("E  END OF ROUTES\r\n")


main()
