"""Odd and hostile PDFs, written object by object: dash patterns a printer language cannot carry
as they stand, strokes wider than a pen, damaged TrueType faces, page trees whose entries are not
pages, transparency groups nested hundreds deep, a tiling pattern of a vanishing step, and pages
at the edges of what a content stream can say (huge and tiny numbers, degenerate matrices,
empty paths and images).

    odd.py DIR    writes each document as DIR/NAME.pdf (NAMES below), for the comparisons of
                  odd_test.py and as seeds of the fuzz targets that read PDFs
"""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handmade import Pdf  # noqa: E402

DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'


def plain(content):
    """The content with its numbers of an exponent (1e30, 0.5e-6) written out, as PDF has them."""
    def written(match):
        text = ('%.15f' % float(match.group(0))).rstrip('0').rstrip('.')
        return text if text not in ('', '-') else '0'
    return re.sub(r'(?<![\w.])-?\d+(\.\d+)?e-?\d+', written, content)


def page_pdf(path, content, resources='<< >>', size=(612, 792)):
    pdf = Pdf(compress=False)
    pdf.page(plain(content), resources, size)
    pdf.write(path)


def strokes(dash):
    """A fan of lines and a circle stroked with `dash` (a d operator)."""
    lines = ''.join('%d 100 m %d 700 l ' % (x, x + 60) for x in range(80, 540, 40))
    circle = '306 400 m 306 510 396 600 486 600 c 576 600 576 420 486 400 c S '
    return '0 0 0.6 RG 3 w %s %s S 1 0 0 RG 6 w %s' % (dash, lines, dash + ' ' + circle)


# --- Dashes and pens --------------------------------------------------------------------------

def long_dashes(path):
    """Dash arrays of 24 and 40 entries with no shorter period, and one of 11 (an odd array
    repeats to 22 on-off entries)."""
    irregular = [6, 2, 2, 2, 4, 2, 8, 2, 3, 1, 5, 2, 7, 3, 2, 2, 1, 1, 9, 2, 4, 4, 2, 6]
    forty = [(k % 7) + 1 for k in range(40)]
    page_pdf(path, 'q %s Q q 0 0 0 RG 2 w [%s] 0 d 60 60 m 550 60 l S '
             '[%s] 3 d 60 740 m 550 740 l S Q'
             % (strokes('[%s] 0 d' % ' '.join(map(str, irregular))), ' '.join(map(str, forty)),
                ' '.join(str(k + 1) for k in range(11))))


def tiny_dashes(path):
    """Dashes far under a device pixel (MuPDF strokes them solid) and a pattern repeated
    eleven times over (as short as one period)."""
    page_pdf(path, 'q %s Q q 0 0 0 RG 4 w [0.001 0.002] 0 d 60 60 m 550 60 l S '
             '[0.05 0.05] 0 d 60 740 m 550 740 l S '
             '[%s] 0 d 60 720 m 550 720 l S Q'
             % (strokes('[0.0001] 0 d'), ' '.join(['9 3'] * 11)))


def dash_phases(path):
    """Phases far past the pattern's length, negative, and a pattern of zero on-lengths with
    round caps (dots)."""
    page_pdf(path, '0 0 0 RG 4 w [12 6] 1000003 d 60 700 m 550 700 l S '
             '[12 6] -7 d 60 650 m 550 650 l S '
             '[12 6] 1e30 d 60 600 m 550 600 l S '
             '1 J 8 w [0 16] 0 d 60 550 m 550 550 l S '
             '0 J [0 0] 0 d 60 500 m 550 500 l S '
             '[-5 10] 0 d 60 450 m 550 450 l S')


def wide_strokes(path):
    """Inside a clip clear of the printer's margins: an 8000-point stroke (wider than a pen's
    16-bit width at 600 dpi) that covers it, a 300-point stroke, and on a second page a stroke
    of 1e30 points; a dashed stroke of 2000 points whose dashes pass a pen's range."""
    pdf = Pdf(compress=False)
    clip = '36 36 540 720 re W n '
    pdf.page(plain('q %s 0 0 1 RG 8000 w 306 -100 m 306 900 l S Q '
                   'q 1 0 0 RG 300 w 100 100 m 300 300 l S Q' % clip), '<< >>')
    pdf.page(plain('q %s 0 0.5 0 RG 1e30 w 100 400 m 500 400 l S Q' % clip), '<< >>')
    pdf.page(plain('q %s 0 0 0 RG 2000 w [3000 1500] 0 d 306 -600 m 306 1400 l S Q' % clip),
             '<< >>')
    pdf.write(path)


