#!/usr/bin/env python3
"""Writes the publisher's pictures and promotional clips under assets/:

  assets/ui/vantora-logo.svg            the logo of the start-up scene
  assets/ui/cp/<clip>/frame-NN.svg      the frames of each promotional clip
  assets/clips/<clip>.json              each clip: frame rate and frame pictures

Everything is drawn here from simple shapes and a 5x7 block font, so the files can be remade
at will: python3 tools/make-publisher-assets.py
"""

import argparse
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
}


def svg(path, width, height, body, comment):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
                f'viewBox="0 0 {width} {height}">\n  <!-- {comment} -->\n')
        for line in body:
            f.write("  " + line + "\n")
        f.write("</svg>\n")


def rect(x, y, w, h, fill):
    return f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" fill="{fill}"/>'


def circle(cx, cy, r, fill):
    return f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{fill}"/>'


def text(message, x0, y0, scale, fill):
    shapes = []
    x = x0
    for ch in message:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    shapes.append(rect(x + col * scale, y0 + row * scale, scale, scale, fill))
        x += 6 * scale
    return shapes


def logo():
    w, h = 320, 200
    body = ['<path d="M110 20 L142 20 L160 70 L178 20 L210 20 L172 100 L148 100 Z" fill="#FFFFFF"/>']
    body += text("VANTORA", (w - (7 * 6 - 1) * 6) // 2, 124, 6, "#FFFFFF")
    svg(os.path.join(ROOT, "ui", "vantora-logo.svg"), w, h, body,
        "The publisher's logo: a V mark over the name in block letters. White, tinted by the scene.")


def tower_frame(i, n):
    """A tower of blocks that grows, one block per frame, over a sky."""
    colours = ["#FA5A50", "#FAC846", "#5AC8FA", "#C878FA"]
    body = [rect(0, 0, 96, 96, "#283C6E"), rect(0, 84, 96, 12, "#3CA05A")]
    for b in range(i + 1):
        shift = round(6 * math.sin((b + i) * 0.9)) if b == i else 0
        body.append(rect(30 + shift, 84 - (b + 1) * 9, 36, 8, colours[b % 4]))
    return body + text("STACK", 18, 4, 2, "#FFFFFF")


def road_frame(i, n):
    """A ball rolling down a road whose stripes run towards the viewer."""
    body = [rect(0, 0, 96, 96, "#141428"), rect(20, 20, 56, 76, "#464650")]
    for k in range(5):
        body.append(rect(46, 20 + (k * 16 + i * 4) % 68, 4, 8, "#F0F0F0"))
    colour = "#FA50A0" if i % 4 < 2 else "#50DCFA"
    body.append(circle(round(48 + 14 * math.sin(i * 2 * math.pi / n), 2), 70, 9, colour))
    return body + text("COLOR", 18, 4, 2, "#FFFFFF")


def clip(name, frames, fps, draw, title):
    names = []
    for i in range(frames):
        picture = f"ui/cp/{name}/frame-{i:02d}"
        svg(os.path.join(ROOT, picture + ".svg"), 96, 96, draw(i, frames),
            f"{title}, frame {i + 1} of {frames}. Written by tools/make-publisher-assets.py.")
        names.append(picture)
    os.makedirs(os.path.join(ROOT, "clips"), exist_ok=True)
    with open(os.path.join(ROOT, "clips", name + ".json"), "w") as f:
        json.dump({"format": "cupfall-clip", "fps": fps, "loop": True, "frames": names}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    argparse.ArgumentParser(description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    logo()
    clip("stack-tower", 8, 6, tower_frame, "Stack Tower: a tower growing block by block")
    clip("color-road", 8, 8, road_frame, "Color Road: a ball rolling down a striped road")
