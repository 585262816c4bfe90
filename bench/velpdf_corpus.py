#!/usr/bin/env python3
"""The race corpus of velpdf: five kinds of real-world documents, made from the sources in this
file (PostScript written here, turned into PDF by Ghostscript's PDF writer, and one PDF written
object by object), so that the repository keeps no third-party document and needs no licence
beyond its own.

    python3 bench/velpdf_corpus.py DIR     writes DIR/tex-paper.pdf, office.pdf, scanned.pdf,
                                           vector.pdf and transparency.pdf

- tex-paper: 36 pages set as TeX sets a paper: two columns of justified text in Type 1 faces
  (embedded as CFF, as TeX's PDF writers embed them), roman, italic, bold and mathematical
  symbols in many sizes, section headings, displayed formulas, footnotes and a ruled table.
- office: 80 pages of a report from an office suite: TrueType faces (Liberation), headings in
  colour, bulleted lists, tables with shaded cells, a bar chart.
- scanned: 10 pages, each a 300 dpi colour photograph of a page (JPEG), as a scanner makes them.
- vector: 40 pages of a technical drawing: thousands of strokes, dashes, curves and fills.
- transparency: 10 pages of a presentation: translucent shapes, soft-masked images, blend modes
  and gradients.
"""
import math
import os
import random
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'velpdf'))
import handmade  # noqa: E402

WORDS = ('the of and a to in is that for we on with as by this are be an which from it at or '
         'our method results can show these proposed model each set data two than between '
         'function space given where such under has time order theorem proof case bound '
         'linear operator equation solution estimate converges finite element problem error '
         'analysis numerical algorithm approximation sequence measure integral domain').split()


def ps_string(text):
    return '(' + text.replace('\\', '\\\\').replace('(', '\\(').replace(')', '\\)') + ')'


def sentence(rng, words):
    return ' '.join(rng.choice(WORDS) for _ in range(words))


def gs_pdf(source, target, extra=()):
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite',
                    '-sFONTPATH=/usr/share/fonts/truetype/liberation2'] + list(extra) +
                   ['-o', target, source], check=True)


def tex_paper(path):
    rng = random.Random(1)
    out = ['%!PS',
           '/F { findfont exch scalefont setfont } def',
           # Justified line: string width -> shows the string spread to the width.
           # Justified line: string spaces width -> the string with its spaces widened to fill
           # the width.
           '/J { /w exch def /n exch def dup stringwidth pop w exch sub n div '
           '0 32 4 -1 roll widthshow } def']
    for page in range(1, 37):
        out.append('<< /PageSize [612 792] >> setpagedevice')
        if page == 1:
            out.append('17 /Times-Bold F 120 720 moveto (On the convergence of finite element '
                       'approximations) show')
            out.append('11 /Times-Roman F 230 700 moveto (A. Author and B. Writer) show')
            top = 670
        else:
            top = 730
        for column, x in enumerate((72, 316)):
            y = top
            while y > 90:
                roll = rng.random()
                if roll < 0.06:
                    out.append('10 /Times-Bold F %d %d moveto %s show' % (
                        x, y, ps_string('%d.%d %s' % (page, column + 1, sentence(rng, 3).title()))))
                    y -= 16
                elif roll < 0.12:
                    # A displayed formula: italic letters, symbols, a fraction bar.
                    out.append('10 /Times-Italic F %d %d moveto (f\\(x\\) = ) show' % (x + 40, y))
                    out.append('12 /Symbol F (\\345) show 7 /Times-Roman F 0 -3 rmoveto (i=1) show '
                               '0 3 rmoveto 10 /Times-Italic F ( a) show 7 /Times-Italic F 0 4 '
                               'rmoveto (i) show 0 -4 rmoveto 10 /Symbol F ( \\243 \\326) show')
                    out.append('0.4 setlinewidth %d %d moveto 40 0 rlineto stroke' % (x + 150, y + 3))
                    out.append('10 /Times-Roman F %d %d moveto (\\(%d\\)) show' % (x + 215, y, page))
                    y -= 20
                else:
                    words = sentence(rng, 7)
                    face = '/Times-Italic' if roll < 0.2 else '/Times-Roman'
                    out.append('10 %s F %d %d moveto %s 6 230 J' % (face, x, y, ps_string(words)))
                    y -= 12
        if page % 4 == 0:
            out.append('0.4 setlinewidth 72 100 moveto 200 0 rlineto stroke')
            for row in range(4):
                out.append('8 /Times-Roman F 72 %d moveto (%d & %.3f & %.3f & %.2e) show' % (
                    88 - row * 9, row + 1, rng.random(), rng.random(), rng.random() / 1000))
            out.append('7 /Times-Roman F 316 60 moveto (%d  Supported by a grant.) show' % page)
        out.append('9 /Times-Roman F 300 40 moveto (%d) show showpage' % page)
    source = path + '.ps'
    open(source, 'w').write('\n'.join(out) + '\n')
    gs_pdf(source, path, ['-dPDFSETTINGS=/prepress'])
    os.remove(source)


