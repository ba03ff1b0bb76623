#!/usr/bin/python3
"""Derives, on its own, the expected values that the tests hold as golden:
the WEG.DXF of the golden run in tests/app/run_test.cpp (kGoldenDrawing) and
the exact projection values in tests/drawing/projection_test.cpp
(kDerived). It works from the projection and drawing rules with numpy's
80-bit long double and exact decimal expansions: a second derivation,
independent of the C++ code.

Usage: /usr/bin/python3 tests/app/derive_golden.py          prints both, as C++
       /usr/bin/python3 tests/app/derive_golden.py --check SOURCE_DIR
           exits 1 unless both stand in the tests as derived here (the test
           command runs this, so program output cannot replace them)
"""
import ast
import re
import sys
from decimal import Decimal, ROUND_HALF_UP

import numpy as np

L = np.longdouble


def digits16(x):
    """16 significant digits (half up) of |x| and the exponent E of 0.d1d2..."""
    d = abs(Decimal(float(x)))
    e = d.adjusted() + 1
    q = (d / (Decimal(10) ** e)).quantize(Decimal(1).scaleb(-16), rounding=ROUND_HALF_UP)
    if q >= 1:
        q = Decimal("0.1")
        e += 1
    return str(q)[2:].ljust(16, "0"), e


def number_text(x, single):
    if float(x) == 0:
        return " 0"
    sign = "-" if float(x) < 0 else " "
    ds, e = digits16(x)
    p = 7 if single else 16
    if single:
        head = int(ds[:7])
        if int(ds[7]) >= 5:
            head += 1
        ds = str(head)
        if len(ds) > 7:
            ds = "1"
            e += 1
    ds = ds.rstrip("0")
    n = len(ds)
    if e <= p and e - n >= -p:
        if e <= 0:
            body = "." + "0" * (-e) + ds
        elif e < n:
            body = ds[:e] + "." + ds[e:]
        else:
            body = ds + "0" * (e - n)
    else:
        body = ds[0] + ("." + ds[1:] if n > 1 else "") + ("E" if single else "D")
        body += ("+" if e - 1 >= 0 else "-") + "%02d" % abs(e - 1)
    return sign + body


def f32(x):
    return np.float32(x)


def via_point_file(v):
    """A double written to the point file and read back."""
    return float(number_text(v, single=False))


def degrees(deg, minutes, negative):
    v = float(L(deg) + L(minutes) / L(60))
    return -v if negative else v


PI = float(L(4) * np.arctan(L(1)))
POLAR_KM, EQUATORIAL_KM = 6356.7523, 6378.137
FACTORS = {"KM": None, "SM": 0.62137, "NM": 0.53961, "FT": 3280.8}


class Projection:
    """The set-up from the extents, the unit and the scale, each value
    rounded once where it is stored."""

    def __init__(self, min_lat, max_lat, min_lon, max_lon, unit="KM", scale=1.0):
        self.min_lat, self.min_lon, self.scale = min_lat, min_lon, scale
        factor = FACTORS[unit]
        self.polar = POLAR_KM if factor is None else float(L(POLAR_KM) * L(factor))
        self.equatorial = EQUATORIAL_KM if factor is None else float(L(EQUATORIAL_KM) * L(factor))
        lat_span = L(max_lat) - L(min_lat)
        lon_span = L(max_lon) - L(min_lon)
        if lat_span > lon_span:
            def size(share):
                return f32(lat_span / (L(scale) * L(180)) * L(np.float32(share)) * L(PI)
                           * L(self.polar))
        else:
            mid = float(lat_span * L(0.5) + L(min_lat))

            def size(share):
                return f32((lon_span * np.cos(L(mid) * L(PI) / L(180))) / (L(scale) * L(180))
                           * L(np.float32(share)) * L(PI) * L(self.equatorial))
        self.waypoint_radius, self.mark_size, self.label_height = (
            size(0.005), size(0.0005), size(0.015))
        self.x_low = self.y_low = f32(0)
        self.x_high = f32(lon_span / (L(180) * L(scale)) * L(PI) * L(self.polar))
        self.y_high = f32(lat_span / (L(180) * L(scale)) * L(PI) * L(self.polar))
        margin = L(np.float32(0.05))
        self.lower_x = f32(L(self.x_low) - (L(self.x_high) - L(self.x_low)) * margin / L(scale))
        self.lower_y = f32(L(self.y_low) - (L(self.y_high) - L(self.y_low)) * margin / L(scale))
        self.upper_x = f32(L(self.x_high) + (L(self.x_high) - L(self.x_low)) * margin / L(scale))
        self.upper_y = f32(L(self.y_high) + (L(self.y_high) - L(self.y_low)) * margin / L(scale))

    def project(self, lat, lon):
        x = f32(((L(lon) - L(self.min_lon)) * np.cos(L(lat) * L(PI) / L(180)))
                / (L(self.scale) * L(180)) * L(PI) * L(self.equatorial))
        y = f32((L(lat) - L(self.min_lat)) / (L(self.scale) * L(180)) * L(PI) * L(self.polar))
        return x, y


