#!/usr/bin/python3
"""Checks a WEG.DXF made by `gpx2weg FILE.gpx && wegplot units=km` against the
GPX file itself: opened with two real DXF readers, ezdxf and GDAL/OGR, the
drawing must hold every waypoint, route point and track point of the GPX,
on its layer, where the GPX puts it (within the rounding of the minutes to
three decimals), the route titles, and one line between each pair of
consecutive track points, the tracks joined into one.

Usage: check_gpx_drawing.py WEG.DXF FILE.gpx   (exit 0 when every check holds;
77 when a reader is not installed). Names in the GPX must be ASCII.
"""
import math
import os
import sys
import xml.etree.ElementTree as ET
from collections import Counter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dxf_readers import ezdxf, Checks, expected_entities, check_ogr_entities  # noqa: E402

dxf_path, gpx_path = sys.argv[1], sys.argv[2]
checks = Checks()
check = checks.check


def local(tag):
    return tag.rsplit("}", 1)[-1]


def child_text(element, name):
    for c in element:
        if local(c.tag) == name:
            return (c.text or "").strip()
    return ""


def position(element):
    return float(element.get("lat")), float(element.get("lon"))


# What the GPX holds, read on its own.
root = ET.parse(gpx_path).getroot()
waypoints, routes, tracks = [], [], []
for element in root:
    kind = local(element.tag)
    if kind == "wpt":
        waypoints.append((child_text(element, "name")[:6].rstrip(), position(element)))
    elif kind == "rte":
        number = child_text(element, "number")
        number = int(number) if number.isdigit() and 1 <= int(number) <= 99 else len(routes) + 1
        points = [(child_text(p, "name")[:6].rstrip(), position(p))
                  for p in element if local(p.tag) == "rtept"]
        routes.append((number, child_text(element, "name") or "<No Title>", points))
    elif kind == "trk":
        tracks += [position(p) for s in element if local(s.tag) == "trkseg"
                   for p in s if local(p.tag) == "trkpt"]

points = [p for _, p in waypoints] + tracks + [p for _, _, r in routes for _, p in r]
min_lat = min(p[0] for p in points)
min_lon = min(p[1] for p in points)


def project(lat, lon):
    x = (lon - min_lon) * math.cos(math.radians(lat)) / 180 * math.pi * 6378.137
    y = (lat - min_lat) / 180 * math.pi * 6356.7523
    return x, y


# The minutes are rounded to 0.001' (1/60000 degree) for the point and for
# the south-west corner: at most about 4 m in all.
TOLERANCE_KM = 0.004


def near(got, lat_lon):
    x, y = project(*lat_lon)
    return abs(got[0] - x) <= TOLERANCE_KM and abs(got[1] - y) <= TOLERANCE_KM


# --- ezdxf -----------------------------------------------------------------
doc = ezdxf.readfile(dxf_path)
msp = doc.modelspace()
kinds = Counter((e.dxftype(), e.dxf.layer) for e in msp)
# One line joins each track point to the one before: the tracks are joined.
expected = expected_entities(len(waypoints), len(tracks), [(n, len(p)) for n, _, p in routes])
check(kinds == expected, "ezdxf entity counts %s != %s" % (dict(kinds), dict(expected)))

labels = {e.dxf.text: e.dxf.insert for e in msp.query('TEXT[layer=="WAYPOINT"]')}
for name, lat_lon in waypoints:
    got = labels.get(name)
    check(got is not None and near(got, lat_lon), "ezdxf: waypoint %s at %s" % (name, got))
for number, title, route_points in routes:
    texts = {e.dxf.text: e.dxf.insert for e in msp.query('TEXT[layer=="ROUTE-%d"]' % number)}
    check("ROUTE: " + title in texts, "ezdxf: no title %r on ROUTE-%d" % (title, number))
    for name, lat_lon in route_points:
        got = texts.get(name)
        check(got is not None and near(got, lat_lon), "ezdxf: route point %s at %s" % (name, got))
track_points = [e.dxf.location for e in msp.query('POINT[layer=="TRACK"]')]
for got, lat_lon in zip(track_points, tracks):
    check(near(got, lat_lon), "ezdxf: track point %s, expected %s" % (got, project(*lat_lon)))

# --- GDAL/OGR --------------------------------------------------------------
ogr_labels = check_ogr_entities(checks, dxf_path, expected)
for name, lat_lon in waypoints if ogr_labels else []:
    got = ogr_labels.get(name)
    check(got is not None and near(got, lat_lon), "OGR: waypoint %s at %s" % (name, got))

checks.finish()