def office(path):
    rng = random.Random(2)
    out = ['%!PS', '/F { findfont exch scalefont setfont } def']
    for page in range(1, 81):
        out.append('<< /PageSize [612 792] >> setpagedevice')
        out.append('0.1 0.3 0.6 setrgbcolor 18 /LiberationSans-Bold F 72 730 moveto '
                   '(Quarterly report, section %d) show 0 setgray' % page)
        y = 700
        for paragraph in range(3):
            for line in range(5):
                out.append('11 /LiberationSerif-Regular F 72 %d moveto %s show' % (
                    y, ps_string(sentence(rng, 12).capitalize())))
                y -= 14
            y -= 8
        for bullet in range(4):
            out.append('11 /LiberationSans-Regular F 90 %d moveto (\\267  %s) show' % (
                y, sentence(rng, 8)))
            y -= 14
        # A table with a shaded header and striped rows.
        y -= 10
        for row in range(8):
            shade = '0.75 0.82 0.95' if row == 0 else ('0.93 0.93 0.93' if row % 2 else '1 1 1')
            out.append('%s setrgbcolor 72 %d 468 16 rectfill 0 setgray 0.5 setlinewidth '
                       '72 %d 468 16 rectstroke' % (shade, y - 4, y - 4))
            for col in range(4):
                text = ('Item', 'Q1', 'Q2', 'Total')[col] if row == 0 else (
                    sentence(rng, 1) if col == 0 else '%d' % rng.randint(100, 9999))
                face = '/LiberationSans-Bold' if row == 0 else '/LiberationSans-Regular'
                out.append('9 %s F %d %d moveto %s show' % (face, 78 + col * 117, y, ps_string(text)))
            y -= 16
        # A bar chart.
        y -= 30
        out.append('0 setgray 1 setlinewidth 90 %d moveto 0 120 rlineto stroke 90 %d moveto 400 0 '
                   'rlineto stroke' % (y - 130, y - 130))
        colours = ('0.2 0.4 0.8', '0.9 0.5 0.1', '0.3 0.7 0.3')
        for bar in range(12):
            height = rng.randint(10, 110)
            out.append('%s setrgbcolor %d %d 22 %d rectfill' % (
                colours[bar % 3], 100 + bar * 32, y - 130, height))
        out.append('0 setgray 9 /LiberationSans-Regular F 300 40 moveto (Page %d of 20) show '
                   'showpage' % page)
    source = path + '.ps'
    open(source, 'w').write('\n'.join(out) + '\n')
    gs_pdf(source, path)
    os.remove(source)


