#!/usr/bin/python3
"""Measures how far the positions of a GPX drawn with --crs lie from PROJ's
cs2cs on the GPX's own latitude and longitude texts: the drawing's
waypoint POINTs, track point POINTs and route waypoint CIRCLEs, in
file order, against the GPX's wpt, trkpt and rtept with a valid position.

Usage: gpx_accuracy.py WEGPLOT CRS FILE.gpx...
Prints one line a file (points compared, worst difference in mm) and the
worst of all; exit status 1 when a count does not match.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import ezdxf

GPX_NS = ("{http://www.topografix.com/GPX/1/1}", "{http://www.topografix.com/GPX/1/0}", "")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def valid(text, limit):
    try:
        t = text.strip()
        if "e" in t.lower():
            return False
        return abs(float(t)) <= limit
    except (AttributeError, ValueError):
        return False


def gpx_positions(path):
    """(kind, lat text, lon text) in file order, kinds wpt, trkpt, rtept."""
    out = []
    for _, element in ET.iterparse(path, events=("end",)):
        kind = local(element.tag)
        if kind in ("wpt", "trkpt", "rtept") and element.tag[:-len(kind)] in GPX_NS:
            lat, lon = element.get("lat"), element.get("lon")
            if valid(lat, 90) and valid(lon, 180):
                out.append((kind, lat.strip(), lon.strip()))
            element.clear()
    return out


def drawn_positions(path):
    doc = ezdxf.readfile(path)
    out = []
    for e in doc.modelspace():
        layer = e.dxf.layer
        t = e.dxftype()
        if t == "POINT" and layer == "WAYPOINT":
            out.append(("wpt", e.dxf.location.x, e.dxf.location.y))
        elif t == "POINT" and layer.startswith("TRACK"):
            out.append(("trkpt", e.dxf.location.x, e.dxf.location.y))
        elif t == "CIRCLE" and layer.startswith("ROUTE-"):
            out.append(("rtept", e.dxf.center.x, e.dxf.center.y))
    return out


def cs2cs(crs, positions):
    with tempfile.TemporaryDirectory() as folder:
        os.symlink("/usr/share/proj/proj.db", os.path.join(folder, "proj.db"))
        env = dict(os.environ, PROJ_DATA=folder, PROJ_NETWORK="OFF")
        env.pop("PROJ_LIB", None)
        text = "".join("%s %s\n" % (lat, lon) for _, lat, lon in positions)
        run = subprocess.run(["cs2cs", "-d", "6", "EPSG:4326", crs], input=text, env=env,
                             capture_output=True, text=True, check=True)
    return [tuple(float(v) for v in line.split()[:2]) for line in run.stdout.splitlines()]


def main():
    wegplot, crs, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    worst_all, status = 0.0, 0
    for gpx in files:
        with tempfile.TemporaryDirectory() as folder:
            dxf = os.path.join(folder, "out.dxf")
            run = subprocess.run([wegplot, "-i", gpx, "-o", dxf, "--crs=" + crs],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print("%s: wegplot failed: %s" % (gpx, run.stderr.strip()))
                status = 1
                continue
            note = [l for l in run.stderr.splitlines() if "UTM zone" in l]
            system = crs
            if note:
                system = note[0].rsplit("(", 1)[1].rstrip(")")
            drawn = drawn_positions(dxf)
        wanted = gpx_positions(gpx)
        # The drawing has the waypoints, routes and tracks in file order each.
        by_kind = lambda rows, k: [r for r in rows if r[0] == k]
        worst, count = 0.0, 0
        for kind in ("wpt", "trkpt", "rtept"):
            want = by_kind(wanted, kind)
            got = by_kind(drawn, kind)
            if len(want) != len(got):
                print("%s: %d %s in the GPX, %d drawn" % (gpx, len(want), kind, len(got)))
                status = 1
                continue
            if not want:
                continue
            projected = cs2cs(system, want)
            unit = 0.3048006096012192 if system == "EPSG:2263" else 1.0
            for (e, n), (_, x, y) in zip(projected, got):
                worst = max(worst, abs(e - x) * unit * 1000, abs(n - y) * unit * 1000)
            count += len(want)
        worst_all = max(worst_all, worst)
        print("%s %s: %d positions, worst %.4f mm" % (os.path.basename(gpx), system, count, worst))
    print("worst of all: %.4f mm" % worst_all)
    return status


if __name__ == "__main__":
    sys.exit(main())
