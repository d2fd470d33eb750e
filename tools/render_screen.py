#!/usr/bin/env python3
"""Renders a terminal screen captured by `tmux capture-pane -p -e` (text with SGR colour
sequences) to a PNG in the PC's text-mode colours, one cell per character.

    render_screen.py SCREEN.ans OUTPUT.png

Needs PIL and the DejaVu Sans Mono font (Debian: python3-pil, fonts-dejavu-core).
"""
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_SIZE = 18
COLUMNS, ROWS = 80, 25

# The 16 colours of the PC's text mode, in the terminal's ANSI order (black, red, green,
# yellow/brown, blue, magenta, cyan, white), dark then bright.
PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
    (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
    (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255),
]
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = 7, 0

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def colour_of_256(index):
    if index < 16:
        return PALETTE[index]
    if index < 232:
        index -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[index // 36], steps[index // 6 % 6], steps[index % 6])
    grey = 8 + (index - 232) * 10
    return (grey, grey, grey)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.foreground = PALETTE[DEFAULT_FOREGROUND]
        self.background = PALETTE[DEFAULT_BACKGROUND]
        self.bold = self.reverse = False

    def apply(self, parameters):
        codes = [int(p) if p else 0 for p in re.split("[;:]", parameters)] if parameters else [0]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                self.reset()
            elif code == 1:
                self.bold = True
            elif code == 22:
                self.bold = False
            elif code == 7:
                self.reverse = True
            elif code == 27:
                self.reverse = False
            elif 30 <= code <= 37:
                self.foreground = PALETTE[code - 30]
            elif 90 <= code <= 97:
                self.foreground = PALETTE[code - 90 + 8]
            elif 40 <= code <= 47:
                self.background = PALETTE[code - 40]
            elif 100 <= code <= 107:
                self.background = PALETTE[code - 100 + 8]
            elif code == 39:
                self.foreground = PALETTE[DEFAULT_FOREGROUND]
            elif code == 49:
                self.background = PALETTE[DEFAULT_BACKGROUND]
            elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                colour = colour_of_256(codes[i + 2])
                if code == 38:
                    self.foreground = colour
                else:
                    self.background = colour
                i += 2
            i += 1

    def colours(self):
        foreground, background = self.foreground, self.background
        if self.bold and foreground in PALETTE[:8]:
            foreground = PALETTE[PALETTE.index(foreground) + 8]
        return (background, foreground) if self.reverse else (foreground, background)


def cells(text):
    """The screen as rows of (character, foreground, background)."""
    pen = Pen()
    rows = []
    for line in text.split("\n")[:ROWS]:
        row = []
        position = 0
        for match in SGR.finditer(line):
            row += [(c, *pen.colours()) for c in line[position:match.start()]]
            pen.apply(match.group(1))
            position = match.end()
        row += [(c, *pen.colours()) for c in line[position:]]
        rows.append(row[:COLUMNS])
    return rows


def render(rows, output):
    font = ImageFont.truetype(FONT, FONT_SIZE)
    width = round(font.getlength("M"))
    height = round(FONT_SIZE * 1.25)
    image = Image.new("RGB", (COLUMNS * width, ROWS * height), PALETTE[DEFAULT_BACKGROUND])
    draw = ImageDraw.Draw(image)
    for y, row in enumerate(rows):
        for x, (character, foreground, background) in enumerate(row):
            box = (x * width, y * height, (x + 1) * width - 1, (y + 1) * height - 1)
            draw.rectangle(box, fill=background)
            if character != " ":
                draw.text((x * width, y * height + (height - FONT_SIZE) // 2), character,
                          font=font, fill=foreground)
    image.save(output)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as screen:
        render(cells(screen.read()), sys.argv[2])


if __name__ == "__main__":
    main()
