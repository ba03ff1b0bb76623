#!/usr/bin/env python3
"""Writes a synthetic GPX 1.1 file as apps export it: W waypoints, R routes
of 20 points each, and one track of N points (a random walk with elevation,
time and an extension per point), split into segments of 10,000. With
--mixed the waypoints and routes come after the track instead, out of the
schema's order.

Usage: make_gpx.py [--mixed] N OUTPUT [WAYPOINTS [ROUTES [SEED]]]
"""
import random
import sys


def write_waypoints_and_routes(w, rnd, waypoints, routes):
    for i in range(waypoints):
            w('<wpt lat="%.7f" lon="%.7f"><ele>%.1f</ele><name>Point %d</name>'
              '<desc>Waypoint number %d, Straße</desc></wpt>\n'
              % (47 + rnd.random(), 8 + rnd.random(), 400 + rnd.random() * 100, i, i))
    for r in range(routes):
        w('<rte><name>Route %d</name><number>%d</number>\n' % (r, r + 1))
        for p in range(20):
            w('<rtept lat="%.7f" lon="%.7f"><name>R%dP%d</name></rtept>\n'
              % (47 + rnd.random(), 8 + rnd.random(), r, p))
        w('</rte>\n')


def main():
    args = sys.argv[1:]
    mixed = args[:1] == ["--mixed"]
    if mixed:
        args = args[1:]
    n = int(args[0])
    out = args[1]
    waypoints = int(args[2]) if len(args) > 2 else 100
    routes = int(args[3]) if len(args) > 3 else 10
    rnd = random.Random(int(args[4]) if len(args) > 4 else 1)
    with open(out, "w") as f:
        w = f.write
        w('<?xml version="1.0" encoding="UTF-8"?>\n'
          '<gpx version="1.1" creator="make_gpx.py" xmlns="http://www.topografix.com/GPX/1/1"\n'
          '     xmlns:tp="http://example.org/TrackPointExtension/v1">\n'
          '<metadata><name>Synthetic ride</name></metadata>\n')
        if not mixed:
            write_waypoints_and_routes(w, rnd, waypoints, routes)
        w('<trk><name>Synthetic track</name>\n<trkseg>\n')
        lat, lon, ele = 47.25, 8.55, 410.0
        for i in range(n):
            if i and i % 10000 == 0:
                w('</trkseg>\n<trkseg>\n')
            lat += rnd.uniform(-0.0002, 0.0002)
            lon += rnd.uniform(-0.0002, 0.0002)
            ele += rnd.uniform(-0.5, 0.5)
            s = i % 86400
            w('<trkpt lat="%.9f" lon="%.9f"><ele>%.1f</ele>'
              '<time>2026-06-14T%02d:%02d:%02dZ</time>'
              '<extensions><tp:hr>%d</tp:hr></extensions></trkpt>\n'
              % (lat, lon, ele, s // 3600, s // 60 % 60, s % 60, 100 + i % 60))
        w('</trkseg>\n</trk>\n')
        if mixed:
            write_waypoints_and_routes(w, rnd, waypoints, routes)
        w('</gpx>\n')


if __name__ == "__main__":
    main()
