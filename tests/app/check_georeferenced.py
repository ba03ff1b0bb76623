#!/usr/bin/python3
"""Opens a drawing made with --crs with two real DXF readers and checks what
they find: ezdxf loads it strictly and its audit finds no error; the header
names the unit; every layer an entity uses is in the layer table; the
header's extents are those of the drawn positions; GDAL/OGR reports the
same extents to within 1 mm (the drawing's outermost objects being
positions) and lists every layer. With SCALE (the drawing made with
SCALE=N and PLOTMODE=CIRCLE), every label, title and circle is as on a map
plotted at 1:N: text 2.5 mm high, route titles 3.75 mm, waypoint circles
1.5 mm and track and route waypoint circles 0.5 mm in radius.

With 3d (a drawing made with --3d), every polyline is a 3D polyline whose
vertices stand at elevations, and GDAL/OGR reads each as a 3D line string.

Usage: check_georeferenced.py DRAWING INSUNITS [SCALE] [3d]   (exit 0 when
every check holds; 77 when a reader is not installed)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dxf_readers import ezdxf, ogr, Checks  # noqa: E402

dxf_path, insunits = sys.argv[1], int(sys.argv[2])
three_d = "3d" in sys.argv[3:]
numbers = [a for a in sys.argv[3:] if a != "3d"]
scale = float(numbers[0]) if numbers else None
checks = Checks()
check = checks.check
# One metre in the drawing's unit: metres, or US survey feet of 1200/3937 m.
METRE = 1.0 if insunits == 6 else 3937 / 1200
MILLIMETRE = 0.001 * METRE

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

if scale is not None:
    # Millimetres on paper at 1:scale, in the drawing's unit on the ground.
    def paper(mm):
        return mm / 1000 * scale * METRE

    # Sizes are written to a millionth of the unit.
    def same(got, want):
        return abs(got - want) <= 0.5e-6 + 1e-12 * want

    sizes = {}
    for e in msp.query("TEXT"):
        kind = "title" if e.dxf.text.startswith("ROUTE: ") else "label"
        sizes.setdefault(kind, set()).add(e.dxf.height)
    for e in msp.query("CIRCLE"):
        kind = "waypoint circle" if e.dxf.layer == "WAYPOINT" else "mark"
        sizes.setdefault(kind, set()).add(e.dxf.radius)
    want = {"label": paper(2.5), "title": paper(3.75), "waypoint circle": paper(1.5), "mark": paper(0.5)}
    for kind, size in want.items():
        got = sizes.get(kind, set())
        check(len(got) > 0 and all(same(g, size) for g in got),
              "1:%g %s: %s, expected %.9g" % (scale, kind, sorted(got), size))
    print("1:%g in unit %d: %s" % (scale, insunits, ", ".join(
        "%s %.6g" % (kind, min(sizes.get(kind, {0}))) for kind in want)))

# --- GDAL/OGR --------------------------------------------------------------
ds = ogr.Open(dxf_path)
check(ds is not None, "OGR could not open the drawing")
if ds is not None:
    layer = ds.GetLayer(0)
    # With SCALE the track's circles reach past the positions.
    x_min, x_max, y_min, y_max = layer.GetExtent()
    for got, want, what in ((x_min, low[0], "west"), (x_max, high[0], "east"),
                            (y_min, low[1], "south"), (y_max, high[1], "north")):
        check(scale is not None or abs(got - want) <= MILLIMETRE,
              "OGR extent %s %.6f, expected %.6f" % (what, got, want))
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
