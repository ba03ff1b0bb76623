#!/usr/bin/env python3
"""Writes a synthetic WEG.DAT: 20 waypoints, a random-walk track of N points
and two routes of 25 waypoints each, CR LF line ends. With --gpx it writes the
same points, to the same rounding, as a GPX 1.1 file too (wpt, rte, trk), for
converters that read GPX. Both files are streamed: memory does not grow with N.

The first line is a comment that cannot be read as a record: it begins with
"#", not with a hemisphere letter or a record tag.

Usage: make_weg_dat.py N OUTPUT [SEED] [--gpx GPX]
  make_weg_dat.py 3 WEG.DAT -> "# wegplot benchmark data: 3 track points, ..."
                                then "Waypoints", 20 "W  WP0000 N47 ..." lines,
                                "Track log", 3 "T  N47 ..." lines, a route block
"""
import argparse
import random

WAYPOINTS = 20
ROUTES = 2
ROUTE_POINTS = 25
START = (47.25, 8.55)
THOUSANDTHS_PER_DEGREE = 60000  # positions are written in 0.001 minutes


class Position:
    """A position rounded to 0.001 minute, as the WEG.DAT text holds it.

    Position(47.25, -8.5).dat() -> "N47 15.000 W008 30.000"
    Position(47.25, -8.5).gpx() -> 'lat="47.250000000" lon="-8.500000000"'
    """

    def __init__(self, lat, lon):
        self.lat = round(lat * THOUSANDTHS_PER_DEGREE)
        self.lon = round(lon * THOUSANDTHS_PER_DEGREE)

    @staticmethod
    def _dat(thousandths, pos, neg, width):
        hemisphere = pos if thousandths >= 0 else neg
        degrees, rest = divmod(abs(thousandths), THOUSANDTHS_PER_DEGREE)
        return "%s%0*d %02d.%03d" % (hemisphere, width, degrees, rest // 1000, rest % 1000)

    def dat(self):
        return self._dat(self.lat, "N", "S", 2) + " " + self._dat(self.lon, "E", "W", 3)

    def gpx(self):
        return 'lat="%.9f" lon="%.9f"' % (self.lat / THOUSANDTHS_PER_DEGREE,
                                          self.lon / THOUSANDTHS_PER_DEGREE)


def near(rnd, lat, lon):
    return Position(lat + rnd.uniform(-0.2, 0.2), lon + rnd.uniform(-0.3, 0.3))


class Null:
    """Stands in for the GPX file when none is asked for."""

    def write(self, _text):
        pass

    def close(self):
        pass


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("n", type=int, help="track points")
    args.add_argument("output", help="the WEG.DAT to write")
    args.add_argument("seed", type=int, nargs="?", default=1)
    args.add_argument("--gpx", help="also write the same points as this GPX file")
    opt = args.parse_args()

    rnd = random.Random(opt.seed)
    lat, lon = START
    waypoints = [near(rnd, lat, lon) for _ in range(WAYPOINTS)]
    # Drawn before the track, so the GPX can hold its routes ahead of it as
    # GPX 1.1 orders them, while WEG.DAT lists them after the track.
    routes = [[near(rnd, lat, lon) for _ in range(ROUTE_POINTS)] for _ in range(ROUTES)]

    dat = open(opt.output, "w", newline="", encoding="ascii")
    gpx = open(opt.gpx, "w", encoding="utf-8") if opt.gpx else Null()
    d, g = dat.write, gpx.write

    d("# wegplot benchmark data: %d track points, %d waypoints, %d routes of %d points\r\n"
      % (opt.n, WAYPOINTS, ROUTES, ROUTE_POINTS))
    g('<?xml version="1.0" encoding="UTF-8"?>\n'
      '<gpx version="1.1" creator="make_weg_dat.py" xmlns="http://www.topografix.com/GPX/1/1">\n')

    d("Waypoints\r\n")
    for i, p in enumerate(waypoints):
        d("W  WP%04d %s waypoint %d\r\n" % (i, p.dat(), i))
        g("<wpt %s><name>WP%04d</name><desc>waypoint %d</desc></wpt>\n" % (p.gpx(), i, i))

    for r, points in enumerate(routes, 1):
        g("<rte><name>ROUTE NUMBER %d</name><number>%d</number>\n" % (r, r))
        for i, p in enumerate(points):
            g("<rtept %s><name>R%d%03d</name><desc>route</desc></rtept>\n" % (p.gpx(), r, i))
        g("</rte>\n")

    d("Track log\r\n")
    g("<trk><name>Track log</name><trkseg>\n")
    for i in range(opt.n):
        lat += rnd.uniform(-0.0003, 0.0003)
        lon += rnd.uniform(-0.0004, 0.0004)
        p = Position(lat, lon)
        h, m, s, ele = i // 3600 % 24, i // 60 % 60, i % 60, 400 + i % 300
        d("T  %s 2026-06-14 %02d:%02d:%02d ele %d\r\n" % (p.dat(), h, m, s, ele))
        g("<trkpt %s><ele>%d</ele><time>2026-06-14T%02d:%02d:%02dZ</time></trkpt>\n"
          % (p.gpx(), ele, h, m, s))
    g("</trkseg></trk>\n</gpx>\n")

    d("Route Data\r\n")
    for r, points in enumerate(routes, 1):
        d("R  %02d ROUTE NUMBER %d\r\n" % (r, r))
        for i, p in enumerate(points):
            d("W  R%d%03d  %s route\r\n" % (r, i, p.dat()))
    d("E  END OF ROUTES\r\n")

    dat.close()
    gpx.close()


main()
