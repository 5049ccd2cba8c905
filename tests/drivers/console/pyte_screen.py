#!/usr/bin/python3
# Renders what a program wrote to an 80 x 25 (or other) terminal with pyte
# and prints the screen: the cursor line "cursor ROW COL HIDDEN" (1-based),
# then one line per row with one "UTF8HEX,ATTR" word per cell, ATTR being
# the PC attribute byte (foreground + 16 * background, +8 for bold, +128
# for blink is not kept by pyte) the cell's colours map back to.
import sys

import pyte

COLOURS = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6, "white": 7}


def attr(ch):
    fg = 7 if ch.fg == "default" else COLOURS.get(ch.fg, 7)
    bg = 0 if ch.bg == "default" else COLOURS.get(ch.bg, 0)
    if ch.bold:
        fg += 8
    return fg + 16 * bg


def main():
    path, cols, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    screen = pyte.Screen(cols, rows)
    stream = pyte.ByteStream(screen)
    with open(path, "rb") as f:
        stream.feed(f.read())
    out = ["cursor %d %d %d" % (screen.cursor.y + 1, screen.cursor.x + 1, 1 if screen.cursor.hidden else 0)]
    for y in range(rows):
        line = screen.buffer[y]
        out.append(" ".join("%s,%d" % (line[x].data.encode("utf-8").hex(), attr(line[x])) for x in range(cols)))
    sys.stdout.write("\n".join(out) + "\n")


main()
