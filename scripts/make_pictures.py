#!/usr/bin/python3
"""Makes the README's two pictures from a real run on the shipped sample:

  doc/images/progress-screen.png  the screen as a terminal shows it at the end
                                  of the run (wegplot on a pseudo-terminal,
                                  its output played into the pyte emulator)
  doc/images/sample-drawing.png   out/sample/WEG.DXF rendered by ezdxf's
                                  drawing add-on (matplotlib)
  doc/images/site-plan.png        the sample drawn with --crs=EPSG:2056, on
                                  axes of its LV95 eastings and northings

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
    work = tempfile.mkdtemp(prefix="wegplot-picture-")
    trip = os.path.join(work, "trip.dxf")
    subprocess.run([binary, "-i", os.path.join(root, "examples", "WEG.DAT"), "-o", trip,
                    "--crs=EPSG:2056"], check=True, stdout=subprocess.DEVNULL)
    plan = ezdxf.readfile(trip)
    fig = plt.figure(figsize=(8, 6.4), dpi=120)
    fig.patch.set_facecolor("#FFFFFF")
    ax = fig.add_axes([0.16, 0.1, 0.8, 0.86])
    context = RenderContext(plan)
    backend = dxf_matplotlib.MatplotlibBackend(ax)
    Frontend(context, backend).draw_layout(plan.modelspace(), finalize=True)
    ax.axis("on")
    ax.ticklabel_format(useOffset=False, style="plain")
    ax.set_xlabel("E (m, CH1903+ / LV95)")
    ax.set_ylabel("N (m)")
    ax.grid(True, color="#888888", linewidth=0.3)
    ax.tick_params(colors="black", labelsize=8)
    ax.xaxis.label.set_color("black")
    ax.yaxis.label.set_color("black")
    fig.savefig(path, facecolor="white", transparent=False)
    plt.close(fig)
    shutil.rmtree(work)


site_plan(os.path.join(images, "site-plan.png"))
print("wrote", os.path.join(images, "progress-screen.png"), ",",
      os.path.join(images, "sample-drawing.png"), "and", os.path.join(images, "site-plan.png"))
