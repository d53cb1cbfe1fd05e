#!/usr/bin/python3
"""Draws the accuracy chart set: charts of known curves drawn by matplotlib, each with

  NAME.png or NAME.jpg   the picture
  NAME.cal               a calibration file mapping the picture's edges to data values exactly
                         (computed from the axes' transform, not clicked)
  NAME.curve.csv         the drawn polyline in data values (x,y), dense
and one manifest, charts.csv, saying how a user traces each chart (method, negative, line colour,
colour sensitivity) and the digitization region a user would drag (picture pixels: columns
x0 <= c < x1, rows y0 <= r <= y1 counted from the bottom, inside the axes' frame).

Needs Debian's python3-matplotlib, python3-numpy and python3-pil:
  /usr/bin/python3 tools/make-accuracy-charts/make_charts.py tests/fixtures/accuracy
The output is deterministic for one matplotlib version (3.6 on Debian 12).
"""

import io
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image, ImageFilter  # noqa: E402

DPI = 100
W, H = 640, 480
BLUE = "#1f77b4"  # matplotlib's first colour
ORANGE = "#ff7f0e"


def cal_number(v):
    """The calibration file's 23-character number: sign or blank, d.dddddddddddddd, E, +-, 4
    exponent digits, rounded to 15 significant digits."""
    text = f"{v:.14E}"
    mantissa, exponent = text.split("E")
    sign = "-" if mantissa.startswith("-") else " "
    mantissa = mantissa.lstrip("-")
    e = int(exponent)
    return f"{sign}{mantissa}E{'-' if e < 0 else '+'}{abs(e):04d}"


def write_cal(path, xmin, xmax, xincr, ymin, ymax, yincr):
    lines = ["Digitizer v0.4"]
    for name, v in (("Xmin", xmin), ("Xmax", xmax), ("Xincr", xincr), ("Ymin", ymin),
                    ("Ymax", ymax), ("Yincr", yincr)):
        lines.append(f"{name}={cal_number(v)}")
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def new_figure(style=None):
    if style:
        plt.style.use(style)
    else:
        plt.style.use("default")
    fig = plt.figure(figsize=(W / DPI, H / DPI), dpi=DPI)
    ax = fig.add_subplot(111)
    return fig, ax


def extent_of(fig, ax):
    """Data values at the picture's edges: display pixel (0, 0) is the picture's lower-left
    corner, (W, H) its upper-right one."""
    fig.canvas.draw()
    inverse = ax.transData.inverted()
    x0, y0 = inverse.transform((0, 0))
    x1, y1 = inverse.transform((W, H))
    return x0, x1, y0, y1


def region_of(fig, ax, xs, inset=4):
    """The region a user drags: the curve's columns and the rows inside the axes' frame."""
    to_pixels = ax.transData
    u0 = to_pixels.transform((xs[0], 0))[0]
    u1 = to_pixels.transform((xs[-1], 0))[0]
    bbox = ax.get_window_extent()
    return (int(math.ceil(u0)) + 1, int(math.floor(u1)) - 1,
            int(math.ceil(bbox.y0)) + inset, int(math.floor(bbox.y1)) - inset)


def render(fig):
    buf = io.BytesIO()
    fig.savefig(buf, dpi=DPI, format="png")
    plt.close(fig)
    buf.seek(0)
    image = Image.open(buf).convert("RGB")
    assert image.size == (W, H), image.size
    return image