# --- Faces ----------------------------------------------------------------------------------

def sfnt_tables(data):
    count = struct.unpack('>H', data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag] = data[offset:offset + length]
    return tables


def sfnt(tables):
    tags = sorted(tables)
    header = struct.pack('>IHHHH', 0x00010000, len(tags), 0, 0, 0)
    offset = 12 + 16 * len(tags)
    directory = data = b''
    for tag in tags:
        table = tables[tag]
        directory += struct.pack('>4sIII', tag, 0, offset + len(data), len(table))
        data += table + b'\0' * (-len(table) % 4)
    return header + directory + data


def cut_loca(face, entries=120):
    """DejaVu Sans (32-bit locations) with its loca table cut to its first `entries` entries: at
    120, the glyphs of ASCII stay and the face's other six thousand have none; at 40, the cut
    falls inside the letters."""
    tables = sfnt_tables(face)
    long_offsets = struct.unpack('>h', tables[b'head'][50:52])[0] == 1
    tables[b'loca'] = tables[b'loca'][:entries * (4 if long_offsets else 2)]
    return sfnt(tables)


def short_cut_glyf(face):
    """The first 200 glyphs of DejaVu Sans in a face of 16-bit locations, its glyf table cut
    where glyph 60 starts (the cut falls inside the capitals)."""
    tables = sfnt_tables(face)
    count = len(tables[b'loca']) // 4
    loca = struct.unpack('>%dI' % count, tables[b'loca'])
    glyphs, glyf, halves = 200, b'', []
    for g in range(glyphs):
        halves.append(len(glyf) // 2)
        outline = tables[b'glyf'][loca[g]:loca[g + 1]]
        glyf += outline + b'\0' * (len(outline) % 2)
    halves.append(len(glyf) // 2)
    tables[b'head'] = tables[b'head'][:50] + b'\0\0' + tables[b'head'][52:]
    tables[b'maxp'] = tables[b'maxp'][:4] + struct.pack('>H', glyphs) + tables[b'maxp'][6:]
    tables[b'hhea'] = tables[b'hhea'][:34] + struct.pack('>H', glyphs) + tables[b'hhea'][36:]
    tables[b'hmtx'] = tables[b'hmtx'][:4 * glyphs]
    tables[b'loca'] = struct.pack('>%dH' % (glyphs + 1), *halves)
    tables[b'glyf'] = glyf[:halves[60] * 2]
    return sfnt(tables)


def looping_program(face):
    """DejaVu Sans whose font program and control-value program jump back on themselves."""
    tables = sfnt_tables(face)
    loop = bytes([0xB8, 0xFF, 0xFD, 0x1C])  # PUSHW[0] -3, JMPR: back to the push, for ever
    tables[b'fpgm'] = loop
    tables[b'prep'] = loop
    return sfnt(tables)


def truetype_page(path, face, name):
    pdf = Pdf(compress=False)
    stream = pdf.add('<< /Length1 %d >>' % len(face), face)
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /%s /Flags 32 '
                         '/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 '
                         '/Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %s >>' % (name, stream))
    font = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 '
                   '/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %s >>'
                   % (name, ' '.join(['600'] * 95), descriptor))
    pdf.page('BT /F 28 Tf 72 700 Td (Hamburgefonstiv 0123) Tj 0 -60 Td (ABCDEFGHIJKLMNOPQR) Tj '
             '/F 12 Tf 0 -40 Td (the quick brown fox jumps over the lazy dog) Tj ET',
             '<< /Font << /F %s >> >>' % font)
    pdf.write(path)


def cut_loca_face(path):
    truetype_page(path, cut_loca(open(DEJAVU, 'rb').read()), 'CutLoca')


def cut_loca_letters(path):
    truetype_page(path, cut_loca(open(DEJAVU, 'rb').read(), 40), 'CutLetters')


def short_glyf_face(path):
    truetype_page(path, short_cut_glyf(open(DEJAVU, 'rb').read()), 'ShortGlyf')


def looping_face(path):
    truetype_page(path, looping_program(open(DEJAVU, 'rb').read()), 'Looping')


# --- Page trees -----------------------------------------------------------------------------

