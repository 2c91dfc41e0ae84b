#!/usr/bin/python3
"""The peer of print_table_bench: the same list drawn with reportlab's canvas.

    reportlab_table.py PAGES OUT.pdf

Lays the rows out the way the print engine does (A4, 5 mm margins, a running
header with "Page N", five framed columns, the formula column wrapping), with
the same fonts (Liberation Sans, embedded as subsets), until PAGES pages are
full. Prints "pages=N rows=N ms=N wall_ms=N peak_kb=N" on one line: ms is the
processor time of the layout and the writing of the file, wall_ms their
elapsed time; neither counts the interpreter's start.
"""
import resource
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.lib.utils import simpleSplit
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONTS = "/usr/share/fonts/truetype/liberation2/"
SIZE = 8
# The engine's line height: the font's ascent + descent.
ASCENT, DESCENT = 0.905, 0.212
LINE = (ASCENT + DESCENT) * SIZE
MARGIN = 5 * mm
PAGE_W, PAGE_H = 196 * mm, 283 * mm
COLUMNS = [("N° lot", 20, 1), ("Date", 22, 2), ("Formule", 70, 0), ("Client", 50, 0), ("Quantité", 30, 1)]
WRAPS = 2


def row(i):
    formule = ("Aliment complet vaches laitières haute production, granulé 4 mm n°%d" % i) if i % 7 == 0 else "VL 18 %d" % i
    return [str(190000 + i), "%02d/03/2019" % (1 + i % 28), formule, "EARL du Moulin %d" % (i % 40), "%d kg" % (1000 + 37 * i)]


def cell_lines(text, font, width, wrap):
    return simpleSplit(text, font, SIZE, width) if wrap else [text]


def draw_cells(c, cells, font, top):
    """Draws one row of cells whose top is `top` (points from the page's top); returns its height."""
    x = MARGIN
    tallest = 0
    for (title, w, align), text in zip(COLUMNS, cells):
        inner = (w - 4) * mm
        lines = cell_lines(text, font, inner, COLUMNS.index((title, w, align)) == WRAPS)
        y = top + 2 * mm
        c.setFont(font, SIZE)
        for line in lines:
            base = A4[1] - (y + ASCENT * SIZE)
            left = x + 2 * mm
            if align == 1:
                c.drawRightString(left + inner, base, line)
            elif align == 2:
                c.drawCentredString(left + inner / 2, base, line)
            else:
                c.drawString(left, base, line)
            y += LINE
        tallest = max(tallest, len(lines) * LINE)
        x += w * mm
    return tallest + 4 * mm


def header(c, number):
    c.setFont("Sans", SIZE)
    base = A4[1] - (MARGIN + ASCENT * SIZE)
    c.drawString(MARGIN, base, "Moulin de Quiverton - Liste des fabrications - 05/03/2019 14h07")
    c.drawRightString(MARGIN + PAGE_W, base, "Page %d\u00a0\u00a0\u00a0" % number)
    return LINE + 5 * mm


def frame(c, top, bottom):
    right = MARGIN + sum(w for _, w, _ in COLUMNS) * mm
    c.setLineWidth(2 * 25.4 / 96 * mm)
    c.rect(MARGIN, A4[1] - bottom, right - MARGIN, bottom - top)
    c.setLineWidth(25.4 / 96 * mm)
    x = MARGIN
    for _, w, _ in COLUMNS[:-1]:
        x += w * mm
        c.line(x, A4[1] - top, x, A4[1] - bottom)


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    start = time.perf_counter()
    cpu = time.process_time()
    pdfmetrics.registerFont(TTFont("Sans", FONTS + "LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("SansBold", FONTS + "LiberationSans-Bold.ttf"))
    c = canvas.Canvas(out, pagesize=A4)
    c.setTitle("listefab")
    c.setCreator("reportlab peer")
    rows = 0
    i = 1
    for number in range(1, pages + 1):
        top = MARGIN + header(c, number)
        bottom_limit = MARGIN + PAGE_H
        cursor = top + draw_cells(c, [t for t, _, _ in COLUMNS], "SansBold", top)
        c.setLineWidth(25.4 / 96 * mm)
        while True:
            cells = row(i)
            wrapped = len(cell_lines(cells[WRAPS], "Sans", (COLUMNS[WRAPS][1] - 4) * mm, True))
            height = wrapped * LINE + 4 * mm
            if cursor + height > bottom_limit:
                break
            c.line(MARGIN, A4[1] - cursor, MARGIN + sum(w for _, w, _ in COLUMNS) * mm, A4[1] - cursor)
            cursor += draw_cells(c, cells, "Sans", cursor)
            rows += 1
            i += 1
        frame(c, top, cursor)
        c.showPage()
    c.save()
    ms = (time.process_time() - cpu) * 1000
    wall = (time.perf_counter() - start) * 1000
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("pages=%d rows=%d ms=%.1f wall_ms=%.1f peak_kb=%d" % (pages, rows, ms, wall, peak))


if __name__ == "__main__":
    main()