class ChartSet:
    def __init__(self, folder):
        self.folder = folder
        self.rows = []

    def add(self, name, fig, ax, xs, ys, kind, method, negative, colour, colour_sens=50,
            save=None, xincr=1, yincr=0.5):
        xmin, xmax, ymin, ymax = extent_of(fig, ax)
        region = region_of(fig, ax, xs)
        image = render(fig)
        if save:
            image, extension = save(image)
        else:
            extension = "png"
        path = os.path.join(self.folder, f"{name}.{extension}")
        if isinstance(image, bytes):
            with open(path, "wb") as f:
                f.write(image)
        else:
            image.save(path, optimize=True)
        write_cal(os.path.join(self.folder, f"{name}.cal"), xmin, xmax, xincr, ymin, ymax, yincr)
        with open(os.path.join(self.folder, f"{name}.curve.csv"), "w") as f:
            f.write("x,y\n")
            for x, y in zip(xs, ys):
                f.write(f"{x:.12g},{y:.12g}\n")
        self.rows.append((name, f"{name}.{extension}", kind, method, int(negative), colour,
                          colour_sens) + region)

    def write_manifest(self):
        with open(os.path.join(self.folder, "charts.csv"), "w") as f:
            f.write("name,file,kind,method,negative,colour,colour_sens,x0,x1,y0,y1\n")
            for row in self.rows:
                f.write(",".join(str(v) for v in row) + "\n")


def curve(n=1200):
    x = np.linspace(0.2, 9.8, n)
    y = np.sin(x) * np.exp(-x / 8) + 0.15 * np.cos(2.3 * x)
    return x, y


def plain(ax, xs, ys, **kw):
    ax.plot(xs, ys, **kw)
    ax.set_xlim(0, 10)
    ax.set_ylim(-1.2, 1.3)


def as_jpeg(quality):
    def save(image):
        buf = io.BytesIO()
        image.save(buf, format="JPEG", quality=quality)
        return buf.getvalue(), "jpg"
    return save