def updated(path, body, update):
    """Three one-colour pages (red, green, blue), then an update that replaces the objects
    `update` {number: body, or None to free it}."""
    pdf = Pdf(compress=False)
    for colour in ('1 0 0', '0 1 0', '0 0 1'):
        pdf.page('%s rg 72 72 468 648 re f' % colour, '<< >>')
    pdf.write(path)
    data = open(path, 'rb').read()
    previous = int(data[data.rindex(b'startxref') + 9:].split()[0])
    out = bytearray(data)
    offsets = {}
    for number, text in sorted(update.items()):
        if text is None:
            continue
        offsets[number] = len(out)
        out += b'%d 0 obj\n%s\nendobj\n' % (number, text.encode('latin-1'))
    xref = len(out)
    out += b'xref\n'
    for number, text in sorted(update.items()):
        if text is None:
            out += b'%d 1\n0000000000 00001 f \n' % number
        else:
            out += b'%d 1\n%010d 00000 n \n' % (number, offsets[number])
    size = int(data[data.rindex(b'/Size') + 5:].split()[0])
    out += b'trailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n' % (
        size, previous, xref)
    with open(path, 'wb') as f:
        f.write(bytes(out))


def page_numbers(path):
    """The objects of the three pages of updated() (a page's contents come just before it)."""
    pdf = Pdf(compress=False)
    for _ in range(3):
        pdf.page('', '<< >>')
    return [int(ref.split()[0]) for ref in pdf.pages]


def looping_page_tree(path):
    """Page 2 turned by an update into a node whose only kid is the root of the tree."""
    second = page_numbers(path)[1]
    updated(path, None, {second: '<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>'})


def freed_page(path):
    """Page 1 freed by an update, still named in the tree."""
    updated(path, None, {page_numbers(path)[0]: None})


# --- Transparency and patterns --------------------------------------------------------------

def nested_groups(path, depth):
    """A red square and a half-transparent blue one, inside transparency groups nested `depth`
    deep (each group's form draws the next)."""
    pdf = Pdf(compress=False)
    half = pdf.add('<< /Type /ExtGState /ca 0.5 >>')
    inner = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                    '/Group << /S /Transparency >> /Resources << /ExtGState << /H %s >> >> >>'
                    % half, b'1 0 0 rg 100 400 250 250 re f /H gs 0 0 1 rg 200 300 250 250 re f')
    for _ in range(depth - 1):
        inner = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                        '/Group << /S /Transparency >> /Resources << /XObject << /X %s >> >> >>'
                        % inner, b'/X Do')
    pdf.page('0 g 72 72 100 100 re f /X Do 0 g 440 72 100 100 re f',
             '<< /XObject << /X %s >> >>' % inner)
    pdf.write(path)


def groups_80(path):
    nested_groups(path, 80)


def groups_90(path):
    nested_groups(path, 90)


def groups_500(path):
    nested_groups(path, 500)


def tiling(pdf, step, cell='0 0 1 rg 0 0 4 4 re f', bbox=None, matrix=None, resources='<< >>'):
    """A coloured tiling pattern of steps `step` (both), its cell `cell` in the box `bbox` (the
    step's square by default), under `matrix`."""
    return pdf.add(plain('<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 '
                         '/BBox [%s] /XStep %s /YStep %s%s /Resources %s >>'
                         % (bbox or '0 0 %s %s' % (step, step), step, step,
                            ' /Matrix [%s]' % matrix if matrix else '', resources)),
                   plain(cell).encode())


def tiny_tiling(path):
    """A tiling pattern whose step is a millionth of a point, filling a square, beside a plain
    one."""
    pdf = Pdf(compress=False)
    tile = tiling(pdf, '1e-6', cell='0 0 1 rg 0 0 0.5e-6 0.5e-6 re f')
    pdf.page('/Pattern cs /P scn 100 400 300 300 re f 1 0 0 rg 100 100 200 200 re f',
             '<< /Pattern << /P %s >> >>' % tile)
    pdf.write(path)


