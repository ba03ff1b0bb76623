#!/usr/bin/python3
"""Opens a drawing made with --crs with two real DXF readers and checks what
they find: ezdxf loads it strictly and its audit finds no error; the header
names the unit; every layer an entity uses is in the layer table; the
header's extents are those of the drawn positions; GDAL/OGR reports the
same extents to within 1 mm (the drawing's outermost objects being
positions) and lists every layer.

With 3d, a drawing made with --3d: every polyline is a 3D polyline whose
vertices stand at elevations, and GDAL/OGR reads each as a 3D line string.

Usage: check_georeferenced.py DRAWING INSUNITS [3d]   (exit 0 when every
check holds; 77 when a reader is not installed)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dxf_readers import ezdxf, ogr, Checks  # noqa: E402

dxf_path, insunits = sys.argv[1], int(sys.argv[2])
three_d = sys.argv[3:] == ["3d"]
checks = Checks()
check = checks.check
MILLIMETRE = 0.001 if insunits == 6 else 0.001 / 0.3048006096

# --- ezdxf -----------------------------------------------------------------
doc = ezdxf.readfile(dxf_path)
auditor = doc.audit()
check(not auditor.has_errors, "ezdxf audit: %s" % [e.message for e in auditor.errors])
check(doc.header.get("$INSUNITS") == insunits, "$INSUNITS %s" % doc.header.get("$INSUNITS"))
check(doc.header.get("$DWGCODEPAGE") == "ANSI_1252", "$DWGCODEPAGE")
msp = doc.modelspace()
used = {e.dxf.layer for e in msp}
table = {layer.dxf.name for layer in doc.layers}
check(used <= table, "layers used %s, in the table %s" % (sorted(used), sorted(table)))
check(len({doc.layers.get(name).color for name in used}) == len(used), "one colour a layer")
positions = [e.dxf.location for e in msp.query("POINT")]
for polyline in msp.query("POLYLINE"):
    positions.extend(v.dxf.location for v in polyline.vertices)
    if three_d:
        check(polyline.is_3d_polyline, "a polyline on %s is not 3D" % polyline.dxf.layer)
if three_d:
    elevations = {round(v.dxf.location[2], 6) for p in msp.query("POLYLINE") for v in p.vertices}
    check(len(elevations) > 1, "the vertices' elevations %s" % sorted(elevations)[:5])
positions.extend(e.dxf.center for e in msp.query("CIRCLE") if e.dxf.layer != "TRACK")
check(len(positions) > 0, "no positions")
low = (min(p[0] for p in positions), min(p[1] for p in positions))
high = (max(p[0] for p in positions), max(p[1] for p in positions))
ext_min, ext_max = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
check(abs(ext_min[0] - low[0]) < 1e-6 and abs(ext_min[1] - low[1]) < 1e-6, "$EXTMIN %s, positions %s" % (ext_min, low))
check(abs(ext_max[0] - high[0]) < 1e-6 and abs(ext_max[1] - high[1]) < 1e-6, "$EXTMAX %s, positions %s" % (ext_max, high))

# --- GDAL/OGR --------------------------------------------------------------
ds = ogr.Open(dxf_path)
check(ds is not None, "OGR could not open the drawing")
if ds is not None:
    layer = ds.GetLayer(0)
    x_min, x_max, y_min, y_max = layer.GetExtent()
    for got, want, what in ((x_min, low[0], "west"), (x_max, high[0], "east"),
                            (y_min, low[1], "south"), (y_max, high[1], "north")):
        check(abs(got - want) <= MILLIMETRE, "OGR extent %s %.6f, expected %.6f" % (what, got, want))
    listed = set()
    kinds = set()
    for feature in layer:
        listed.add(feature.GetField("Layer"))
        if three_d and feature.GetField("Layer").startswith("TRACK-"):
            geometry = feature.GetGeometryRef()
            if geometry.GetGeometryName() == "LINESTRING":
                kinds.add(ogr.GeometryTypeToName(geometry.GetGeometryType()))
    check(listed == used, "OGR layers %s, drawn %s" % (sorted(listed), sorted(used)))
    if three_d:
        check(kinds == {"3D Line String"}, "OGR's track lines: %s" % sorted(kinds))

checks.finish()