def main(folder):
    os.makedirs(folder, exist_ok=True)
    charts = ChartSet(folder)
    xs, ys = curve()

    fig, ax = new_figure()
    plain(ax, xs, ys, color=BLUE)
    charts.add("clean-line", fig, ax, xs, ys, "clean", "color", False, BLUE)

    fig, ax = new_figure()
    plain(ax, xs, ys, color=BLUE, linewidth=4)
    charts.add("thick-line", fig, ax, xs, ys, "clean", "color", False, BLUE)

    fig, ax = new_figure()
    plain(ax, xs, ys, color="#d62728", linewidth=0.6)
    charts.add("thin-line", fig, ax, xs, ys, "clean", "color", False, "#d62728", colour_sens=200)

    fig, ax = new_figure()
    plain(ax, xs, ys, color=BLUE)
    ax.grid(True)
    ax.minorticks_on()
    ax.grid(True, which="minor", color="#dddddd", linewidth=0.5)
    charts.add("grid-lines", fig, ax, xs, ys, "clean", "color", False, BLUE)

    # The legend box sits over the curve's columns; its line sample has the curve's colour.
    fig, ax = new_figure()
    x2 = xs
    y2 = 0.6 * np.cos(0.8 * xs) - 0.4
    ax.plot(xs, ys, color=BLUE, label="measured")
    ax.plot(x2, y2, color=ORANGE, label="model")
    ax.set_xlim(0, 10)
    ax.set_ylim(-1.2, 1.3)
    ax.legend(loc="upper right")
    charts.add("legend", fig, ax, xs, ys, "clean", "color", False, BLUE)

    fig, ax = new_figure()
    plain(ax, xs, ys, color=BLUE, marker="o", markevery=60, markersize=6)
    charts.add("markers", fig, ax, xs, ys, "clean", "color", False, BLUE)

    fig, ax = new_figure()
    plain(ax, xs, ys, color=BLUE, linestyle="--")
    charts.add("dashed", fig, ax, xs, ys, "clean", "color", False, BLUE)

    # Two curves of different colours crossing each other; the orange one is traced.
    fig, ax = new_figure()
    ax.plot(xs, ys, color=BLUE)
    ax.plot(x2, y2, color=ORANGE)
    ax.set_xlim(0, 10)
    ax.set_ylim(-1.2, 1.3)
    charts.add("two-curves", fig, ax, x2, y2, "clean", "color", False, ORANGE)

    # A black curve with black text beside it, traced by brightness on the negative.
    fig, ax = new_figure()
    plain(ax, xs, ys, color="black", linewidth=1.2)
    ax.annotate("first peak", xy=(1.6, 0.95), xytext=(2.2, 1.1), fontsize=10)
    ax.text(5.2, 0.35, "decay", fontsize=12)
    ax.text(7.3, -0.95, "x = 7.5", fontsize=10)
    charts.add("text-labels", fig, ax, xs, ys, "clean", "brightness", True, "#000000")

    # Bright on dark, traced by brightness as it stands.
    fig, ax = new_figure("dark_background")
    plain(ax, xs, ys, color="#ffff66", linewidth=1.5)
    charts.add("bright-on-dark", fig, ax, xs, ys, "clean", "brightness", False, "#ffff66")
    plt.style.use("default")

    # Black ink on white by brightness on the negative.
    fig, ax = new_figure()
    plain(ax, xs, ys, color="black", linewidth=1.5)
    charts.add("ink-on-white", fig, ax, xs, ys, "clean", "brightness", True, "#000000")

    # The legend box over the curve: under the box the curve shows faintly, and the box's line
    # sample, of the curve's colour, stands where the curve is not.
    fig, ax = new_figure()
    ax.plot(xs, ys, color=BLUE, label="measured")
    ax.set_xlim(0, 10)
    ax.set_ylim(-1.2, 1.3)
    ax.legend(loc="center left", bbox_to_anchor=(0.08, 0.72))
    charts.add("legend-over-curve", fig, ax, xs, ys, "clean", "color", False, BLUE)

    # Steep rises and falls: runs many rows tall in a column.
    xf = np.linspace(0.2, 9.8, 2400)
    yf = np.sin(2.2 * xf) * np.exp(-xf / 6)
    fig, ax = new_figure()
    plain(ax, xf, yf, color=BLUE)
    charts.add("steep", fig, ax, xf, yf, "clean", "color", False, BLUE)

    # A step plot: level pieces joined by vertical strokes taller than the line sensitivity.
    xstep = np.arange(0.2, 9.81, 0.6)
    ystep = np.round(np.sin(xstep) * np.exp(-xstep / 8) * 4) / 4
    fig, ax = new_figure()
    # Unsnapped: matplotlib would otherwise move the rectilinear path onto pixel centres, away
    # from its data.
    ax.step(xstep, ystep, where="post", color=BLUE, snap=False)
    ax.set_xlim(0, 10)
    ax.set_ylim(-1.2, 1.3)
    # The drawn polyline of a "post" step plot.
    sx, sy = [], []
    for i, (x, y) in enumerate(zip(xstep, ystep)):
        if i > 0:
            sx.append(x)
            sy.append(ystep[i - 1])
        sx.append(x)
        sy.append(y)
    charts.add("steps", fig, ax, np.array(sx), np.array(sy), "clean", "color", False, BLUE)

    # The clean chart as a JPEG of moderate quality.
    fig, ax = new_figure()
    plain(ax, xs, ys, color=BLUE)
    ax.grid(True)
    charts.add("jpeg", fig, ax, xs, ys, "jpeg", "color", False, BLUE, colour_sens=120,
               save=as_jpeg(75))

    # A scan: drawn at twice the size, slightly blurred, scaled down, on tinted paper with noise.
    fig, ax = new_figure()
    plain(ax, xs, ys, color="#202020", linewidth=1.5)
    ax.grid(True, color="#c8c8c8")

    def scanned(image):
        rng = np.random.default_rng(7)
        blurred = image.filter(ImageFilter.GaussianBlur(radius=0.7))
        a = np.asarray(blurred).astype(np.float64)
        a = a * np.array([0.96, 0.94, 0.88]) + rng.normal(0, 5, a.shape)
        return Image.fromarray(np.clip(a, 0, 255).round().astype(np.uint8)), "png"

    charts.add("scan", fig, ax, xs, ys, "scan", "brightness", True, "#202020", save=scanned)

    charts.write_manifest()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/accuracy")