def scanned(path):
    """Each page a photograph of a page of text: a paper tone with noise, dark strokes for the
    lines, a picture; 8.5 × 11 inches at 300 dpi (2550 × 3300 pixels), made at 150 dpi and
    drawn at the page's size."""
    rng = random.Random(3)
    width, height = 1275, 1650
    out = ['%!PS']
    for page in range(1, 11):
        rows = bytearray()
        lines = [(200 + i * 40, rng.randint(700, 1100)) for i in range(30)]
        for y in range(height):
            tone = 235 + (y * 7 // height)
            row = bytearray()
            ink = [x_end for top, x_end in lines if top <= y < top + 14]
            for x in range(width):
                noise = (x * 7919 + y * 104729 + page * 31) % 23
                v = tone - noise // 3
                if ink and 120 < x < ink[0] and (x // 9 + y // 5) % 4 != 0:
                    v = 40 + noise
                if 800 < x < 1150 and 300 < y < 620:
                    v = int(128 + 100 * math.sin(x / 30.0) * math.cos(y / 45.0))
                row += bytes((max(0, min(255, v + 6)), max(0, min(255, v)), max(0, min(255, v - 10))))
            rows += row
        out.append('<< /PageSize [612 792] >> setpagedevice gsave 612 792 scale '
                   '%d %d 8 [%d 0 0 -%d 0 %d] currentfile /ASCIIHexDecode filter false 3 '
                   'colorimage' % (width, height, width, height, height))
        out.append(rows.hex())
        out.append('> grestore showpage')
    source = path + '.ps'
    open(source, 'w').write('\n'.join(out) + '\n')
    gs_pdf(source, path, ['-dAutoFilterColorImages=false', '-dColorImageFilter=/DCTEncode',
                          '-dDownsampleColorImages=false'])
    os.remove(source)


def vector(path):
    rng = random.Random(4)
    out = ['%!PS', '1 setlinejoin 1 setlinecap']
    for page in range(1, 41):
        out.append('<< /PageSize [792 612] >> setpagedevice')
        out.append('0.8 0.8 0.8 setrgbcolor 0.25 setlinewidth')
        for x in range(36, 760, 12):
            out.append('%d 36 moveto %d 576 lineto stroke' % (x, x))
        for y in range(36, 580, 12):
            out.append('36 %d moveto 756 %d lineto stroke' % (y, y))
        for part in range(300):
            kind = rng.random()
            x, y = rng.uniform(60, 730), rng.uniform(60, 550)
            r, g, b = rng.random(), rng.random(), rng.random()
            if kind < 0.3:
                out.append('%.2f %.2f %.2f setrgbcolor newpath %.1f %.1f %.1f 0 360 arc fill' % (
                    r, g, b, x, y, rng.uniform(2, 20)))
            elif kind < 0.6:
                out.append('0 setgray %.2f setlinewidth [%d %d] 0 setdash %.1f %.1f moveto '
                           '%.1f %.1f %.1f %.1f %.1f %.1f curveto stroke [] 0 setdash' % (
                               rng.uniform(0.3, 2), rng.randint(1, 6), rng.randint(1, 6), x, y,
                               x + rng.uniform(-80, 80), y + rng.uniform(-80, 80),
                               x + rng.uniform(-80, 80), y + rng.uniform(-80, 80),
                               x + rng.uniform(-80, 80), y + rng.uniform(-80, 80)))
            else:
                points = ' '.join('%.1f %.1f lineto' % (x + rng.uniform(-40, 40), y + rng.uniform(-40, 40))
                                  for _ in range(5))
                out.append('%.2f %.2f %.2f setrgbcolor newpath %.1f %.1f moveto %s closepath '
                           'gsave fill grestore 0 setgray 0.5 setlinewidth stroke' % (r, g, b, x, y, points))
        out.append('showpage')
    source = path + '.ps'
    open(source, 'w').write('\n'.join(out) + '\n')
    gs_pdf(source, path)
    os.remove(source)


def transparency(path):
    pdf = handmade.Pdf()
    rng = random.Random(5)
    font = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>')
    photo = handmade.rgb_image(pdf, 200, 150, lambda x, y: (x, (x + y) // 2, 255 - y))
    fade = handmade.grey_image(pdf, 200, 150, lambda x, y: min(255, x + y // 2))
    faded = handmade.rgb_image(pdf, 200, 150, lambda x, y: (255 - x, y, x // 2), '/SMask %s ' % fade)
    axial = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 792 612] '
                    '/Function << /FunctionType 2 /Domain [0 1] /C0 [0.95 0.95 1] /C1 [0.6 0.7 0.9] '
                    '/N 1 >> >>')
    states = ''.join('/A%d << /ca %.2f /CA %.2f >> ' % (i, a, a) for i, a in enumerate((0.3, 0.5, 0.7)))
    states += '/Mu << /BM /Multiply >> /Sc << /BM /Screen /ca 0.8 >> /No << /BM /Normal /ca 1 >>'
    for page in range(1, 11):
        content = 'q /G sh Q '
        for shape in range(12):
            x, y = rng.uniform(40, 650), rng.uniform(40, 450)
            content += '/%s gs %.2f %.2f %.2f rg %.1f %.1f %.1f %.1f re f ' % (
                rng.choice(('A0', 'A1', 'A2', 'Mu', 'Sc')), rng.random(), rng.random(), rng.random(),
                x, y, rng.uniform(40, 160), rng.uniform(40, 120))
        content += '/No gs q 200 0 0 150 %d 300 cm /P Do Q q 200 0 0 150 %d 100 cm /Q Do Q ' % (
            rng.randint(50, 300), rng.randint(350, 550))
        content += ('BT /F 36 Tf 0.1 0.1 0.3 rg 60 540 Td (Slide %d: results at a glance) Tj ET '
                    'BT /F 14 Tf 0 g 60 60 Td (Source: the quarterly survey) Tj ET' % page)
        pdf.page(content, '<< /Shading << /G %s >> /ExtGState << %s >> /XObject << /P %s /Q %s >> '
                 '/Font << /F %s >> >>' % (axial, states, photo, faded, font), size=(792, 612))
    pdf.write(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (('tex-paper', tex_paper), ('office', office), ('scanned', scanned),
                       ('vector', vector), ('transparency', transparency)):
        target = os.path.join(out, name + '.pdf')
        if not os.path.exists(target):
            make(target)
        print(target)


if __name__ == '__main__':
    main()
