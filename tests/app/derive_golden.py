#!/usr/bin/python3
"""Derives the expected WEG.DXF of the golden run in run_test.cpp on its own,
from the drawing rules, with numpy's 80-bit long double and exact decimal
expansions: a second derivation, independent of the C++ code.

Usage: /usr/bin/python3 tests/app/derive_golden.py  (prints the C++ literal)
"""
from decimal import Decimal, ROUND_HALF_UP, ROUND_FLOOR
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
POLAR, EQUATORIAL = 6356.7523, 6378.137  # kilometres
SCALE = 1.0

camp = (degrees(36, 6.0, False), degrees(115, 9.0, True))
south_west = (degrees(36, 0.0, False), degrees(115, 18.0, True))
north_east = (degrees(36, 12.0, False), degrees(115, 0.0, True))
points = [camp, south_west, north_east]
min_lat = min(p[0] for p in points)
max_lat = max(p[0] for p in points)
min_lon = min(p[1] for p in points)
max_lon = max(p[1] for p in points)

lat_span = L(max_lat) - L(min_lat)
lon_span = L(max_lon) - L(min_lon)
assert not lat_span > lon_span
mid = float(lat_span * L(0.5) + L(min_lat))


def size(share):
    return f32((lon_span * np.cos(L(mid) * L(PI) / L(180))) / (L(SCALE) * L(180)) * L(np.float32(share))
               * L(PI) * L(EQUATORIAL))


waypoint_radius, mark_size, label_height = size(0.005), size(0.0005), size(0.015)
x_high = f32((L(max_lon) - L(min_lon)) / (L(180) * L(SCALE)) * L(PI) * L(POLAR))
y_high = f32((L(max_lat) - L(min_lat)) / (L(180) * L(SCALE)) * L(PI) * L(POLAR))
x_low = y_low = f32(0)
margin = L(np.float32(0.05))
lower_x = f32(L(x_low) - (L(x_high) - L(x_low)) * margin / L(SCALE))
lower_y = f32(L(y_low) - (L(y_high) - L(y_low)) * margin / L(SCALE))
upper_x = f32(L(x_high) + (L(x_high) - L(x_low)) * margin / L(SCALE))
upper_y = f32(L(y_high) + (L(y_high) - L(y_low)) * margin / L(SCALE))


def project(p):
    lat, lon = via_point_file(p[0]), via_point_file(p[1])
    x = f32(((L(lon) - L(min_lon)) * np.cos(L(lat) * L(PI) / L(180))) / (L(SCALE) * L(180)) * L(PI)
            * L(EQUATORIAL))
    y = f32((L(lat) - L(min_lat)) / (L(SCALE) * L(180)) * L(PI) * L(POLAR))
    return x, y


def F(v):
    return number_text(v, True) + " "


def N(v):
    return number_text(v, True)


out = []


def g(code, value):
    out.extend([str(code), value])


for line in ["0", "SECTION", "999", "WEGPLOT V1.1 1/96", "2", "HEADER", "9", "$TEXTSTYLE", "7",
             "STANDARD", "9", "$EXTMIN"]:
    out.append(line)
g(10, F(lower_x)); g(20, F(lower_y)); g(9, "$EXTMAX"); g(10, F(upper_x)); g(20, F(upper_y))
out += ["0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"]

# W CAMP
x, y = project(camp)
g(0, "POINT"); g(8, "WAYPOINT"); g(10, F(x)); g(20, F(y))
g(0, "TEXT"); g(8, "WAYPOINT"); g(10, F(x)); g(20, F(y)); g(40, N(label_height)); g(1, "CAMP")
g(7, "STANDARD")
g(0, "CIRCLE"); g(8, "WAYPOINT"); g(10, F(x)); g(20, F(y)); g(40, N(waypoint_radius))
# T, T with CROSS marks and a connecting line
previous = None
for p in [south_west, north_east]:
    x, y = project(p)
    two = f32(L(mark_size) * L(2))
    g(0, "LINE"); g(8, "TRACK"); g(10, F(f32(L(x) - L(mark_size) * L(2)))); g(20, F(y))
    g(11, F(f32(L(mark_size) * L(2) + L(x)))); g(21, F(y))
    g(0, "LINE"); g(8, "TRACK"); g(10, F(x)); g(20, F(f32(L(y) - L(mark_size) * L(2))))
    g(11, F(x)); g(21, F(f32(L(mark_size) * L(2) + L(y))))
    if previous is not None:
        g(0, "LINE"); g(8, "TRACK"); g(10, F(x)); g(20, F(y)); g(11, F(previous[0]))
        g(21, F(previous[1]))
    previous = (x, y)
# Route 7 with two waypoints
layer = "ROUTE-7"
g(0, "TEXT"); g(8, layer); g(10, N(f32(L(x_low) + (L(x_high) - L(x_low)) * L(np.float32(0.4)))))
g(20, N(y_low)); g(40, N(f32(L(label_height) * L(np.float32(1.5))))); g(1, "ROUTE: DESERT RUN")
g(7, "STANDARD")
first = True
for name, p in [("START", south_west), ("FINISH", north_east)]:
    x, y = project(p)
    g(0, "CIRCLE"); g(8, layer); g(10, F(x)); g(20, F(y)); g(40, N(mark_size))
    g(0, "TEXT"); g(8, layer); g(10, F(x)); g(20, F(y)); g(40, N(label_height)); g(1, name)
    g(7, "STANDARD")
    if not first:
        g(0, "LINE"); g(8, layer); g(10, F(x)); g(20, F(y)); g(11, F(previous[0]))
        g(21, F(previous[1]))
    first = False
    previous = (x, y)
out += ["0", "ENDSEC", "0", "EOF"]

for i in range(0, len(out), 2):
    pair = out[i:i + 2]
    print('    "' + "".join(s + "\\r\\n" for s in pair) + '"')