def derived_values():
    """The exact values of kDerived, by name."""
    values = {}
    worked = Projection(36.0, 36.2, -115.3, -115.0)
    for name in ["polar", "equatorial", "waypoint_radius", "mark_size", "label_height", "x_high",
                 "y_high", "lower_x", "lower_y", "upper_x", "upper_y"]:
        values["worked." + name] = float(getattr(worked, name))
    values["worked.x"], values["worked.y"] = map(float, worked.project(36.1, -115.15))
    for unit in ["SM", "NM", "FT"]:
        p = Projection(36.0, 36.2, -115.3, -115.0, unit)
        values[unit + ".polar"], values[unit + ".equatorial"] = p.polar, p.equatorial
    for name, extents in [("equal_spans", (60.0, 61.0, 10.0, 11.0)),
                          ("wider", (60.0, 61.0, 10.0, 11.5)),
                          ("higher", (60.0, 61.0, 10.0, 10.5))]:
        values[name + ".mark_size"] = float(Projection(*extents).mark_size)
    outside = Projection(10.0, 10.0, 10.0, 10.0)
    values["outside.x"], values["outside.y"] = map(float, outside.project(0.0, 0.0))
    return values


def golden_drawing():
    camp = (degrees(36, 6.0, False), degrees(115, 9.0, True))
    south_west = (degrees(36, 0.0, False), degrees(115, 18.0, True))
    north_east = (degrees(36, 12.0, False), degrees(115, 0.0, True))
    points = [camp, south_west, north_east]
    pr = Projection(min(p[0] for p in points), max(p[0] for p in points),
                    min(p[1] for p in points), max(p[1] for p in points))
    assert not L(pr.y_high) > L(pr.x_high)

    def project(p):
        return pr.project(via_point_file(p[0]), via_point_file(p[1]))

    def F(v):
        return number_text(v, True) + " "

    def N(v):
        return number_text(v, True)

    out = []

    def g(code, value):
        out.extend([str(code), value])

    out += ["0", "SECTION", "999", "WEGPLOT V1.1 1/96", "2", "HEADER", "9", "$TEXTSTYLE", "7",
            "STANDARD", "9", "$EXTMIN"]
    g(10, F(pr.lower_x)); g(20, F(pr.lower_y)); g(9, "$EXTMAX"); g(10, F(pr.upper_x))
    g(20, F(pr.upper_y))
    out += ["0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"]

    # W CAMP
    x, y = project(camp)
    g(0, "POINT"); g(8, "WAYPOINT"); g(10, F(x)); g(20, F(y))
    g(0, "TEXT"); g(8, "WAYPOINT"); g(10, F(x)); g(20, F(y)); g(40, N(pr.label_height))
    g(1, "CAMP"); g(7, "STANDARD")
    g(0, "CIRCLE"); g(8, "WAYPOINT"); g(10, F(x)); g(20, F(y)); g(40, N(pr.waypoint_radius))
    # T, T with CROSS marks and a connecting line
    mark = L(pr.mark_size)
    previous = None
    for p in [south_west, north_east]:
        x, y = project(p)
        g(0, "LINE"); g(8, "TRACK"); g(10, F(f32(L(x) - mark * L(2)))); g(20, F(y))
        g(11, F(f32(mark * L(2) + L(x)))); g(21, F(y))
        g(0, "LINE"); g(8, "TRACK"); g(10, F(x)); g(20, F(f32(L(y) - mark * L(2))))
        g(11, F(x)); g(21, F(f32(mark * L(2) + L(y))))
        if previous is not None:
            g(0, "LINE"); g(8, "TRACK"); g(10, F(x)); g(20, F(y)); g(11, F(previous[0]))
            g(21, F(previous[1]))
        previous = (x, y)
    # Route 7 with two waypoints
    layer = "ROUTE-7"
    g(0, "TEXT"); g(8, layer)
    g(10, N(f32(L(pr.x_low) + (L(pr.x_high) - L(pr.x_low)) * L(np.float32(0.4)))))
    g(20, N(pr.y_low)); g(40, N(f32(L(pr.label_height) * L(np.float32(1.5)))))
    g(1, "ROUTE: DESERT RUN"); g(7, "STANDARD")
    first = True
    for name, p in [("START", south_west), ("FINISH", north_east)]:
        x, y = project(p)
        g(0, "CIRCLE"); g(8, layer); g(10, F(x)); g(20, F(y)); g(40, N(pr.mark_size))
        g(0, "TEXT"); g(8, layer); g(10, F(x)); g(20, F(y)); g(40, N(pr.label_height))
        g(1, name); g(7, "STANDARD")
        if not first:
            g(0, "LINE"); g(8, layer); g(10, F(x)); g(20, F(y)); g(11, F(previous[0]))
            g(21, F(previous[1]))
        first = False
        previous = (x, y)
    out += ["0", "ENDSEC", "0", "EOF"]
    return "".join(line + "\r\n" for line in out)


