#!/usr/bin/env python3
"""Writes the publisher's pictures and promotional clips under assets/:

  assets/ui/vantora-logo.png            the logo of the start-up scene
  assets/ui/cp/<clip>/frame-NN.png      the frames of each promotional clip
  assets/clips/<clip>.json              each clip: frame rate and frame pictures

Everything is drawn here from simple shapes and a 5x7 pixel font, so the files can be remade
at will: python3 tools/make-publisher-assets.py
"""

import json
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    " ": ["00000"] * 7,
}


def png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def canvas(width, height, colour=(0, 0, 0, 0)):
    return [[colour for _ in range(width)] for _ in range(height)]


def text(pixels, message, x0, y0, scale, colour):
    x = x0
    for ch in message:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            yy, xx = y0 + row * scale + dy, x + col * scale + dx
                            if 0 <= yy < len(pixels) and 0 <= xx < len(pixels[0]):
                                pixels[yy][xx] = colour
        x += 6 * scale


def disc(pixels, cx, cy, r, colour):
    for y in range(max(0, int(cy - r)), min(len(pixels), int(cy + r) + 1)):
        for x in range(max(0, int(cx - r)), min(len(pixels[0]), int(cx + r) + 1)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                pixels[y][x] = colour


def box(pixels, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(pixels), y1)):
        for x in range(max(0, x0), min(len(pixels[0]), x1)):
            pixels[y][x] = colour


def logo():
    w, h = 320, 200
    p = canvas(w, h)
    white = (255, 255, 255, 255)
    # The mark: a V of two bars above the name.
    for i in range(60):
        for t in range(10):
            for side in (-1, 1):
                x = w // 2 + side * (30 - i // 2) + t * side * -1
                y = 20 + i
                if 0 <= x < w:
                    p[y][x] = white
    disc(p, w // 2, 92, 8, white)
    text(p, "VANTORA", (w - 7 * 6 * 6) // 2 + 3, 120, 6, white)
    png(os.path.join(ROOT, "ui", "vantora-logo.png"), w, h, p)


def tower_frame(i, n):
    """A tower of blocks that grows, one block per frame, over a sky."""
    size = 96
    p = canvas(size, size, (40, 60, 110, 255))
    box(p, 0, 84, size, size, (60, 160, 90, 255))
    colours = [(250, 90, 80, 255), (250, 200, 70, 255), (90, 200, 250, 255), (200, 120, 250, 255)]
    for b in range(i + 1):
        shift = int(6 * math.sin((b + i) * 0.9)) if b == i else 0
        box(p, 30 + shift, 84 - (b + 1) * 9, 66 + shift, 84 - b * 9 - 1, colours[b % 4])
    text(p, "STACK", 18, 4, 2, (255, 255, 255, 255))
    return p


def road_frame(i, n):
    """A ball rolling down a road whose stripes run towards the viewer."""
    size = 96
    p = canvas(size, size, (20, 20, 40, 255))
    box(p, 20, 20, 76, size, (70, 70, 80, 255))
    for k in range(5):
        y = 20 + ((k * 16 + i * 4) % 80)
        box(p, 46, y, 50, y + 8, (240, 240, 240, 255))
    colour = (250, 80, 160, 255) if i % 4 < 2 else (80, 220, 250, 255)
    disc(p, 48 + 14 * math.sin(i * 2 * math.pi / n), 70, 9, colour)
    text(p, "COLOR", 18, 4, 2, (255, 255, 255, 255))
    return p


def clip(name, frames, fps, draw):
    names = []
    for i in range(frames):
        picture = f"ui/cp/{name}/frame-{i:02d}"
        png(os.path.join(ROOT, picture + ".png"), 96, 96, draw(i, frames))
        names.append(picture)
    os.makedirs(os.path.join(ROOT, "clips"), exist_ok=True)
    with open(os.path.join(ROOT, "clips", name + ".json"), "w") as f:
        json.dump({"format": "cupfall-clip", "fps": fps, "loop": True, "frames": names}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    logo()
    clip("stack-tower", 8, 6, tower_frame)
    clip("color-road", 8, 8, road_frame)