def tiling_extremes(path):
    """Squares filled with tiling patterns: a plain one, one of negative steps, one turned and
    scaled by its matrix, one of a step of 0, one of 1e30, one of a singular matrix; on a second
    page a pattern whose cell fills with the pattern itself."""
    pdf = Pdf(compress=False)
    patterns = {
        'A': tiling(pdf, '10'),
        'B': tiling(pdf, '-12', bbox='0 0 12 12'),
        'C': tiling(pdf, '8', matrix='0.8 0.6 -0.6 0.8 0 0'),
        'D': tiling(pdf, '0', bbox='0 0 10 10'),
        'E': tiling(pdf, '1e30', bbox='0 0 10 10'),
        'F': tiling(pdf, '10', matrix='1 0 2 0 0 0'),
    }
    squares = ''.join('/Pattern cs /%s scn %d %d 150 150 re f ' % (name, 60 + 180 * (k % 3),
                                                                    480 - 200 * (k // 3))
                      for k, name in enumerate(sorted(patterns)))
    pdf.page(squares + '0 g 60 60 100 100 re f', '<< /Pattern << %s >> >>' % ' '.join(
        '/%s %s' % item for item in sorted(patterns.items())))
    # The pattern is the next object: its resources name it.
    itself = '%d 0 R' % pdf.next
    nested = tiling(pdf, '20', cell='0 0 1 rg 0 0 5 5 re f /Pattern cs /Q scn 5 5 10 10 re f',
                    resources='<< /Pattern << /Q %s >> >>' % itself)
    assert nested == itself
    pdf.page('/Pattern cs /P scn 100 400 200 200 re f 0 g 60 60 100 100 re f',
             '<< /Pattern << /P %s >> >>' % nested)
    pdf.write(path)


# --- Edges of what a content stream says ----------------------------------------------------

def huge_coordinates(path):
    """Inside a clip clear of the printer's margins: a triangle whose corners lie 1e9 points off
    the page (its sides at 45 degrees), a line from -1e30 to 1e30, and a rectangle; and a
    clip of such a triangle."""
    page_pdf(path, '36 36 540 720 re W n 0 0 1 rg -1e9 -1e9 m 1e9 -1e9 l 306 400 l h f '
             '1 0 0 RG 5 w -1e30 396 m 1e30 396 l S '
             'q -1e9 1e9 m 1e9 1e9 l 306 600 l h W n 0 1 0 rg 36 560 540 200 re f Q '
             '0 g 72 600 200 100 re f')


def odd_numbers(path):
    """Reals a reader may take for infinity or NaN (400 digits, past a double's range; 60
    decimals), a minus zero, points at either end of a number."""
    page_pdf(path, '0 0 1 rg 100 100 m 1' + '0' * 400 + ' 100 l 100 300 l h f '
             '1 0 0 rg 300 -0 m 400 .5 l 500. 0.' + '0' * 60 + '1 l -' + '9' * 400 + ' 300 l h f '
             '0 g 72 600 200 100 re f')


def odd_matrices(path):
    """A singular matrix, a mirror, a shear of 1e6 and a scale of 1e-9 before drawing."""
    page_pdf(path, 'q 0 0 0 0 0 0 cm 1 0 0 rg 0 0 100 100 re f Q '
             'q -1 0 0 1 612 0 cm 0 0 1 rg 72 72 100 100 re f Q '
             'q 1 0 1e6 1 0 0 cm 0 1 0 rg 300 300 10 10 re f Q '
             'q 1e-9 0 0 1e-9 300 300 cm 0 0 0 RG 1e9 w 0 0 m 1e11 0 l S Q '
             'q 1e-9 0 0 1e-9 0 0 cm 1 0 1 rg 1e11 4e11 1e11 1e11 re f Q')


def empty_paths(path):
    """Paths of no area: a point, a closed point with round caps, a line back on itself, a
    rectangle of zero width, curves of one point, then a box."""
    page_pdf(path, '0 0 1 RG 10 w 1 J 1 j 100 700 m S 150 700 m h S 200 700 m 200 700 l S '
             '250 650 0 100 re f 300 700 m 300 700 300 700 300 700 c S '
             'n m l c re h S f 0 g 72 72 200 100 re f')


def zero_size_images(path):
    """Images of no pixels, of one pixel scaled over the page's middle, and drawn into a
    degenerate box."""
    pdf = Pdf(compress=False)
    empty = pdf.add('<< /Type /XObject /Subtype /Image /Width 0 /Height 0 /ColorSpace /DeviceRGB '
                    '/BitsPerComponent 8 >>', b'')
    one = pdf.add('<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB '
                  '/BitsPerComponent 8 >>', b'\x20\x80\x20')
    pdf.page('q 100 0 0 100 72 600 cm /E Do Q q 300 0 0 200 150 300 cm /O Do Q '
             'q 0 0 0 100 400 100 cm /O Do Q q 0 0 0 0 0 0 cm /O Do Q 0 g 72 72 100 50 re f '
             'BI /W 0 /H 0 /CS /G /BPC 8 ID EI',
             '<< /XObject << /E %s /O %s >> >>' % (empty, one))
    pdf.write(path)


def deep_clips(path):
    """Clips nested 400 deep, each a smaller box, over a fill; and a clip of nothing."""
    clips = ''.join('q %d %d %d %d re W n ' % (k, k, 612 - 2 * k, 792 - 2 * k)
                    for k in range(0, 200, 1)) + ''.join('q 0 0 612 792 re W n ' for _ in range(200))
    page_pdf(path, clips + '0 0 1 rg 0 0 612 792 re f' + ' Q' * 400 +
             ' q 0 0 0 0 re W n 1 0 0 rg 0 0 612 792 re f Q 0 g 10 10 50 50 re f')


def many_subpaths(path):
    """One fill of 20,000 tiny squares, and a stroke of as many segments."""
    squares = ''.join('%d %d 2 2 re ' % (60 + (k % 200) * 2.5, 100 + (k // 200) * 2.5)
                      for k in range(20000))
    segments = '60 700 m ' + ''.join('%.2f %d l ' % (60 + k * 0.025, 700 + (k % 2) * 40)
                                     for k in range(20000))
    page_pdf(path, '0 0 1 rg ' + squares + 'f 1 0 0 RG 0.5 w ' + segments + 'S')


def text_extremes(path):
    """Text at 1e-3 and 5000 points, with a horizontal scale of 0, with a rise of 1e9, and
    turned by a matrix of 1e5."""
    pdf = Pdf(compress=False)
    font = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>')
    pdf.page(plain('BT /F 0.001 Tf 72 700 Td (tiny) Tj ET BT /F 5000 Tf -200 -800 Td (W) Tj ET '
             'BT /F 24 Tf 0 Tz 72 600 Td (squeezed) Tj ET BT /F 24 Tf 1e9 Ts 72 500 Td (risen) Tj ET '
             'BT /F 24 Tf 1e5 0 0 1e5 72 400 Tm (huge) Tj ET 0 g 72 72 100 50 re f'),
             '<< /Font << /F %s >> >>' % font)
    pdf.write(path)


def shading_extremes(path):
    """An axial shading of one point's length, and a radial one of radius 1e9, each clipped."""
    pdf = Pdf(compress=False)
    axial = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [300 0 300 0] '
                    '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> '
                    '/Extend [true true] >>')
    radial = pdf.add('<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 300 0 300 300 %d] '
                     % 10 ** 9 + 
                     '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >>')
    pdf.page('q 72 500 200 200 re W n /A sh Q q 300 100 200 200 re W n /R sh Q',
             '<< /Shading << /A %s /R %s >> >>' % (axial, radial))
    pdf.write(path)


def dotted_rules(path):
    """Dotted rules as a word processor writes them (CUPS's banner form has them): one even-odd
    fill of bars 0.1 point thick, 0.4 point apart, with a line of no area between each two. A
    row of 100 upright bars, and a column of 60 flat ones."""
    row = ''.join('%.2f 600 m %.2f 600 l h %.2f 599.45 0.1 1.1 re '
                  % (100.05 + 0.4 * k - 0.3, 100.05 + 0.4 * k - 0.2, 100.05 + 0.4 * k)
                  for k in range(100))
    column = ''.join('300 %.2f m 300 %.2f l h 299.45 %.2f 1.1 0.1 re '
                     % (400.05 + 0.4 * k - 0.3, 400.05 + 0.4 * k - 0.2, 400.05 + 0.4 * k)
                     for k in range(60))
    page_pdf(path, '0 g ' + row + 'f* ' + column + 'f*')


def miter_extremes(path):
    """Sharp joins with miter limits of 1 and 1e6, and a join of a value out of range."""
    zig = '100 %d m 300 %d l 100 %d l S '
    page_pdf(path, '0 0 0 RG 20 w 0 j 1e6 M ' + zig % (700, 690, 680) +
             '1 M ' + zig % (500, 490, 480) + '7 j -3 J ' + zig % (300, 290, 280))


NAMES = {
    'long-dashes': long_dashes,
    'tiny-dashes': tiny_dashes,
    'dash-phases': dash_phases,
    'wide-strokes': wide_strokes,
    'cut-loca-face': cut_loca_face,
    'cut-loca-letters': cut_loca_letters,
    'short-glyf-face': short_glyf_face,
    'looping-face': looping_face,
    'looping-page-tree': looping_page_tree,
    'freed-page': freed_page,
    'groups-80': groups_80,
    'groups-90': groups_90,
    'groups-500': groups_500,
    'tiny-tiling': tiny_tiling,
    'tiling-extremes': tiling_extremes,
    'huge-coordinates': huge_coordinates,
    'odd-numbers': odd_numbers,
    'odd-matrices': odd_matrices,
    'empty-paths': empty_paths,
    'zero-size-images': zero_size_images,
    'deep-clips': deep_clips,
    'many-subpaths': many_subpaths,
    'text-extremes': text_extremes,
    'shading-extremes': shading_extremes,
    'miter-extremes': miter_extremes,
    'dotted-rules': dotted_rules,
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, write in NAMES.items():
        write(os.path.join(out, name + '.pdf'))


if __name__ == '__main__':
    main()
