#!/usr/bin/python3
"""Checks that a GPX made by bench/make_weg_dat.py --gpx holds, as GDAL/OGR
reads it, the same waypoints, route points and track points as its WEG.DAT,
with the same names and positions, in the same order.

Usage: check_gpx.py WEG.DAT WEG.GPX   (exit 0 when they agree; 1 with the
first difference; 77 when GDAL's Python bindings are not installed)
"""
import re
import sys

try:
    from osgeo import ogr
except ImportError as e:  # the test command installs it
    print("reader missing:", e)
    sys.exit(77)

dat_path, gpx_path = sys.argv[1], sys.argv[2]
POSITION = r"([NS])(\d\d) (\d\d\.\d\d\d) ([EW])(\d\d\d) (\d\d\.\d\d\d)"


def degrees(h, d, m):
    v = int(d) + float(m) / 60
    return -v if h in "SW" else v


# What WEG.DAT holds, by record kind: (name, lat, lon).
dat = {"waypoints": [], "route_points": [], "track_points": []}
in_route = False
for line in open(dat_path, newline="").read().split("\r\n"):
    in_route = in_route or line == "Route Data"
    m = re.match(r"(T  |W  (\S+) +)" + POSITION, line)
    if not m:
        continue
    kind = "track_points" if line.startswith("T") else \
        "route_points" if in_route else "waypoints"
    g = m.groups()
    dat[kind].append((g[1], degrees(*g[2:5]), degrees(*g[5:8])))

source = ogr.Open(gpx_path)
if source is None:
    sys.exit("GDAL cannot open " + gpx_path)
for kind, expected in dat.items():
    layer = source.GetLayerByName(kind)
    got = [(f.GetField("name"), f.GetGeometryRef().GetY(), f.GetGeometryRef().GetX())
           for f in layer]
    if len(got) != len(expected):
        sys.exit("%s: %d in the GPX, %d in WEG.DAT" % (kind, len(got), len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        if g[0] != e[0] or abs(g[1] - e[1]) > 1e-9 or abs(g[2] - e[2]) > 1e-9:
            sys.exit("%s %d: GPX %r, WEG.DAT %r" % (kind, i, g, e))
if [f.GetField("name") for f in source.GetLayerByName("routes")] != \
        ["ROUTE NUMBER 1", "ROUTE NUMBER 2"]:
    sys.exit("routes: not the two titles of WEG.DAT")
if source.GetLayerByName("tracks").GetFeatureCount() != 1:
    sys.exit("tracks: not one track")
