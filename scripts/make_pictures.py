#!/usr/bin/python3
"""Makes the README's two pictures from a real run on the shipped sample:

  doc/images/progress-screen.png  the screen as a terminal shows it at the end
                                  of the run (wegplot on a pseudo-terminal,
                                  its output played into the pyte emulator)
  doc/images/sample-drawing.png   out/sample/WEG.DXF rendered by ezdxf's
                                  drawing add-on (matplotlib)
  doc/images/site-plan.png        examples/trip.gpx drawn with --crs=EPSG:2056
                                  --3d: its layers on axes of LV95 eastings and
                                  northings, and its tracks in 3D

Usage: bash scripts/make-pictures.sh  (builds, runs the sample, then this)
"""
import logging
import os
import pty
import shutil
import subprocess
import sys
import tempfile

import ezdxf
import matplotlib
matplotlib.use("Agg")
# The drawing names the DXF text style STANDARD, for which matplotlib finds
# no font of that name and falls back to its default quietly enough.
logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
import matplotlib.pyplot as plt
import pyte
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing import matplotlib as dxf_matplotlib

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binary = os.path.join(root, "build", "wegplot")
images = os.path.join(root, "doc", "images")
os.makedirs(images, exist_ok=True)


def terminal_screen():
    work = tempfile.mkdtemp(prefix="wegplot-picture-")
    shutil.copy(os.path.join(root, "examples", "WEG.DAT"), os.path.join(work, "WEG.DAT"))
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "vt100"
        os.execv(binary, [binary, "UNITS=KM", "SCALE=25000"])
    data = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    os.waitpid(pid, 0)
    shutil.rmtree(work)
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    stream.feed(data)
    return screen


def save_screen(screen, path):
    fig = plt.figure(figsize=(10, 25 * 10 / 80 * 2.0), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_facecolor("#101418")
    fig.patch.set_facecolor("#101418")
    ax.set_xlim(0, 80)
    ax.set_ylim(25, 0)
    ax.axis("off")
    for row, text in enumerate(screen.display):
        ax.text(0.2, row + 0.8, text, family="DejaVu Sans Mono", fontsize=9.6, color="#d8dee4")
    cy, cx = screen.cursor.y, screen.cursor.x
    ax.add_patch(plt.Rectangle((cx + 0.2, cy + 0.1), 0.9, 0.9, color="#d8dee4"))
    fig.savefig(path)
    plt.close(fig)


save_screen(terminal_screen(), os.path.join(images, "progress-screen.png"))

dxf = os.path.join(root, "out", "sample", "WEG.DXF")
doc = ezdxf.readfile(dxf)
dxf_matplotlib.qsave(doc.modelspace(), os.path.join(images, "sample-drawing.png"), bg="#0C1014",
                     dpi=120)


def site_plan(path):
    """examples/trip.gpx drawn with --crs=EPSG:2056 --3d: the plan on axes of
    the system's eastings and northings with a legend of its layers, and
    beside it the tracks in 3D at their elevations."""
    from ezdxf.colors import aci2rgb
    from matplotlib.patches import Patch
    work = tempfile.mkdtemp(prefix="wegplot-picture-")
    trip = os.path.join(work, "trip.dxf")
    subprocess.run([binary, "-i", os.path.join(root, "examples", "trip.gpx"), "-o", trip,
                    "--crs=EPSG:2056", "--3d"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    plan = ezdxf.readfile(trip)
    unit = {6: "m", 2: "ft", 21: "US ft"}.get(plan.header.get("$INSUNITS"), "units")
    fig = plt.figure(figsize=(13, 6.4), dpi=110)
    fig.patch.set_facecolor("#FFFFFF")
    ax = fig.add_axes([0.08, 0.1, 0.5, 0.86])
    context = RenderContext(plan)
    backend = dxf_matplotlib.MatplotlibBackend(ax, adjust_figure=False)
    Frontend(context, backend).draw_layout(plan.modelspace(), finalize=True)
    # The backend hides the axes and their frame; the plan wants them.
    ax.xaxis.set_visible(True)
    ax.yaxis.set_visible(True)
    for spine in ax.spines.values():
        spine.set_visible(True)
    ax.axis("on")
    ax.ticklabel_format(useOffset=False, style="plain")
    ax.set_xlabel("E (%s, CH1903+ / LV95)" % unit)
    ax.set_ylabel("N (%s)" % unit)
    ax.grid(True, color="#888888", linewidth=0.3)
    ax.tick_params(colors="black", labelsize=8)
    colour = {layer.dxf.name: "#%02x%02x%02x" % aci2rgb(layer.color) for layer in plan.layers}
    used = []
    for e in plan.modelspace():
        if e.dxf.layer not in used:
            used.append(e.dxf.layer)
    ax.legend(handles=[Patch(color=colour[name], label=name) for name in used],
              loc="upper left", fontsize=7, title="layers", title_fontsize=8, framealpha=0.9)
    side = fig.add_axes([0.61, 0.08, 0.36, 0.88], projection="3d")
    for polyline in plan.modelspace().query("POLYLINE"):
        points = [v.dxf.location for v in polyline.vertices]
        side.plot([p[0] for p in points], [p[1] for p in points], [p[2] for p in points],
                  color=colour[polyline.dxf.layer], linewidth=1.2)
    side.set_xlabel("E (%s)" % unit, fontsize=8)
    side.set_ylabel("N (%s)" % unit, fontsize=8)
    side.set_zlabel("elevation (%s)" % unit, fontsize=8, labelpad=2)
    side.set_box_aspect((1, 1, 0.6), zoom=0.85)
    side.ticklabel_format(useOffset=False, style="plain")
    side.tick_params(labelsize=6)
    side.view_init(elev=28, azim=-62)
    fig.savefig(path, facecolor="white", transparent=False)
    plt.close(fig)
    shutil.rmtree(work)


site_plan(os.path.join(images, "site-plan.png"))
print("wrote", os.path.join(images, "progress-screen.png"), ",",
      os.path.join(images, "sample-drawing.png"), "and", os.path.join(images, "site-plan.png"))
