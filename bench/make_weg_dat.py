#!/usr/bin/env python3
"""Writes a synthetic WEG.DAT: 20 waypoints, a track of N points and two
routes of 25 waypoints each, CR LF line ends. With --gpx it writes the same
points, to the same rounding, as a GPX 1.1 file too (wpt, rte, trk), for
converters that read GPX. Both files are streamed: memory does not grow with N.

The track is one of six kinds (--kind):
  walk   a random walk of small steps around one place, minutes to 3 decimals;
  trip   a long drive of 1-second fixes: stops, towns and motorway, to and fro
         between 35 and 65 degrees north, 2 m of receiver noise, minutes to 4
         decimals;
  globe  positions uniformly random over the whole globe, minutes to 2 to 6
         decimals, varied text after the fields;
  real   the track points of the WEG.DAT files in --real DIR, over and over,
         each round shifted by a few thousandths of a minute, their own text
         after the fields;
  ship   a ship's track of 10-second fixes at 60 to 70 degrees north, to and
         fro across the 180th meridian, minutes to 5 decimals;
  hike   a hike of 1-second fixes near 46 degrees north at walking pace,
         with rests, minutes to 3 decimals: runs of repeated positions.

The first line is a comment that cannot be read as a record: it begins with
"#", not with a hemisphere letter or a record tag.

Usage: make_weg_dat.py N OUTPUT [SEED] [--kind KIND] [--real DIR] [--gpx GPX]
  make_weg_dat.py 3 WEG.DAT -> "# wegplot benchmark data: 3 track points, ..."
                                then "Waypoints", 20 "W  WP0000 N47 ..." lines,
                                "Track log", 3 "T  N47 ..." lines, a route block
"""
import argparse
import glob
import math
import os
import random

WAYPOINTS = 20
ROUTES = 2
ROUTE_POINTS = 25
START = (47.25, 8.55)
THOUSANDTHS_PER_DEGREE = 60000  # positions are written in 0.001 minutes


class Position:
    """A position rounded to 10^-decimals minute, as the WEG.DAT text holds it.

    Position(47.25, -8.5).dat() -> "N47 15.000 W008 30.000"
    Position(47.25, -8.5, 4).dat() -> "N47 15.0000 W008 30.0000"
    Position(47.25, -8.5).gpx() -> 'lat="47.250000000" lon="-8.500000000"'
    """

    def __init__(self, lat, lon, decimals=3):
        self.decimals = decimals
        self.per_degree = 60 * 10 ** decimals
        self.lat = round(lat * self.per_degree)
        self.lon = round(lon * self.per_degree)

    def _dat(self, units, pos, neg, width):
        hemisphere = pos if units >= 0 else neg
        degrees, rest = divmod(abs(units), self.per_degree)
        whole, fraction = divmod(rest, 10 ** self.decimals)
        return "%s%0*d %02d.%0*d" % (hemisphere, width, degrees, whole, self.decimals, fraction)

    def dat(self):
        return self._dat(self.lat, "N", "S", 2) + " " + self._dat(self.lon, "E", "W", 3)

    def gpx(self):
        return 'lat="%.9f" lon="%.9f"' % (self.lat / self.per_degree, self.lon / self.per_degree)


METRES_PER_DEGREE = 111195.0  # of latitude, on a sphere of the mean radius


def walk_track(rnd, n, start):
    """Small random steps around the start: (Position, text after the fields)."""
    lat, lon = start
    for i in range(n):
        lat += rnd.uniform(-0.0003, 0.0003)
        lon += rnd.uniform(-0.0004, 0.0004)
        h, m, s, ele = i // 3600 % 24, i // 60 % 60, i % 60, 400 + i % 300
        yield Position(lat, lon), "2026-06-14 %02d:%02d:%02d ele %d" % (h, m, s, ele)


def trip_track(rnd, n):
    """A drive of 1-second fixes, north and back between 35 and 65 degrees:
    legs at a speed of their own (a stop, town, country road or motorway),
    the heading wandering, and 2 m of noise on every fix."""
    lat, lon, heading = 35.0, 10.0, 0.0
    speed, leg = 0.0, 0
    for i in range(n):
        if leg == 0:
            speed = rnd.choice([0.0, 8.0, 14.0, 22.0, 33.0]) * rnd.uniform(0.8, 1.2)
            leg = rnd.randint(20, 900)
        leg -= 1
        heading += rnd.gauss(0, 0.02)
        if lat > 65.0:
            heading = math.pi - heading if math.cos(heading) > 0 else heading
        elif lat < 35.0:
            heading = math.pi - heading if math.cos(heading) < 0 else heading
        lat += speed * math.cos(heading) / METRES_PER_DEGREE
        lon += speed * math.sin(heading) / (METRES_PER_DEGREE * math.cos(math.radians(lat)))
        lon = (lon + 180.0) % 360.0 - 180.0
        noisy_lat = lat + rnd.gauss(0, 2.0) / METRES_PER_DEGREE
        noisy_lon = lon + rnd.gauss(0, 2.0) / (METRES_PER_DEGREE * math.cos(math.radians(lat)))
        h, m, s = i // 3600 % 24, i // 60 % 60, i % 60
        yield (Position(noisy_lat, noisy_lon, 4),
               "2026-06-14 %02d:%02d:%02d ele %.1f" % (h, m, s, 200 + 50 * math.sin(i / 500)))


