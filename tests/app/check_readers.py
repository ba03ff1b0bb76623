#!/usr/bin/python3
"""Opens a WEG.DXF made from examples/WEG.DAT (default settings) with two real
DXF readers, ezdxf and GDAL/OGR, and checks that each finds the entities the
drawing rules promise, on their layers, at the expected coordinates.

Usage: check_readers.py WEG.DXF WEG.DAT   (exit 0 when every check holds; 77
when a reader is not installed)
"""
import math
import os
import sys
from collections import Counter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dxf_readers import ezdxf, Checks, expected_entities, check_ogr_entities  # noqa: E402

dxf_path, dat_path = sys.argv[1], sys.argv[2]
checks = Checks()
check = checks.check


# What the input holds, parsed on its own (hemisphere, degrees, minutes).
def position(fields):
    def one(h, d, m):
        v = float(d) + float(m) / 60
        return -v if h in "SW" else v
    lat = one(fields[0][0], fields[0][1:], fields[1])
    lon = one(fields[2][0], fields[2][1:], fields[3])
    return lat, lon


waypoints, tracks, routes = [], [], []
in_route = False
for raw in open(dat_path, "rb").read().decode("latin-1").split("\r\n"):
    if raw == "Route Data":
        in_route = True
        continue
    if in_route:
        if raw.startswith("E  "):
            in_route = False
        elif raw.startswith("R  "):
            routes.append((int(raw[3:5]), []))
        elif raw.startswith("W  "):
            routes[-1][1].append((raw[3:9].rstrip(), position(raw[10:].split())))
        continue
    if raw[:1] in ("N", "S"):
        raw = "T  " + raw
    if raw.startswith("T  "):
        tracks.append(position(raw[3:].split()))
    elif raw.startswith("W  "):
        waypoints.append((raw[3:9].rstrip(), position(raw[10:].split())))

points = [p for _, p in waypoints] + tracks + [p for _, r in routes for _, p in r]
min_lat = min(p[0] for p in points)
min_lon = min(p[1] for p in points)
max_lat = max(p[0] for p in points)
max_lon = max(p[1] for p in points)
MILES = 0.62137


def project(lat, lon):
    x = (lon - min_lon) * math.cos(math.radians(lat)) / 180 * math.pi * 6378.137 * MILES
    y = (lat - min_lat) / 180 * math.pi * 6356.7523 * MILES
    return x, y


def near(a, b):
    return abs(a - b) <= 1e-5 * max(1.0, abs(b))


# --- ezdxf -----------------------------------------------------------------
doc = ezdxf.readfile(dxf_path)
msp = doc.modelspace()
kinds = Counter((e.dxftype(), e.dxf.layer) for e in msp)
expected = expected_entities(len(waypoints), len(tracks), [(n, len(w)) for n, w in routes])
check(kinds == expected, "ezdxf entity counts %s != %s" % (dict(kinds), dict(expected)))

labels = {e.dxf.text: e for e in msp.query('TEXT[layer=="WAYPOINT"]')}
for name, (lat, lon) in waypoints:
    check(name in labels, "ezdxf: no label %s" % name)
    if name in labels:
        x, y = project(lat, lon)
        ins = labels[name].dxf.insert
        check(near(ins.x, x) and near(ins.y, y), "ezdxf: %s at %s, expected %s" % (name, ins, (x, y)))
ext_min, ext_max = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
y_high = (max_lat - min_lat) / 180 * math.pi * 6356.7523 * MILES
x_high = (max_lon - min_lon) / 180 * math.pi * 6356.7523 * MILES
check(near(ext_max[0], x_high * 1.05) and near(ext_max[1], y_high * 1.05), "ezdxf: $EXTMAX %s" % (ext_max,))
check(near(ext_min[0], -x_high * 0.05) and near(ext_min[1], -y_high * 0.05), "ezdxf: $EXTMIN %s" % (ext_min,))
titles = sorted(e.dxf.text for e in msp.query("TEXT") if e.dxf.text.startswith("ROUTE: "))
check(titles == ["ROUTE: <No Title>", "ROUTE: LAKE LOOP"], "ezdxf: titles %s" % titles)
track_points = [e.dxf.location for e in msp.query('POINT[layer=="TRACK"]')]
for got, (lat, lon) in zip(track_points, tracks):
    x, y = project(lat, lon)
    check(near(got.x, x) and near(got.y, y), "ezdxf: track point %s, expected %s" % (got, (x, y)))

# --- GDAL/OGR --------------------------------------------------------------
ogr_text = check_ogr_entities(checks, dxf_path, expected)
for name, (lat, lon) in waypoints if ogr_text else []:
    x, y = project(lat, lon)
    got = ogr_text.get(name)
    check(got is not None and near(got[0], x) and near(got[1], y), "OGR: %s at %s" % (name, got))

checks.finish()
