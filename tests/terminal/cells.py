#!/usr/bin/env python3
"""Compares two tmux pane captures (capture-pane -p -e -N) cell by cell:
the character, the colours (bold taken as bright, as a PC shows it) and blink.

    cells.py EXPECTED ACTUAL [ROW:COL:TEXT ...]

ROW:COL:TEXT puts TEXT into the expected screen there first (what a field
shows in place of its design Cells). Prints the cells that differ; exit 1
when any does."""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;]*)m")
OTHER = re.compile(r"\x1b[\[\]()][0-9;?]*[A-Za-z]?")


def cells(path, rows=25):
    grid = []
    fg, bg, bold, blink = 7, 0, False, False
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for line in lines[:rows]:
        row, i = [], 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                codes = [int(c) if c else 0 for c in m.group(1).split(";")]
                j = 0
                while j < len(codes):
                    c = codes[j]
                    if c == 0:
                        fg, bg, bold, blink = 7, 0, False, False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif c == 5:
                        blink = True
                    elif c == 25:
                        blink = False
                    elif 30 <= c <= 37:
                        fg = c - 30
                    elif 90 <= c <= 97:
                        fg = c - 90 + 8
                    elif c == 39:
                        fg = 7
                    elif 40 <= c <= 47:
                        bg = c - 40
                    elif 100 <= c <= 107:
                        bg = c - 100
                    elif c == 49:
                        bg = 0
                    elif c in (38, 48) and j + 2 < len(codes) and codes[j + 1] == 5:
                        if c == 38:
                            fg = codes[j + 2]
                        else:
                            bg = codes[j + 2] % 8
                        j += 2
                    j += 1
                i = m.end()
                continue
            m = OTHER.match(line, i)
            if m and line[i] == "\x1b":
                i = m.end()
                continue
            shown = fg | 8 if bold and fg < 8 else fg
            row.append([line[i], shown, bg, blink])
            i += 1
        while len(row) < 80:
            row.append([" ", 7, 0, False])
        grid.append(row[:80])
    return grid


def main():
    expected, actual = cells(sys.argv[1]), cells(sys.argv[2])
    for put in sys.argv[3:]:
        r, c, text = put.split(":", 2)
        for k, ch in enumerate(text):
            expected[int(r)][int(c) + k][0] = ch
    bad = 0
    for r, (erow, arow) in enumerate(zip(expected, actual)):
        for c, (e, a) in enumerate(zip(erow, arow)):
            # A blank's foreground cannot be seen.
            if e[0] == " " and a[0] == " ":
                e, a = e[:1] + e[2:], a[:1] + a[2:]
            if e != a:
                bad += 1
                if bad <= 20:
                    print(f"cell {r},{c}: expected {e}, got {a}")
    if bad:
        print(f"{bad} cells differ")
    sys.exit(1 if bad else 0)


main()