GLOBE_WORDS = ["fix", "3D", "ele", "spd", "hdop", "Track", "x", "2026-06-14", "12:00:00", "-"]


def globe_track(rnd, n):
    """Positions uniformly random over the globe, 2 to 6 decimals, and after
    them one to six words and numbers."""
    for _ in range(n):
        lat = math.degrees(math.asin(rnd.uniform(-1.0, 1.0)))
        lon = rnd.uniform(-180.0, 180.0)
        words = [rnd.choice(GLOBE_WORDS) if rnd.random() < 0.6 else "%.*f" % (
            rnd.randint(0, 3), rnd.uniform(-500, 5000)) for _ in range(rnd.randint(1, 6))]
        yield Position(lat, lon, rnd.randint(2, 6)), " ".join(words)


def ship_track(rnd, n):
    """Ten-second fixes at 6 to 9 m/s between 60 and 70 N, turning back
    beyond 170 E and 170 W, so the track crosses 180 degrees again and again."""
    lat, lon, heading = 65.0, 175.0, 1.2
    for i in range(n):
        heading += rnd.gauss(0, 0.01)
        if (lat > 70.0 and math.cos(heading) > 0) or (lat < 60.0 and math.cos(heading) < 0):
            heading = math.pi - heading
        if (-170.0 < lon < 0 and math.sin(heading) > 0) or (0 < lon < 170.0 and math.sin(heading) < 0):
            heading = -heading
        step = rnd.uniform(60.0, 90.0)
        lat += step * math.cos(heading) / METRES_PER_DEGREE
        lon += step * math.sin(heading) / (METRES_PER_DEGREE * math.cos(math.radians(lat)))
        lon = (lon + 180.0) % 360.0 - 180.0
        t = i * 10
        yield (Position(lat, lon, 5),
               "2026-06-14 %02d:%02d:%02d sog %.1f" % (t // 3600 % 24, t // 60 % 60, t % 60,
                                                       step / 10 * 1.944))


def hike_track(rnd, n):
    """One-second fixes at about 1.1 m/s near 46 N, with rests of up to ten
    minutes: at 0.001 minute (some 1.3 to 1.9 m) many fixes repeat."""
    lat, lon, heading = 46.0, 7.5, 0.0
    rest = 0
    for i in range(n):
        if rest > 0:
            rest -= 1
        elif rnd.random() < 0.001:
            rest = rnd.randint(30, 600)
        else:
            heading += rnd.gauss(0, 0.1)
            step = rnd.uniform(0.8, 1.4)
            lat += step * math.cos(heading) / METRES_PER_DEGREE
            lon += step * math.sin(heading) / (METRES_PER_DEGREE * math.cos(math.radians(lat)))
            lat = 46.0 + (lat - 46.0) % 0.5 - 0.25 if abs(lat - 46.0) > 0.25 else lat
        h, m, s = i // 3600 % 24, i // 60 % 60, i % 60
        yield Position(lat, lon), "2026-06-14 %02d:%02d:%02d ele %d" % (h, m, s, 1500 + i % 700)


def real_points(folder):
    """The track points of the WEG.DAT files in folder, as (lat, lon, text)."""
    points = []
    for name in sorted(glob.glob(os.path.join(folder, "*.dat"))):
        with open(name, encoding="latin-1", newline="") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if line.startswith("T  "):
                    line = line[3:]
                elif not line[:1] in ("N", "S"):
                    continue
                fields = line.split(" ", 4)
                if len(fields) < 4:
                    continue
                try:
                    lat = float(fields[0][1:]) + float(fields[1]) / 60
                    lon = float(fields[2][1:]) + float(fields[3]) / 60
                except ValueError:
                    continue
                if fields[0][0] == "S":
                    lat = -lat
                if fields[2][0] == "W":
                    lon = -lon
                points.append((lat, lon, fields[4] if len(fields) > 4 else ""))
    return points


def real_track(rnd, n, folder):
    """The real points over and over, each round shifted by 1 to 9
    thousandths of a minute."""
    points = real_points(folder)
    if not points:
        raise SystemExit("make_weg_dat.py: no track points in %s" % folder)
    shift_lat = shift_lon = 0.0
    for i in range(n):
        if i % len(points) == 0 and i > 0:
            shift_lat = rnd.randint(1, 9) / 60000
            shift_lon = rnd.randint(1, 9) / 60000
        lat, lon, text = points[i % len(points)]
        lat = max(-89.9, min(89.9, lat + shift_lat))
        yield Position(lat, lon + shift_lon), text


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
    args.add_argument("--kind", choices=["walk", "trip", "globe", "real", "ship", "hike"], default="walk")
    args.add_argument("--real", help="the folder of WEG.DAT files for --kind real")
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
    if opt.kind == "trip":
        track = trip_track(rnd, opt.n)
    elif opt.kind == "globe":
        track = globe_track(rnd, opt.n)
    elif opt.kind == "ship":
        track = ship_track(rnd, opt.n)
    elif opt.kind == "hike":
        track = hike_track(rnd, opt.n)
    elif opt.kind == "real":
        if not opt.real:
            args.error("--kind real needs --real DIR")
        track = real_track(rnd, opt.n, opt.real)
    else:
        track = walk_track(rnd, opt.n, START)
    for p, text in track:
        d("T  %s %s\r\n" % (p.dat(), text))
        g("<trkpt %s></trkpt>\n" % p.gpx())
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
