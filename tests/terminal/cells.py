#!/usr/bin/env python3
"""Compares screens cell by cell: the character, the colours (bold taken as
bright, a 256-colour palette entry as the nearest of the 16) and blink.

    cells.py same CAPTURE CAPTURE        two tmux pane captures (capture-pane -p -e -N)
    cells.py image IMG CAPTURE [ROW:COL:TEXT ...]
                                         a flat screen image (character and attribute
                                         bytes of each cell, code page 437) and a capture;
                                         TEXT goes into the image's cells at ROW, COL first
                                         (what a field shows in place of its design Cells)

A capture leaves out the cells a line ended in when they were erased rather
than written; their colour is not known, and only their character (a blank)
is compared. Prints the cells that differ; exit 1 when any does."""
import re
import sys

# The 16 colours in the terminal's order, as a VGA shows them.
VGA = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
       (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255), (255, 85, 255), (85, 255, 255),
       (255, 255, 255)]
SGR = re.compile(r"\x1b\[([0-9;]*)m")
OTHER = re.compile(r"\x1b[\[\]()][0-9;?]*[A-Za-z]?")


def nearest(index):
    if index < 16:
        return index
    if index < 232:
        levels = [0, 95, 135, 175, 215, 255]
        n = index - 16
        rgb = (levels[n // 36], levels[n // 6 % 6], levels[n % 6])
    else:
        rgb = (8 + 10 * (index - 232),) * 3
    return min(range(16), key=lambda k: sum((a - b) ** 2 for a, b in zip(VGA[k], rgb)))


class Pen:
    def __init__(self):
        self.fg, self.bg, self.bold, self.blink = 7, 0, False, False

    def apply(self, codes):
        j = 0
        while j < len(codes):
            c = codes[j]
            if c == 0:
                self.__init__()
            elif c in (1, 22):
                self.bold = c == 1
            elif c in (5, 25):
                self.blink = c == 5
            elif 30 <= c <= 37 or 90 <= c <= 97:
                self.fg = c - 30 if c < 90 else c - 90 + 8
            elif 40 <= c <= 47 or 100 <= c <= 107:
                self.bg = c - 40 if c < 100 else c - 100 + 8
            elif c == 39:
                self.fg = 7
            elif c == 49:
                self.bg = 0
            elif c in (38, 48) and j + 2 < len(codes) and codes[j + 1] == 5:
                if c == 38:
                    self.fg = nearest(codes[j + 2])
                else:
                    self.bg = nearest(codes[j + 2])
                j += 2
            j += 1

    def cell(self, ch):
        return [ch, self.fg | 8 if self.bold and self.fg < 8 else self.fg, self.bg, self.blink]


def capture(path, rows=25):
    grid, pen = [], Pen()
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for line in lines[:rows]:
        row, i = [], 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                pen.apply([int(c) if c else 0 for c in m.group(1).split(";")])
                i = m.end()
                continue
            m = OTHER.match(line, i)
            if m and line[i] == "\x1b":
                i = m.end()
                continue
            row.append(pen.cell(line[i]))
            i += 1
        row += [[" ", None, None, None]] * (80 - len(row))
        grid.append(row[:80])
    return grid


def image(path, rows=25):
    data = open(path, "rb").read()
    grid = []
    for r in range(rows):
        row = []
        for c in range(80):
            ch, attr = data[(r * 80 + c) * 2], data[(r * 80 + c) * 2 + 1]
            # PC colour bits are blue, green, red; the terminal's red, green, blue.
            fg = (attr & 2) | (attr & 1) << 2 | (attr & 4) >> 2 | (attr & 8)
            bg = (attr >> 5 & 1) << 1 | (attr >> 4 & 1) << 2 | (attr >> 6 & 1)
            row.append([bytes([ch]).decode("cp437"), fg, bg, bool(attr & 0x80)])
        grid.append(row)
    return grid


def differs(e, a):
    if e[0] != a[0]:
        return True
    if e[1] is None or a[1] is None:
        return False
    if e[0] == " ":  # a blank's foreground cannot be seen
        return e[2:] != a[2:]
    return e[1:] != a[1:]


def main():
    mode, first, second = sys.argv[1:4]
    expected = capture(first) if mode == "same" else image(first)
    actual = capture(second)
    for put in sys.argv[4:]:
        r, c, text = put.split(":", 2)
        for k, ch in enumerate(text):
            expected[int(r)][int(c) + k][0] = ch
    bad = 0
    for r, (erow, arow) in enumerate(zip(expected, actual)):
        for c, (e, a) in enumerate(zip(erow, arow)):
            if differs(e, a):
                bad += 1
                if bad <= 20:
                    print(f"cell {r},{c}: expected {e}, got {a}")
    if bad:
        print(f"{bad} cells differ")
    sys.exit(1 if bad else 0)


main()
