"""What the checks of WEG.DXF by two real DXF readers (ezdxf and GDAL/OGR)
share: loading the readers, collecting failed checks, and the entities the
drawing rules promise for given waypoints, track points and routes.

    from dxf_readers import ezdxf, Checks, expected_entities, check_ogr_entities
    checks = Checks()
    expected = expected_entities(5, 40, [(3, 4), (1, 2)])   # routes: (number, points)
    checks.check(found == expected, "entity counts")
    labels = check_ogr_entities(checks, "WEG.DXF", expected)
    checks.finish()   # prints the failures; exit 0, or 1 when one failed
"""
import sys
from collections import Counter

try:
    import ezdxf
    from osgeo import ogr
except ImportError as e:  # the test command installs both
    print("reader missing:", e)
    sys.exit(77)


class Checks:
    def __init__(self):
        self.failures = []

    def check(self, cond, what):
        if not cond:
            self.failures.append(what)

    def finish(self):
        for f in self.failures:
            print("FAIL:", f)
        print("%d checks failed" % len(self.failures))
        sys.exit(1 if self.failures else 0)


def expected_entities(waypoints, track_points, routes):
    """Counter of (entity, layer): a point, a label and a circle for each
    waypoint, a point for each track point and a line joining each to the one
    before, and for each route (number, point count) a title, a label and a
    circle for each point; route lines run over the whole file, so only the
    first route's first point starts without one."""
    expected = Counter()
    for kind in ("POINT", "TEXT", "CIRCLE"):
        expected[(kind, "WAYPOINT")] = waypoints
    expected[("POINT", "TRACK")] = track_points
    expected[("LINE", "TRACK")] = max(track_points - 1, 0)
    for i, (number, points) in enumerate(routes):
        layer = "ROUTE-%d" % number
        expected[("TEXT", layer)] += 1 + points
        expected[("CIRCLE", layer)] += points
        expected[("LINE", layer)] += points - (1 if i == 0 else 0)
    return expected


def check_ogr_entities(checks, dxf_path, expected):
    """Opens the drawing with OGR and checks its entity counts against
    `expected` (ezdxf's kinds; OGR reads TEXT entities as points and CIRCLE
    entities as line strings). Returns {waypoint label: (x, y)}, empty when
    OGR cannot open it."""
    ds = ogr.Open(dxf_path)
    checks.check(ds is not None, "OGR could not open the drawing")
    if ds is None:
        return {}
    geometry = {"POINT": "POINT", "TEXT": "POINT", "LINE": "LINESTRING", "CIRCLE": "LINESTRING"}
    want = Counter()
    for (kind, layer), count in expected.items():
        want[(geometry[kind], layer)] += count
    kinds, labels = Counter(), {}
    for feature in ds.GetLayer(0):
        geom = feature.GetGeometryRef()
        layer = feature.GetField("Layer")
        kinds[(geom.GetGeometryName(), layer)] += 1
        text = feature.GetField("Text")
        if text and layer == "WAYPOINT":
            labels[text] = (geom.GetX(), geom.GetY())
    checks.check(kinds == want, "OGR entity counts %s != %s" % (dict(kinds), dict(want)))
    return labels