def drawing_literal(drawing):
    lines = drawing.split("\r\n")[:-1]
    return "\n".join('    "' + "".join(s + "\\r\\n" for s in lines[i:i + 2]) + '"'
                     for i in range(0, len(lines), 2))


def derived_table(values):
    return "\n".join('    {"%s", %s},' % (name, value.hex()) for name, value in values.items())


def literal_in(source, name):
    """The bytes of the C++ string literal `const char name[] = "..." ...;`."""
    match = re.search(r"\b%s\[\]\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;" % name, source)
    if match is None:
        return None
    return "".join(ast.literal_eval(part) for part in re.findall(r"\"(?:[^\"\\]|\\.)*\"",
                                                                 match.group(1)))


def table_in(source):
    """The kDerived entries of the C++ source: {"name", hex double}, by name."""
    match = re.search(r"kDerived\[\]\s*=\s*\{(.*?)\};", source, re.S)
    if match is None:
        return None
    return {name: float.fromhex(value)
            for name, value in re.findall(r"\{\"([\w.]+)\",\s*(-?0x[0-9a-fA-F.]+p[+-]?\d+)\}",
                                          match.group(1))}


def check(source_dir):
    failures = []
    with open(source_dir + "/tests/app/run_test.cpp") as f:
        held = literal_in(f.read(), "kGoldenDrawing")
    if held != golden_drawing():
        failures.append("tests/app/run_test.cpp: kGoldenDrawing is not the derived drawing:\n" +
                        drawing_literal(golden_drawing()))
    with open(source_dir + "/tests/drawing/projection_test.cpp") as f:
        held = table_in(f.read())
    if held != derived_values():
        failures.append("tests/drawing/projection_test.cpp: kDerived is not the derived table:\n"
                        + derived_table(derived_values()))
    for failure in failures:
        print(failure)
    if not failures:
        print("kGoldenDrawing and kDerived are as derived")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    print("const char kGoldenDrawing[] =")
    print(drawing_literal(golden_drawing()))
    print("    ;")
    print("constexpr Derived kDerived[] = {")
    print(derived_table(derived_values()))
    print("};")
