"""Odd and hostile PDFs, written object by object: dash patterns a printer language cannot carry
as they stand, strokes wider than a pen, damaged TrueType faces, page trees whose entries are not
pages, transparency groups nested hundreds deep, a tiling pattern of a vanishing step, and pages
at the edges of what a content stream can say (huge and tiny numbers, degenerate matrices,
empty paths and images); images of odd depths, masks and damaged codings, shadings, soft masks
and blend modes, forms, annotations and odd page boxes and files.

    odd.py DIR    writes each document as DIR/NAME.pdf (NAMES below), for the comparisons of
                  odd_test.py and as seeds of the fuzz targets that read PDFs
    odd.py --seeds DIR   writes the documents of fonts and text small enough to seed the
                  reader's fuzz target (fuzz/corpus/fuzz_pdfin), over a DejaVu Sans of 100 glyphs
"""
import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handmade import Pdf, grey_image, type1_parts  # noqa: E402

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


def truetype_page(path, face, name, big=''):
    pdf = Pdf(compress=False)
    stream = pdf.add('<< /Length1 %d >>' % len(face), face)
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /%s /Flags 32 '
                         '/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 '
                         '/Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %s >>' % (name, stream))
    font = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 '
                   '/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %s >>'
                   % (name, ' '.join(['600'] * 95), descriptor))
    pdf.page('BT /F 28 Tf 72 700 Td (Hamburgefonstiv 0123) Tj 0 -60 Td (ABCDEFGHIJKLMNOPQR) Tj '
             '/F 12 Tf 0 -40 Td (the quick brown fox jumps over the lazy dog) Tj %s ET'
             % ('/F 80 Tf 0 -100 Td (%s) Tj' % big if big else ''),
             '<< /Font << /F %s >> >>' % font)
    pdf.write(path)


def substituted_face(path):
    """DejaVu Sans with an empty loca table, which FreeType does not read: MuPDF draws the text
    in a face of its own, each glyph stretched to the document's width of 600 (a narrow i more
    than twice), in lines of i at 28 points."""
    tables = sfnt_tables(open(DEJAVU, 'rb').read())
    tables[b'loca'] = b''
    pdf = Pdf(compress=False)
    face = sfnt(tables)
    stream = pdf.add('<< /Length1 %d >>' % len(face), face)
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /Substituted /Flags 32 '
                         '/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 '
                         '/Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %s >>' % stream)
    font = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /Substituted /FirstChar 32 '
                   '/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %s >>'
                   % (' '.join(['600'] * 95), descriptor))
    lines = ''.join('0 -40 Td (%s) Tj ' % ('i' * 30) for _ in range(10))
    pdf.page('BT /F 28 Tf 72 740 Td (Hamburgefonstiv) Tj %s ET' % lines,
             '<< /Font << /F %s >> >>' % font)
    pdf.write(path)


def cut_loca_face(path):
    truetype_page(path, cut_loca(open(DEJAVU, 'rb').read()), 'CutLoca')


def cut_loca_letters(path):
    truetype_page(path, cut_loca(open(DEJAVU, 'rb').read(), 40), 'CutLetters')


def short_glyf_face(path):
    truetype_page(path, short_cut_glyf(open(DEJAVU, 'rb').read()), 'ShortGlyf')


def looping_face(path):
    # Glyphs past the size MuPDF draws as bitmaps are outlines, which MuPDF makes hinted.
    truetype_page(path, looping_program(open(DEJAVU, 'rb').read()), 'Looping', 'Big')


def loca_length_short(path):
    """DejaVu Sans whose directory gives its location table the length of two entries, the
    entries themselves left in place before the next table: FreeType reads them all."""
    face = bytearray(sfnt(sfnt_tables(open(DEJAVU, 'rb').read())))
    count = struct.unpack('>H', face[4:6])[0]
    for i in range(count):
        if face[12 + 16 * i:16 + 16 * i] == b'loca':
            face[24 + 16 * i:28 + 16 * i] = struct.pack('>I', 8)
    truetype_page(path, bytes(face), 'LocaLength', 'Big')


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


# --- Images, shadings and structure ---------------------------------------------------------

def image(pdf, width, height, space, bits, data, extra=''):
    """An image XObject of the raw (or already filtered, per `extra`) `data`."""
    return pdf.add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %s '
                   '/BitsPerComponent %d %s>>' % (width, height, space, bits, extra), data)


def packed(values, bits):
    """Samples of `bits` bits packed into bytes, high bits first (one row)."""
    number, count = 0, 0
    for value in values:
        number = number << bits | value
        count += bits
    number <<= -count % 8
    return number.to_bytes((count + 7) // 8, 'big')


def images_page(path, images, size=(612, 792), last_page=None):
    """Each image of `images` ({name: reference}) drawn in its own box, a grid of 4 columns;
    then, if given, a page of the one image `last_page(pdf)` makes."""
    pdf = Pdf(compress=False)
    refs = images(pdf)
    content = ''
    for i, name in enumerate(refs):
        x, y = 40 + (i % 4) * 140, 640 - (i // 4) * 140
        content += 'q 120 0 0 120 %d %d cm /%s Do Q ' % (x, y, name)
    pdf.page(content + '0 g 40 40 100 20 re f', '<< /XObject << %s >> >>'
             % ' '.join('/%s %s' % item for item in refs.items()), size)
    if last_page:
        pdf.page('q 120 0 0 120 40 640 cm /L Do Q', '<< /XObject << /L %s >> >>' % last_page(pdf))
    pdf.write(path)


def image_depths(path):
    """Grey and RGB images of 1, 2, 4 and 16 bits a component, with Decode arrays inverted, past
    [0 1] and of a wrong length."""
    def images(pdf):
        ramp = lambda bits: packed([(x * ((1 << bits) - 1)) // 7 for x in range(8)] * 1, bits)
        refs = {}
        for bits in (1, 2, 4):
            rows = b''.join(ramp(bits) for _ in range(8))
            refs['G%d' % bits] = image(pdf, 8, 8, '/DeviceGray', bits, rows)
            refs['I%d' % bits] = image(pdf, 8, 8, '/DeviceGray', bits, rows, '/Decode [1 0] ')
        rgb16 = b''.join(struct.pack('>HHH', x * 8000, 65535 - x * 8000, y * 8000)
                         for y in range(8) for x in range(8))
        refs['R16'] = image(pdf, 8, 8, '/DeviceRGB', 16, rgb16)
        refs['D16'] = image(pdf, 8, 8, '/DeviceRGB', 16, rgb16, '/Decode [1 0 0 2 -1 1] ')
        refs['W'] = image(pdf, 8, 8, '/DeviceRGB', 4, packed([x % 16 for x in range(8 * 3)], 4) * 8,
                          '/Decode [0 1] ')
        refs['C'] = image(pdf, 8, 8, '/DeviceCMYK', 2, packed([x % 4 for x in range(32)], 2) * 8,
                          '/Decode [0 1 1 0 0 1 1 0] ')
        return refs
    images_page(path, images)


def odd_indexed(path):
    """Indexed images whose high value passes their lookup table, whose table is short, and
    whose samples pass the high value; a high value of 300 and of -1."""
    def images(pdf):
        samples = bytes(range(0, 256, 4)) * 4
        return {
            'Past': image(pdf, 16, 16, '[/Indexed /DeviceRGB 255 <ff0000 00ff00 0000ff>]', 8,
                          samples),
            'Short': image(pdf, 16, 16, '[/Indexed /DeviceRGB 3 <ff00>]', 8,
                           bytes(x % 4 for x in range(256))),
            'Over': image(pdf, 16, 16, '[/Indexed /DeviceGray 1 <20e0>]', 8, samples),
            'Big': image(pdf, 16, 16, '[/Indexed /DeviceRGB 300 <%s>]' % ('80' * 900), 8,
                         samples),
            'Neg': image(pdf, 16, 16, '[/Indexed /DeviceRGB -1 <ff0000>]', 8, samples),
            'Four': image(pdf, 8, 8, '[/Indexed /DeviceCMYK 3 <ff000000 00ff0000 0000ff00 '
                          '000000ff>]', 2, packed([x % 4 for x in range(8)], 2) * 8),
        }
    images_page(path, images)


def odd_colour_spaces(path):
    """Swatches and images in ICCBased spaces of a damaged profile, of an N that the profile
    does not have, of no N; in Lab of an odd range; in a Separation whose tint transform (a
    PostScript calculator) overflows its stack, and one whose transform is a sampled function of
    no samples; Separations named All and None."""
    pdf = Pdf(compress=False)
    garbage = pdf.add('<< /N 3 >>', b'\x00\x00\x01\x00 not a profile at all ' * 8)
    srgb = open('/usr/share/color/icc/ghostscript/srgb.icc', 'rb').read() if os.path.exists(
        '/usr/share/color/icc/ghostscript/srgb.icc') else b'\0' * 128
    wrong_n = pdf.add('<< /N 4 /Alternate /DeviceCMYK >>', srgb)
    no_n = pdf.add('<< >>', srgb)
    deep = pdf.add('<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>',
                   ('{ ' + 'dup ' * 300 + '}').encode())
    empty = pdf.add('<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [0] '
                    '/BitsPerSample 8 >>', b'')
    bad_if = pdf.add('<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>',
                     b'{ { { { { { 1 } if } if } if } if } ifelse pop pop roll }')
    spaces = {
        'Garbage': '[/ICCBased %s]' % garbage,
        'WrongN': '[/ICCBased %s]' % wrong_n,
        'NoN': '[/ICCBased %s]' % no_n,
        'Lab': '[/Lab << /WhitePoint [0.9505 1 1.089] /Range [1000 -1000 0 0] >>]',
        'Deep': '[/Separation /Deep /DeviceCMYK %s]' % deep,
        'Empty': '[/Separation /Empty /DeviceRGB %s]' % empty,
        'BadIf': '[/Separation /BadIf /DeviceGray %s]' % bad_if,
        'All': '[/Separation /All /DeviceCMYK %s]' % deep,
        'None': '[/Separation /None /DeviceGray %s]' % bad_if,
    }
    values = {'Garbage': '0.9 0.1 0.1', 'WrongN': '0.1 0.9 0.1 0', 'NoN': '0.1 0.1 0.9',
              'Lab': '50 20 -30'}
    content = ''
    for i, name in enumerate(spaces):
        x, y = 40 + (i % 4) * 140, 640 - (i // 4) * 140
        content += '/%s cs %s sc %d %d 120 120 re f ' % (name, values.get(name, '0.7'), x, y)
    pictures = {
        'Ig': image(pdf, 4, 4, spaces['Garbage'], 8, bytes(range(0, 240, 5))),
        'Id': image(pdf, 4, 4, spaces['Deep'], 8, bytes(range(0, 256, 16))),
    }
    for i, name in enumerate(pictures):
        content += 'q 120 0 0 120 %d 80 cm /%s Do Q ' % (40 + i * 140, name)
    pdf.page(content + '0 g 40 40 100 20 re f', '<< /ColorSpace << %s >> /XObject << %s >> >>'
             % (' '.join('/%s %s' % item for item in spaces.items()),
                ' '.join('/%s %s' % item for item in pictures.items())))
    pdf.write(path)


def odd_masks(path):
    """Image masks with Decode [1 0] and of 8 bits; colour-key masks (Mask arrays) of a wrong
    length and of inverted ranges; a stencil Mask of another size than its image; soft masks of
    another size, of 16 bits, with a Matte, and one that is no grey image."""
    def images(pdf):
        disc = bytes(0 if (x - 8) ** 2 + (y - 8) ** 2 < 40 else 255 for y in range(16)
                     for x in range(16))
        bits = b''.join(packed([1 if (x - 8) ** 2 + (y - 8) ** 2 < 40 else 0 for x in range(16)],
                               1) for y in range(16))
        photo = bytes(b for y in range(16) for x in range(16) for b in (x * 16, y * 16, 128))
        small = image(pdf, 4, 4, '/DeviceGray', 8, bytes(range(0, 256, 16)))
        wide = image(pdf, 64, 3, '/DeviceGray', 8, bytes(x * 4 for x in range(64)) * 3)
        sixteen = image(pdf, 16, 16, '/DeviceGray', 16, b''.join(
            struct.pack('>H', x * 4096) for y in range(16) for x in range(16)))
        stencil = pdf.add('<< /Type /XObject /Subtype /Image /Width 5 /Height 7 /ImageMask true '
                          '/BitsPerComponent 1 >>', bytes([0x50, 0xa8, 0x50, 0xa8, 0x50, 0xa8,
                                                           0x50]))
        return {
            'Inv': pdf.add('<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true '
                           '/BitsPerComponent 1 /Decode [1 0] >>', bits),
            'M8': pdf.add('<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true '
                          '/BitsPerComponent 8 >>', disc),
            'Key': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/Mask [0 128 0 255] '),
            'KeyBack': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/Mask [255 0 255 0 200 100] '),
            'Keyed': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/Mask [0 100 0 255 0 255] '),
            'Stencil': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/Mask %s ' % stencil),
            'Small': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/SMask %s ' % small),
            'Wide': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/SMask %s ' % wide),
            'S16': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/SMask %s ' % sixteen),
            'Matte': image(pdf, 4, 4, '/DeviceRGB', 8, bytes(48),
                           '/SMask %s ' % image(pdf, 4, 4, '/DeviceGray', 8,
                                                bytes(range(0, 256, 16)), '/Matte [1 0 0] ')),
            'NotGrey': image(pdf, 16, 16, '/DeviceRGB', 8, photo, '/SMask %s ' % image(
                pdf, 4, 4, '/DeviceRGB', 8, bytes(48))),
            'Self': image(pdf, 16, 16, '/DeviceGray', 8, disc, '/SMask %d 0 R ' % pdf.next),
        }
    images_page(path, images)


def gs_jpeg(grey=False):
    """A 64 x 48 JPEG made by Ghostscript's JPEG device."""
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, 'p.ps')
        with open(source, 'w') as out:
            out.write('%!PS\n<< /PageSize [64 48] >> setpagedevice 0 1 63 { /x exch def '
                      'x 64 div 0.5 1 x 64 div sub setrgbcolor x 0 1 48 rectfill } for '
                      '0 setgray 8 8 moveto 56 40 lineto 4 setlinewidth stroke showpage\n')
        jpeg = os.path.join(work, 'p.jpg')
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH',
                        '-sDEVICE=' + ('jpeggray' if grey else 'jpeg'), '-r72', '-o', jpeg,
                        source], check=True)
        return open(jpeg, 'rb').read()


def damaged_codings(path):
    """Images of codings damaged or cut short: JPEG cut in half, cut to its header, of a size
    other than the image says, of garbage, of garbage in place of its end marker; JBIG2 and
    CCITT of garbage or cut short; a Flate stream cut short; on page 2, JPEG 2000 of garbage
    (MuPDF leaves such a page out)."""
    def images(pdf):
        jpeg, grey = gs_jpeg(), gs_jpeg(grey=True)
        rgb = lambda data, filt, w=64, h=48, extra='': image(
            pdf, w, h, '/DeviceRGB', 8, data, '/Filter /%s %s' % (filt, extra))
        junk = bytes((k * 37 + 11) % 256 for k in range(600))
        fax = lambda data, parms: pdf.add(
            '<< /Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceGray '
            '/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << %s >> >>' % parms, data)
        return {
            'Half': rgb(jpeg[:len(jpeg) // 2], 'DCTDecode'),
            'Head': rgb(jpeg[:200], 'DCTDecode'),
            'Size': rgb(jpeg, 'DCTDecode', 32, 48),
            'GreyAsRgb': rgb(grey, 'DCTDecode'),
            'Junk': rgb(b'\xff\xd8' + junk, 'DCTDecode'),
            'Tail': rgb(jpeg[:-2] + junk, 'DCTDecode'),
            'Jbig2': pdf.add('<< /Type /XObject /Subtype /Image /Width 64 /Height 48 '
                             '/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode '
                             '/DecodeParms << /JBIG2Globals %s >> >>' % pdf.add('<< >>', junk[:40]),
                             b'\x00\x00\x00\x00\x30\x00\x01' + junk[:100]),
            'FaxG4': fax(junk, '/K -1 /Columns 64 /Rows 48'),
            'FaxG3': fax(b'\x00\x01' + junk[:30], '/K 0 /Columns 64 /EncodedByteAlign true'),
            'FaxWide': fax(junk[:50], '/K -1 /Columns 1000000 /Rows 48'),
            'Flate': rgb(zlib.compress(bytes(64 * 48 * 3))[:40], 'FlateDecode'),
        }

    def jpx(pdf):
        return pdf.add('<< /Type /XObject /Subtype /Image /Width 64 /Height 48 '
                       '/Filter /JPXDecode >>', b'\x00\x00\x00\x0cjP  \r\n\x87\n' +
                       bytes((k * 37 + 11) % 256 for k in range(600)))
    images_page(path, images, last_page=jpx)


def long_thin_images(path):
    """A 1 x 65535 and a 65535 x 1 image, and one of 65536 x 1 of 1 bit in 16 stripes: sides past
    what the driver's 16-bit rectangles hold."""
    def images(pdf):
        tall = bytes(b for y in range(65535) for b in ((y // 256) % 256, y % 256, 128))
        return {
            'Tall': image(pdf, 1, 65535, '/DeviceRGB', 8, zlib.compress(tall), '/Filter /FlateDecode '),
            'Wide': image(pdf, 65535, 1, '/DeviceRGB', 8, zlib.compress(tall), '/Filter /FlateDecode '),
            'Bits': image(pdf, 65536, 1, '/DeviceGray', 1, zlib.compress((b'\x00' * 512 + b'\xff' * 512) * 8),
                          '/Filter /FlateDecode '),
        }
    images_page(path, images)


def inline_images(path):
    """Inline images whose data are shorter and longer than their size says, one whose data hold
    'EI', one of a damaged ASCIIHex and ASCII85 coding, and one with an /L length that lies."""
    rows = bytes(x * 16 for y in range(16) for x in range(16))
    ei = bytes([0x45, 0x49, 0x20] * 86)[:256]
    content = ('q 120 0 0 120 40 640 cm BI /W 16 /H 16 /CS /G /BPC 8 ID\n').encode('latin-1') \
        + rows[:100] + b'\nEI Q ' \
        + b'q 120 0 0 120 180 640 cm BI /W 16 /H 16 /CS /G /BPC 8 ID\n' + rows + rows + b'\nEI Q ' \
        + b'q 120 0 0 120 320 640 cm BI /W 16 /H 16 /CS /G /BPC 8 ID\n' + ei + b'\nEI Q ' \
        + b'q 120 0 0 120 460 640 cm BI /W 16 /H 16 /CS /G /BPC 8 /F /AHx ID\n0f1e2d3cZZ>\nEI Q ' \
        + b'q 120 0 0 120 40 480 cm BI /W 16 /H 16 /CS /G /BPC 8 /F /A85 ID\n9jqo^zz{{~>\nEI Q ' \
        + b'q 120 0 0 120 180 480 cm BI /W 16 /H 16 /CS /G /BPC 8 /L 10 ID\n' + rows + b'\nEI Q ' \
        + b'0 g 40 40 100 20 re f'
    pdf = Pdf(compress=False)
    pdf.objects[pdf.next] = ('<< >>', content)
    contents = '%d 0 R' % pdf.next
    pdf.next += 1
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                             '/Resources << >> /Contents %s >>' % contents))
    pdf.write(path)


def shading_page(path, shadings, extra_resources=''):
    """Each shading of `shadings` ({name: body}) painted in its own clipped box, a grid of 3."""
    pdf = Pdf(compress=False)
    refs = {name: pdf.add(body) if isinstance(body, str) else pdf.add(*body)
            for name, body in shadings(pdf).items()}
    content = ''
    for i, name in enumerate(refs):
        x, y = 40 + (i % 3) * 180, 600 - (i // 3) * 180
        content += 'q %d %d 160 160 re W n /%s sh Q ' % (x, y, name)
    pdf.page(content + '0 g 40 40 100 20 re f', '<< /Shading << %s >> >>'
             % ' '.join('/%s %s' % item for item in refs.items()))
    pdf.write(path)


RAMP = '<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>'


def odd_shadings(path):
    """Shadings of types 1 to 3 of odd domains (reversed, of no width), a singular matrix,
    functions of no samples, a stitching function of bounds past its domain, radial circles of one radius
    and of a negative one, a function of another output count than the space."""
    def shadings(pdf):
        return {
            'FunRev': '<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [1 0 1 0] '
                      '/Matrix [160 0 0 160 40 600] /Function %s >>' % pdf.add(
                          '<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>',
                          b'{ 2 copy mul 3 1 roll }'),
            'FunSing': '<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [0 0 0 0 0 0] '
                       '/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>',
            'AxZero': '<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [400 0 560 0] '
                      '/Domain [0.5 0.5] /Function %s /Extend [true true] >>' % RAMP,
            'AxNoSamples': '<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 200 0] '
                           '/Function %s >>' % pdf.add(
                               '<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [0] '
                               '/BitsPerSample 8 >>', b''),
            'AxBounds': '<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [400 0 560 0] '
                        '/Function << /FunctionType 3 /Domain [0 1] /Functions [%s %s] '
                        '/Bounds [2] /Encode [0 1 1 0] >> /Extend [true false] >>' % (RAMP, RAMP),
            'RadSame': '<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [120 320 50 120 320 50] '
                       '/Function %s /Extend [true true] >>' % RAMP,
            'RadNeg': '<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 320 -20 300 320 60] '
                      '/Function %s >>' % RAMP,
            'RadOuts': '<< /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [480 320 0 480 320 80] '
                       '/Function %s /Extend [true true] >>' % RAMP,
        }
    shading_page(path, shadings)


def mesh_data(points, colours, flag=True):
    """Vertices or patches of 16-bit coordinates over 0..1000 and 8-bit RGB colours."""
    out = bytes([0]) if flag else b''
    for x, y in points:
        out += struct.pack('>HH', int(x * 65.535), int(y * 65.535))
    for colour in colours:
        out += bytes(colour)
    return out


def odd_meshes(path):
    """Mesh shadings (types 4 to 7): one vertex, a row of one vertex, flags that continue
    nothing, a patch cut short, 40,000 coons patches, coordinates of 32 bits over a
    range of 1e30, and a mesh with a function of no samples."""
    mesh = ('<< /ShadingType %d /ColorSpace /DeviceRGB /BitsPerCoordinate %d /BitsPerComponent 8 '
            '%s /Decode [%s 0 1 0 1 0 1] >>')
    box = '0 1000 0 1000'
    quad = [(0, 0), (0, 33), (0, 66), (0, 100), (33, 100), (66, 100), (100, 100), (100, 66),
            (100, 33), (100, 0), (66, 0), (33, 0)]
    colours = ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0))

    def patch(x0, y0, scale, flag=0):
        return bytes([flag]) + mesh_data([(x0 + x * scale, y0 + y * scale) for x, y in quad],
                                         colours, flag=False)

    def shadings(pdf):
        many = b''.join(patch(40 + (k % 200) * 0.8, 600 + (k // 200) * 0.8, 0.008)
                        for k in range(40000))
        cut = patch(250, 600, 1.5)
        return {
            'One': (mesh % (4, 16, '/BitsPerFlag 8', box), mesh_data([(100, 700)], colours[:1])),
            'Cont': (mesh % (4, 16, '/BitsPerFlag 8', box),
                     b''.join(bytes([2]) + mesh_data([(100 + k, 700 + k)], colours[:1],
                                                     flag=False) for k in range(3))),
            'Row1': (mesh % (5, 16, '/VerticesPerRow 1', box),
                     b''.join(mesh_data([(500, 600 + 10 * k)], colours[:1], flag=False)
                              for k in range(5))),
            'Many': (mesh % (6, 16, '/BitsPerFlag 8 /Filter /FlateDecode', box),
                     zlib.compress(many)),
            'Cut': (mesh % (6, 16, '/BitsPerFlag 8', box), cut[:len(cut) // 2]),
            'NoCont': (mesh % (7, 16, '/BitsPerFlag 8', box), bytes([3]) + cut[1:]),
            'Wide': (mesh % (6, 32, '/BitsPerFlag 8', '-1e30 1e30 -1e30 1e30'.replace(
                '1e30', '1' + '0' * 30)), bytes([0]) + b'\x80\x00\x00\x00' * 24 + bytes(12)),
            'Func': (('<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 '
                      '/BitsPerComponent 8 /BitsPerFlag 8 /Decode [%s 0 1] /Function %s >>')
                     % (box, pdf.add('<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] '
                                     '/Size [0] /BitsPerSample 8 >>', b'')),
                     b''.join(bytes([0]) + struct.pack('>HHB', int(x * 65.535),
                                                       int(y * 65.535), c)
                              for x, y, c in ((300, 300, 0), (400, 300, 128), (350, 400, 255)))),
        }
    shading_page(path, shadings)


def soft_masks_nested(path):
    """A luminosity soft mask whose group draws under an alpha soft mask of its own, with a
    backdrop colour and a transfer function; a soft mask of a group that draws nothing; and
    /SMask /None resetting a mask within a group."""
    pdf = Pdf(compress=False)
    ramp = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [72 0 540 0] '
                   '/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> '
                   '/Extend [true true] >>')
    inner_group = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                          '/Group << /S /Transparency >> >>',
                          b'0 g 72 400 234 300 re f 0.5 g 306 400 234 300 re f')
    inner = pdf.add('<< /Type /ExtGState /SMask << /Type /Mask /S /Alpha /G %s >> >>' % inner_group)
    outer_group = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                          '/Group << /S /Transparency /CS /DeviceGray >> '
                          '/Resources << /ExtGState << /In %s >> /Shading << /G %s >> >> >>'
                          % (inner, ramp), b'/In gs /G sh')
    outer = pdf.add('<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %s /BC [0.2] '
                    '/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>'
                    % outer_group)
    nothing = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 0 0] '
                      '/Group << /S /Transparency >> >>', b'')
    blank = pdf.add('<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %s >> >>'
                    % nothing)
    reset = pdf.add('<< /Type /ExtGState /SMask /None >>')
    pdf.page('q /O gs 1 0 0 rg 72 400 468 300 re f Q '
             'q /B gs 0 0 1 rg 72 200 200 150 re f /R gs 0 1 0 rg 340 200 200 150 re f Q '
             '0 g 72 72 100 50 re f',
             '<< /ExtGState << /O %s /B %s /R %s >> >>' % (outer, blank, reset))
    pdf.write(path)


BLEND_MODES = ('Normal', 'Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'ColorDodge',
               'ColorBurn', 'HardLight', 'SoftLight', 'Difference', 'Exclusion', 'Hue',
               'Saturation', 'Color', 'Luminosity', 'Nonsense')


def blend_modes(path):
    """Each blend mode (and one of no such name, and an array of them) over a ground of two
    colours, opaque, in a knockout group, and in an isolated group."""
    pdf = Pdf(compress=False)
    states = {'B%d' % i: pdf.add('<< /Type /ExtGState /BM /%s >>' % mode)
              for i, mode in enumerate(BLEND_MODES)}
    states['Arr'] = pdf.add('<< /Type /ExtGState /BM [/Bogus /Multiply] >>')
    half = pdf.add('<< /Type /ExtGState /ca 0.6 >>')
    content = '1 1 0 rg 36 400 540 350 re f 0 0.5 1 rg 36 400 270 350 re f '
    for i, name in enumerate(states):
        x, y = 50 + (i % 6) * 90, 660 - (i // 6) * 90
        content += 'q /%s gs 0.8 0.1 0.3 rg %d %d 70 70 re f Q ' % (name, x, y)
    knockout = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                       '/Group << /S /Transparency /K true /I true >> '
                       '/Resources << /ExtGState << /H %s /M %s >> >> >>'
                       % (half, states['B1']),
                       b'/H gs 1 0 0 rg 72 100 200 200 re f 0 0 1 rg 150 150 200 200 re f '
                       b'/M gs 0 1 0 rg 230 200 200 150 re f')
    pdf.page(content + '/K Do 0 g 36 36 100 30 re f',
             '<< /ExtGState << %s >> /XObject << /K %s >> >>'
             % (' '.join('/%s %s' % item for item in states.items()), knockout))
    pdf.write(path)


def alpha_extremes(path):
    """Constant alpha of 0, of 1e-9, of 1, past 1 and below 0, for fills and strokes, over
    a grid."""
    pdf = Pdf(compress=False)
    values = ('0', '0.000000001', '1', '1.5', '-1', '0.5')
    states = {'A%d' % i: pdf.add('<< /Type /ExtGState /ca %s /CA %s >>' % (v, v))
              for i, v in enumerate(values)}
    states['Sf'] = pdf.add('<< /Type /ExtGState /ca 1 /CA 0 >>')
    content = ''.join('0 0 0 RG 1 w %d 36 m %d 756 l S ' % (x, x) for x in range(36, 600, 36))
    for i, name in enumerate(states):
        x, y = 60 + (i % 3) * 180, 560 - (i // 3) * 200
        content += ('q /%s gs 0 0 1 rg 1 0 0 RG 12 w %d %d 140 140 re B Q '
                    % (name, x, y))
    pdf.page(content, '<< /ExtGState << %s >> >>'
             % ' '.join('/%s %s' % item for item in states.items()))
    pdf.write(path)


def odd_forms(path):
    """Form XObjects that draw themselves, two that draw each other, one of a BBox of 1e30
    points, of an inverted BBox, of none, of a singular Matrix and of a Matrix of 1e30."""
    pdf = Pdf(compress=False)
    me = pdf.next
    forms = {}
    forms['Self'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                            '/Resources << /XObject << /X %d 0 R >> >> >>' % me,
                            b'1 0 0 rg 40 640 120 120 re f /X Do')
    a, b = pdf.next, pdf.next + 1
    forms['Pair'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                            '/Resources << /XObject << /Y %d 0 R >> >> >>' % b,
                            b'0 1 0 rg 180 640 120 120 re f /Y Do')
    pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
            '/Resources << /XObject << /Y %d 0 R >> >> >>' % a, b'0 0 1 rg 200 660 80 80 re f /Y Do')
    big = '1' + '0' * 30
    forms['Huge'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [-%s -%s %s %s] >>'
                            % (big, big, big, big), b'0 0.5 0 rg 320 640 120 120 re f')
    forms['Inverted'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [580 760 460 640] >>',
                                b'0.5 0 0.5 rg 460 640 120 120 re f')
    forms['NoBox'] = pdf.add('<< /Type /XObject /Subtype /Form >>',
                             b'0 0 0.5 rg 40 480 120 120 re f')
    forms['Singular'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                                '/Matrix [0 0 0 0 100 100] >>', b'1 0 0 rg 0 0 612 792 re f')
    forms['Vast'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] '
                            '/Matrix [%s 0 0 %s 0 0] >>' % (big, big),
                            b'0 0 1 rg 0 0 1 1 re f')
    forms['Tiny'] = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                            '/Matrix [0.000000001 0 0 0.000000001 320 480] >>',
                            b'0 0 1 rg 0 0 612 792 re f')
    pdf.page('/Self Do /Pair Do /Huge Do /Inverted Do /NoBox Do /Singular Do '
             'q 180 480 120 120 re W n /Vast Do Q /Tiny Do 0 g 40 40 100 20 re f',
             '<< /XObject << %s >> >>' % ' '.join('/%s %s' % item for item in forms.items()))
    pdf.write(path)


def annotations(path):
    """Annotations drawn by their appearance streams: with the Print flag, without it, Hidden,
    NoView, of an appearance state that is not there, of no appearance, of an appearance that
    draws itself, with a Rect inverted; and content and an annotation under optional content
    that is off."""
    pdf = Pdf(compress=False)
    off = pdf.add('<< /Type /OCG /Name (Off) >>')
    on = pdf.add('<< /Type /OCG /Name (On) >>')

    def appearance(colour, extra=''):
        return pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] %s>>' % extra,
                       ('%s rg 0 0 100 100 re f' % colour).encode())
    me = pdf.next
    looping = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] '
                      '/Resources << /XObject << /L %d 0 R >> >> >>' % me,
                      b'0 1 1 rg 10 10 80 80 re f /L Do')
    annots = []
    for i, (flags, ap, extra) in enumerate((
            (4, '/N %s' % appearance('1 0 0'), ''),                       # printed
            (0, '/N %s' % appearance('0 1 0'), ''),                       # not printed
            (6, '/N %s' % appearance('0 0 1'), ''),                       # hidden
            (36, '/N %s' % appearance('1 1 0'), ''),                      # no view, printed
            (4, '/N << /On %s >>' % appearance('1 0 1'), '/AS /Missing'),  # no such state
            (4, '/N << /On %s >>' % appearance('0.5 0 0'), '/AS /On'),
            (4, None, ''),                                                # no appearance
            (4, '/N %s' % looping, ''),
            (4, '/N %s' % appearance('0 0.5 0'), '/OC %s' % off),
            (4, '/N %s' % appearance('0 0 0.5'), '/OC %s' % on),
            (4, '/N %s' % appearance('0.3 0.3 0.3', '/Matrix [0 0 0 0 0 0] '), ''))):
        x, y = 60 + (i % 4) * 130, 620 - (i // 4) * 130
        rect = '%d %d %d %d' % ((x + 100, y + 100, x, y) if i == 5 else (x, y, x + 100, y + 100))
        annots.append(pdf.add('<< /Type /Annot /Subtype /Square /Rect [%s] /F %d %s %s >>'
                              % (rect, flags, '/AP << %s >>' % ap if ap else '', extra)))
    content = ('/OC /Off BDC 1 0 0 rg 60 60 200 100 re f EMC '
               '/OC /On BDC 0 0 1 rg 320 60 200 100 re f EMC 0 g 40 40 100 10 re f')
    contents = pdf.add('<< >>', content.encode())
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                             '/Resources << /Properties << /Off %s /On %s >> >> '
                             '/Contents %s /Annots [%s] >>'
                             % (off, on, contents, ' '.join(annots))))
    pdf.write(path)
    # The catalogue names the optional content: Off is off.
    data = open(path, 'rb').read()
    data = data.replace(b'<< /Type /Catalog /Pages 2 0 R >>',
                        ('<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [%s %s] '
                         '/D << /OFF [%s] >> >> >>' % (off, on, off)).encode())
    fix_xref(path, data)


# --- Print intent and the page's box ---------------------------------------------------------

# Where print_intent puts its marks: (x, y) of each 100-point cell's lower left corner, by whether
# a print path prints it.
INTENT_PRINTED = ((60, 620), (190, 620), (320, 620), (450, 620))
INTENT_LEFT_OUT = ((60, 460), (190, 460), (320, 460), (450, 460), (60, 300), (190, 300))


def print_intent(path):
    """A page as a viewer and a printer see it apart: a layer off on screen and on for print (its
    /AS event Print), one on on screen and off for print, an annotation for paper only (Print and
    NoView: a COPY stamp), annotations without the Print flag (a comment box, a form field's
    highlight), annotations under both layers' /OC and under an OCMD of the print layer. The
    marks a printer prints are in the top row (INTENT_PRINTED), those it leaves out below."""
    pdf = Pdf(compress=False)
    printed = pdf.add('<< /Type /OCG /Name (Print) /Usage << /Print << /PrintState /ON >> '
                      '/View << /ViewState /OFF >> >> >>')
    screen = pdf.add('<< /Type /OCG /Name (Screen) /Usage << /Print << /PrintState /OFF >> '
                     '/View << /ViewState /ON >> >> >>')
    both_ocmd = pdf.add('<< /Type /OCMD /OCGs [%s] /P /AllOn >>' % printed)

    def annotation(cell, flags, extra='', subtype='Square'):
        x, y = cell
        ap = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>',
                     b'0.2 0.2 0.6 rg 0 0 100 100 re f 1 g 30 30 40 40 re f')
        return pdf.add('<< /Type /Annot /Subtype /%s /Rect [%d %d %d %d] /F %d /AP << /N %s >> '
                       '%s >>' % (subtype, x, y, x + 100, y + 100, flags, ap, extra))
    p0, p1, p2, p3 = INTENT_PRINTED
    l0, l1, l2, l3, l4, l5 = INTENT_LEFT_OUT
    annots = [annotation(p1, 36),                                  # Print|NoView: a stamp
              annotation(p2, 4, '/OC %s' % printed),
              annotation(p3, 4, '/OC %s' % both_ocmd),
              annotation(l1, 0),                                   # no Print flag
              annotation(l2, 0, '/FT /Btn /T (field)', 'Widget'),  # a field's highlight
              annotation(l3, 4, '/OC %s' % screen),
              annotation(l4, 6)]                                   # hidden
    content = ('/OC /P BDC 0.1 0.1 0.1 rg %d %d 100 100 re f EMC '
               '/OC /S BDC 0.1 0.1 0.1 rg %d %d 100 100 re f EMC '
               '0 g 60 60 40 40 re f' % (p0 + l0))
    contents = pdf.add('<< >>', content.encode())
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                             '/Resources << /Properties << /P %s /S %s >> >> '
                             '/Contents %s /Annots [%s] >>'
                             % (printed, screen, contents, ' '.join(annots))))
    # A second page of optional content in expressions: an OCMD on when the print-off layer is
    # off (/VE Not), one on when any of two is off, one on when both are (off for print), forms
    # under the layer and the expression, and marked content nested in both layers.
    ve_not = pdf.add('<< /Type /OCMD /VE [/Not %s] >>' % screen)
    any_off = pdf.add('<< /Type /OCMD /OCGs [%s %s] /P /AnyOff >>' % (printed, screen))
    all_on = pdf.add('<< /Type /OCMD /OCGs [%s %s] /P /AllOn >>' % (printed, screen))
    forms = [pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /OC %s >>' % oc,
                     b'0 g 0 0 100 100 re f') for oc in (screen, ve_not)]
    content = ('/OC /VN BDC 0 g 60 600 100 100 re f EMC /OC /AO BDC 0 g 200 600 100 100 re f EMC '
               '/OC /AL BDC 0 g 340 600 100 100 re f EMC '
               'q 1 0 0 1 60 400 cm /F1 Do Q q 1 0 0 1 200 400 cm /F2 Do Q '
               '/OC /P BDC /OC /S BDC 0 g 340 400 100 100 re f EMC 0 g 480 400 100 100 re f EMC')
    contents = pdf.add('<< >>', content.encode())
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << '
                             '/Properties << /VN %s /AO %s /AL %s /P %s /S %s >> '
                             '/XObject << /F1 %s /F2 %s >> >> /Contents %s >>'
                             % (ve_not, any_off, all_on, printed, screen, forms[0], forms[1],
                                contents)))
    pdf.write(path)
    # The viewer's default: the print layer off; the /AS events set each layer by its usage.
    data = open(path, 'rb').read()
    events = ' '.join('<< /Event /%s /Category [/%s] /OCGs [%s %s] >>' % (e, e, printed, screen)
                      for e in ('View', 'Print'))
    data = data.replace(b'<< /Type /Catalog /Pages 2 0 R >>',
                        ('<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [%s %s] '
                         '/D << /OFF [%s] /AS [%s] >> >> >>'
                         % (printed, screen, printed, events)).encode())
    fix_xref(path, data)


# The pages of odd_boxes: the page's entries, and the box it prints (points, after its turn and
# user unit): the crop box within the media box, turned, given corner to corner, scaled by the
# user unit, crossing the media box's edge, with bleed, trim and art boxes inside it (a printer
# prints the crop box), of a media box left of and below the origin, and wholly outside the media
# box (the reader takes the crop box as it is).
ODD_BOXES = (
    ('/MediaBox [0 0 300 200] /CropBox [50 40 250 160]', (50, 40, 250, 160), (200, 120)),
    ('/MediaBox [0 0 612 792] /CropBox [100 150 400 350] /Rotate 90', (100, 150, 400, 350),
     (200, 300)),
    ('/MediaBox [0 0 300 200] /CropBox [250 160 50 40] /Rotate 180', (50, 40, 250, 160),
     (200, 120)),
    ('/MediaBox [0 0 300 200] /CropBox [100 50 220 150] /UserUnit 2', (100, 50, 220, 150),
     (240, 200)),
    ('/MediaBox [0 0 300 200] /CropBox [-50 -50 150 100] /Rotate 270', (0, 0, 150, 100),
     (100, 150)),
    ('/MediaBox [0 0 300 200] /CropBox [20 20 280 180] /BleedBox [40 40 260 160] '
     '/TrimBox [60 60 240 140] /ArtBox [80 80 220 120]', (20, 20, 280, 180), (260, 160)),
    ('/MediaBox [-300 -200 0 0] /CropBox [-250 -150 -50 -20]', (-250, -150, -50, -20),
     (200, 130)),
    ('/MediaBox [0 0 300 200] /CropBox [400 300 500 400]', (400, 300, 500, 400), (100, 100)),
)


def odd_boxes(path):
    """Pages whose box (ODD_BOXES) is not their media box, each drawing past every edge of it:
    a fill of the whole plane, text, an image, a wide stroke and (the first) a translucent fill.
    A frame 8 points wide inside the box is all of the box's edge that prints."""
    pdf = Pdf(compress=False)
    image = grey_image(pdf, 4, 4, lambda x, y: 40 * ((x + y) % 2))
    font = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>')
    for number, (entries, (x0, y0, x1, y1), _) in enumerate(ODD_BOXES):
        content = ('0 g -3000 -3000 9000 9000 re f 1 g %d %d %d %d re f '
                   '0 g BT /F 40 Tf %d %d Td (WWWWWW) Tj ET '
                   'q %d 0 0 60 %d %d cm /I Do Q '
                   '0 G 12 w %d %d m %d %d l S '
                   % (x0 + 8, y0 + 8, x1 - x0 - 16, y1 - y0 - 16,
                      x1 - 60, (y0 + y1) // 2,
                      x1 - x0, x0 - (x1 - x0) // 2, y0 + 10,
                      (x0 + x1) // 2, (y0 + y1) // 2, (x0 + x1) // 2, y1 + 300))
        if number == 0:
            # (On one page: a region holds the fill of the whole plane below it, the page's size.)
            content += 'q /A gs 0 0 1 rg %d %d 40 200 re f Q' % (x0 + 20, y0 - 150)
        contents = pdf.add('<< >>', content.encode())
        pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R %s /Contents %s /Resources << '
                                 '/Font << /F %s >> /XObject << /I %s >> '
                                 '/ExtGState << /A << /ca 0.5 >> >> >> >>'
                                 % (entries, contents, font, image)))
    pdf.write(path)


def fix_xref(path, data):
    """`data` written with its cross-reference table remade (objects moved by an edit)."""
    data = bytearray(data)
    offsets = {int(m.group(1)): m.start() for m in re.finditer(rb'(?m)^(\d+) 0 obj', data)}
    xref = data.rindex(b'\nxref\n') + 1
    count = max(offsets) + 1
    table = b'xref\n0 %d\n0000000000 65535 f \n' % count + b''.join(
        b'%010d 00000 n \n' % offsets[n] for n in range(1, count))
    tail = data[data.index(b'trailer', xref):]
    tail = re.sub(rb'startxref\n\d+', b'startxref\n%d' % xref, bytes(tail))
    with open(path, 'wb') as f:
        f.write(bytes(data[:xref]) + table + tail)


def odd_page_boxes(path):
    """Pages whose MediaBox is inverted, of no size, 14,400 points square, 200 inches by 3,
    of a CropBox outside the MediaBox and one across its edge; turned by 45, -90, 450 and
    inherited 270 degrees; of a UserUnit of 2 and of 0."""
    pdf = Pdf(compress=False)
    mark = '0 0 1 rg 10 10 100 60 re f 1 0 0 rg 10 200 30 30 re f'
    big = '0 0 1 rg 0 0 14400 14400 re S 1 0 0 rg 100 100 7000 7000 re f'
    pages = (
        ('/MediaBox [612 792 0 0]', mark),
        ('/MediaBox [0 0 0 0]', mark),
        ('/MediaBox [0 0 14400 14400]', big),
        ('/MediaBox [0 0 14400 216]', '0 0 1 rg 10 10 14380 100 re f 1 0 0 rg 7000 120 60 60 re f'),
        ('/MediaBox [0 0 612 792] /CropBox [1000 1000 1600 1800]', mark),
        ('/MediaBox [0 0 612 792] /CropBox [-100 -100 300 300]', mark),
        ('/MediaBox [0 0 612 792] /Rotate 45', mark),
        ('/MediaBox [0 0 612 792] /Rotate -90', mark),
        ('/MediaBox [0 0 612 792] /Rotate 450', mark),
        ('/MediaBox [0 0 306 396] /UserUnit 2', mark),
        ('/MediaBox [0 0 612 792] /UserUnit 0', mark),
        ('/MediaBox [0 0 612 792] /Rotate 1e30'.replace('1e30', '1' + '0' * 30), mark),
    )
    for boxes, content in pages:
        contents = pdf.add('<< >>', content.encode())
        pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R %s /Resources << >> /Contents %s >>'
                                 % (boxes, contents)))
    # A node of its own that gives its page a turn of 270 degrees.
    node = pdf.next + 1
    contents = pdf.add('<< >>', mark.encode())
    pdf.add('<< /Type /Pages /Parent 2 0 R /Kids [%d 0 R] /Count 1 /Rotate 270 '
            '/MediaBox [0 0 612 792] >>' % (node + 1))
    pdf.add('<< /Type /Page /Parent %d 0 R /Resources << >> /Contents %s >>' % (node, contents))
    pdf.pages.append('%d 0 R' % node)
    pdf.write(path)


def broken_xref(path):
    """Three pages whose cross-reference table points every object a few bytes off, and a
    startxref past the end: MuPDF repairs it."""
    pdf = Pdf(compress=False)
    for colour in ('1 0 0', '0 1 0', '0 0 1'):
        pdf.page('%s rg 72 72 468 648 re f' % colour, '<< >>')
    pdf.write(path)
    data = open(path, 'rb').read()
    data = re.sub(rb'(\d{10}) 00000 n', lambda m: b'%010d 00000 n' % (int(m.group(1)) + 7), data)
    data = re.sub(rb'startxref\n\d+', b'startxref\n99999999', data)
    with open(path, 'wb') as f:
        f.write(data)


def object_stream_page(path):
    """The page, its tree and the catalogue held in an object stream, found through a
    cross-reference stream; the contents stream beside them."""
    content = b'0 0 1 rg 72 72 468 648 re f 1 0 0 rg 200 300 200 200 re f'
    objects = {1: b'<< /Type /Catalog /Pages 2 0 R >>',
               2: b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               3: b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>'}
    heads, bodies = b'', b''
    for number, body in objects.items():
        heads += b'%d %d ' % (number, len(bodies))
        bodies += body + b'\n'
    stream = heads + bodies
    out = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    at4 = len(out)
    out += b'4 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n' % (len(content), content)
    at5 = len(out)
    out += (b'5 0 obj\n<< /Type /ObjStm /N 3 /First %d /Length %d >>\nstream\n%s\nendstream\n'
            b'endobj\n' % (len(heads), len(stream), stream))
    at6 = len(out)
    rows = [(0, 0, 65535)] + [(2, 5, k) for k in range(3)] + [(1, at4, 0), (1, at5, 0),
                                                              (1, at6, 0)]
    xref = b''.join(struct.pack('>BIH', *row) for row in rows)
    out += (b'6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length %d >>\nstream\n'
            % len(xref)) + xref + b'\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n' % at6
    with open(path, 'wb') as f:
        f.write(bytes(out))


def many_paths(path):
    """10,000 small paths each filled or stroked on its own, in changing colours."""
    content = ''.join('%.2f %.2f %.2f rg %d %d 4 4 re f ' % (k % 7 / 7, k % 11 / 11, k % 13 / 13,
                                                            40 + (k % 100) * 5.3, 100 + (k // 100) * 6)
                      for k in range(10000))
    page_pdf(path, content)


def split_contents(path):
    """A page of contents arrays: an empty stream, a null, a missing object, and an operator,
    a string and an inline image each split across two streams; a second page whose contents
    are one stream of no bytes."""
    pdf = Pdf(compress=False)
    font = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>')
    parts = [b'', b'0 0 1 rg 72 600 200', b'100 re f 1 0 0 rg 72 400 2', b'00 100 re f '
             b'BT /F 24 Tf 72 300 Td (Split', b' text) Tj ET q 100 0 0 100 300 100 cm BI /W 2 /H 2 '
             b'/CS /G /BPC 8 ID\n\x00\xff', b'\xff\x00\nEI Q 0 g 72 72 100 20 re f']
    refs = [pdf.add('<< >>', part) for part in parts]
    refs[1:1] = ['null', '999 0 R']
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                             '/Resources << /Font << /F %s >> >> /Contents [%s] >>'
                             % (font, ' '.join(refs))))
    empty = pdf.add('<< >>', b'')
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                             '/Contents %s >>' % empty))
    pdf.write(path)


# --- Fonts and text -------------------------------------------------------------------------

NIMBUS_OTF = '/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf'
NIMBUS_T1 = '/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1'
SAMPLE = 'Hamburgefonstiv 0123'


SMALL_FACE = False  # --seeds: DejaVu Sans cut to its first 100 glyphs


def dejavu():
    face = open(DEJAVU, 'rb').read()
    return small_face(face, 100) if SMALL_FACE else face


def small_face(face, count):
    """The face with its first `count` glyphs and the tables that draw them."""
    tables = glyph_table(face, {})
    loca = struct.unpack('>%dI' % (count + 1), tables[b'loca'][:4 * (count + 1)])
    tables[b'glyf'] = tables[b'glyf'][:loca[-1]]
    tables[b'loca'] = struct.pack('>%dI' % (count + 1), *loca)
    maxp = bytearray(tables[b'maxp'])
    maxp[4:6] = struct.pack('>H', count)
    hhea = bytearray(tables[b'hhea'])
    hhea[34:36] = struct.pack('>H', count)
    tables[b'maxp'], tables[b'hhea'] = bytes(maxp), bytes(hhea)
    tables[b'hmtx'] = tables[b'hmtx'][:4 * count]
    tables[b'post'] = struct.pack('>I', 0x00030000) + tables[b'post'][4:32]
    for tag in (b'GPOS', b'GSUB', b'GDEF', b'kern', b'MATH', b'FFTM', b'name'):
        tables.pop(tag, None)
    return sfnt(tables)


def descriptor(pdf, name, key='FontFile2', stream=None, flags=32):
    files = ' /%s %s' % (key, stream) if stream else ''
    return pdf.add('<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-1000 -500 2000 1300] '
                   '/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80%s >>'
                   % (name, flags, files))


def simple_truetype(pdf, face, name, encoding='/Encoding /WinAnsiEncoding', flags=32):
    """A TrueType font over `face` for the codes 32 to 126 (each 600 units wide)."""
    stream = pdf.add('<< /Length1 %d >>' % len(face), face)
    return pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 '
                   '/Widths [%s] %s /FontDescriptor %s >>'
                   % (name, ' '.join(['600'] * 95), encoding,
                      descriptor(pdf, name, 'FontFile2', stream, flags)))


def cid_truetype(pdf, face, name, cid_extra='', encoding='/Identity-H'):
    """A composite font over the TrueType `face`: two-byte codes, each its glyph's number
    unless `cid_extra` maps them."""
    stream = pdf.add('<< /Length1 %d >>' % len(face), face)
    cid = pdf.add('<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo '
                  '<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %s '
                  '/DW 600 %s >>' % (name, descriptor(pdf, name, 'FontFile2', stream), cid_extra))
    return pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding %s '
                   '/DescendantFonts [%s] >>' % (name, encoding, cid))


def base_font(pdf, name='Helvetica', extra=''):
    return pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /%s %s>>' % (name, extra))


def type3_font(pdf, procs, matrix='0.001 0 0 0.001 0 0', resources='', bbox='0 0 1000 1000'):
    """A Type 3 font of the glyph procedures `procs` {name: content}, for the codes 65 on."""
    names = sorted(procs)
    char_procs = ' '.join('/%s %s' % (n, pdf.add('<< >>', procs[n].encode('latin-1')))
                          for n in names)
    return pdf.add('<< /Type /Font /Subtype /Type3 /FontBBox [%s] /FontMatrix [%s] '
                   '/CharProcs << %s >> /Encoding << /Type /Encoding /Differences [65 %s] >> '
                   '/FirstChar 65 /LastChar %d /Widths [%s] %s >>'
                   % (bbox, matrix, char_procs, ' '.join('/' + n for n in names),
                      64 + len(names), ' '.join(['1000'] * len(names)), resources))


def reserve(pdf):
    """An object number to fill in later (for objects that name themselves)."""
    ref = pdf.add('null')
    return ref, int(ref.split()[0])


def text_page(path, fonts, content, pages=1):
    pdf = Pdf(compress=False)
    refs = fonts(pdf)
    resources = '<< /Font << %s >> >>' % ' '.join('/%s %s' % kv for kv in sorted(refs.items()))
    for page in range(pages):
        pdf.page(plain(content.replace('PAGE', str(page + 1))), resources)
    pdf.write(path)


def shows(font, size, lines, x=72, top=720, step=None):
    """BT..ET setting each of `lines` in `font` at `size`, one under the other."""
    step = step or size * 1.4
    out = 'BT /%s %s Tf ' % (font, size)
    for i, words in enumerate(lines):
        out += '1 0 0 1 %d %.2f Tm (%s) Tj ' % (x, top - i * step, words)
    return out + 'ET '


# Type 3 faces.

def type3_recursive(path):
    """Type 3 glyphs that show themselves (A), that show a glyph of a second Type 3 font which
    shows the first (B), that paint a form showing themselves (C), beside a plain square (D)."""
    pdf = Pdf(compress=False)
    first, first_no = reserve(pdf)
    second = type3_font(pdf, {'a': '1000 0 0 0 1000 1000 d1 0 0 500 500 re f BT /G 1 Tf (B) Tj ET'},
                        resources='/Resources << /Font << /G %s >> >>' % first)
    form_stream = b'BT /G 500 Tf (C) Tj ET'
    form = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 1000 1000] '
                   '/Resources << /Font << /G %s >> >> >>' % first, form_stream)
    procs = {'A': '1000 0 0 0 1000 1000 d1 0 0 800 800 re f BT /G 1 Tf (A) Tj ET',
             'B': '1000 0 0 0 1000 1000 d1 BT /S 1 Tf (A) Tj ET',
             'C': '1000 0 0 0 1000 1000 d1 /X Do',
             'D': '1000 0 0 0 1000 1000 d1 100 100 800 800 re f'}
    names = sorted(procs)
    char_procs = ' '.join('/%s %s' % (n, pdf.add('<< >>', procs[n].encode())) for n in names)
    pdf.objects[first_no] = (
        '<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] '
        '/CharProcs << %s >> /Encoding << /Differences [65 /A /B /C /D] >> /FirstChar 65 '
        '/LastChar 68 /Widths [1000 1000 1000 1000] /Resources << /Font << /G %s /S %s >> '
        '/XObject << /X %s >> >> >>' % (char_procs, first, second, form), None)
    pdf.page('BT /G 40 Tf 72 700 Td (DADBDCD) Tj ET 0 g 72 72 100 50 re f',
             '<< /Font << /G %s >> >>' % first)
    pdf.write(path)


def type3_matrices(path):
    """Type 3 faces whose font matrix is huge (1e6), zero, singular, mirrored and of 1e-9."""
    glyph = {'A': '1000 0 0 0 1000 1000 d1 100 100 m 900 100 l 500 900 l f'}
    matrices = ('1e6 0 0 1e6 0 0', '0 0 0 0 0 0', '0.001 0.001 0.001 0.001 0 0',
                '-0.001 0 0 0.001 0 0', '1e-9 0 0 1e-9 0 0', '0.001 0 0 -0.001 0 0')

    def fonts(pdf):
        return {'F%d' % i: type3_font(pdf, glyph, plain(m)) for i, m in enumerate(matrices)}
    text_page(path, fonts, ''.join('BT /F%d 40 Tf 72 %d Td (AAA) Tj ET ' % (i, 700 - 100 * i)
                                   for i in range(len(matrices))) + '0 g 400 72 100 50 re f')


def type3_images(path):
    """Type 3 glyphs painted with an image mask (d1), a colour image (d0), an image in a d1
    glyph (no colour of its own), and a shading (d0)."""
    mask = ('BI /W 8 /H 8 /IM true /BPC 1 ID \x81\x42\x24\x18\x18\x24\x42\x81 EI')
    image = ('BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00 EI')
    procs = {'A': '1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm %s Q' % mask,
             'B': '1000 0 d0 q 1000 0 0 1000 0 0 cm %s Q' % image,
             'C': '1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm %s Q' % image,
             'D': '1000 0 d0 q 0 0 1000 1000 re W n /S sh Q'}

    def fonts(pdf):
        shading = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1000 0] '
                          '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] '
                          '/N 1 >> >>')
        return {'G': type3_font(pdf, procs, resources='/Resources << /Shading << /S %s >> >>'
                                % shading)}
    text_page(path, fonts, '0 0 1 rg BT /G 60 Tf 72 650 Td (AABBCCDD) Tj /G 12 Tf 0 -100 Td '
              '(ABCDABCDABCD) Tj ET')


def type3_procs(path):
    """Type 3 glyphs without d0 or d1, with a box upside down or of 1e9, that set a colour
    after d1 (which does not count), that are empty, that are not streams, that show text in a
    base face, and a code past the font's widths."""
    pdf = Pdf(compress=False)
    helvetica = base_font(pdf)
    procs = {'A': '0 0 800 800 re f',
             'B': '1000 0 1000 1000 0 0 d1 100 100 800 800 re f',
             'C': plain('1000 0 -1e9 -1e9 1e9 1e9 d1 100 100 800 800 re f'),
             'D': '1000 0 0 0 1000 1000 d1 1 0 0 rg 100 100 800 800 re f',
             'E': '',
             'G': '1000 0 d0 BT /H 800 Tf 0 0 Td (g) Tj ET'}
    names = sorted(procs) + ['F']
    char_procs = ' '.join('/%s %s' % (n, pdf.add('<< >>', procs[n].encode())) for n in sorted(procs))
    font = pdf.add('<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] '
                   '/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << %s /F 12 >> '
                   '/Encoding << /Differences [65 %s] >> /FirstChar 65 /LastChar 66 '
                   '/Widths [1000 1000] /Resources << /Font << /H %s >> >> >>'
                   % (char_procs, ' '.join('/' + n for n in names), helvetica))
    pdf.page('0 0 1 rg BT /G 40 Tf 72 700 Td (ABCDEFGH) Tj 0 -100 Td (GGAA) Tj ET '
             '0 g 72 72 100 50 re f', '<< /Font << /G %s >> >>' % font)
    pdf.write(path)


# Type 1, CFF and OpenType faces.

def type1_stream(data, cut=None, damage=False):
    start, end = type1_parts(data)
    if damage:
        # The encrypted part's second half scrambled: its charstrings decrypt to noise.
        middle = (start + end) // 2
        data = data[:middle] + bytes((b * 7 + 13) & 0xFF for b in data[middle:end]) + data[end:]
    lengths = (start, end - start, len(data) - end)
    if cut is not None:
        data = data[:start + cut]
    return lengths, data


def type1_faces(path):
    """An embedded Type 1 face cut short in its encrypted part, one whose charstrings are
    scrambled, and one whose lengths claim more than the stream holds."""
    t1 = open(NIMBUS_T1, 'rb').read()

    def fonts(pdf):
        out = {}
        for key, (lengths, data) in (('C', type1_stream(t1, cut=3000)),
                                     ('S', type1_stream(t1, damage=True)),
                                     ('L', type1_stream(t1))):
            if key == 'L':
                lengths = (lengths[0] * 50, lengths[1] * 50, lengths[2])
            stream = pdf.add('<< /Length1 %d /Length2 %d /Length3 %d >>' % lengths, data)
            out[key] = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Damaged%s '
                               '/Encoding /WinAnsiEncoding /FontDescriptor %s >>'
                               % (key, descriptor(pdf, 'Damaged' + key, 'FontFile', stream, 34)))
        return out
    text_page(path, fonts, shows('C', 30, [SAMPLE]) + shows('S', 30, [SAMPLE], top=600) +
              shows('L', 30, [SAMPLE], top=480) + '0 g 72 72 100 50 re f')


def name_keyed_cff(glyphs, subrs, gsubrs):
    """A small name-keyed CFF face: charstrings `glyphs` (glyph 0 first), local `subrs` and
    global `gsubrs`, the standard charset (glyph n is the n-th standard name)."""
    from handmade import cff_index, cff_dict_int
    header = b'\x01\x00\x04\x04'
    name_index = cff_index([b'Subrs'])
    string_index = cff_index([])
    global_subrs = cff_index(gsubrs)
    char_strings = cff_index(glyphs)
    local = cff_index(subrs)

    def private(subrs_at):
        return (cff_dict_int(0) + b'\x14' + cff_dict_int(0) + b'\x15'
                + cff_dict_int(subrs_at) + b'\x13')
    private_size = len(private(0))

    def top(char_strings_at, private_at):
        return (cff_dict_int(char_strings_at) + b'\x11'
                + cff_dict_int(private_size) + cff_dict_int(private_at) + b'\x12')
    top_size = len(cff_index([top(0, 0)]))
    char_strings_at = len(header) + len(name_index) + top_size + len(string_index) + len(global_subrs)
    private_at = char_strings_at + len(char_strings)
    return (header + name_index + cff_index([top(char_strings_at, private_at)]) + string_index
            + global_subrs + char_strings + private(private_size) + local)


def cff_subrs(path):
    """A CFF face whose glyphs call subroutines: one that returns (a square), one that calls
    itself, global ones that call each other, a chain 30 deep, and glyphs that overflow the
    argument stack or end without endchar; as a simple font and as a composite font."""
    from handmade import cff_number
    bias = 107
    square = (cff_number(100) + cff_number(100) + b'\x15' + cff_number(600) + b'\x06'
              + cff_number(600) + b'\x07' + cff_number(-600) + b'\x06')

    def call(n):
        return cff_number(n - bias) + b'\x0a'

    def gcall(n):
        return cff_number(n - bias) + b'\x1d'
    subrs = [square + b'\x0b', call(1) + b'\x0b', gcall(1) + b'\x0b']
    subrs += [call(k + 1) + b'\x0b' for k in range(3, 33)] + [square + b'\x0b']
    gsubrs = [gcall(1) + b'\x0b', call(2) + b'\x0b']
    width = cff_number(800)
    glyphs = [width + b'\x0e',
              width + call(0) + b'\x0e',                        # space: a square
              width + call(1) + b'\x0e',                        # exclam: itself for ever
              width + gcall(0) + b'\x0e',                       # quotedbl: globals in turn
              width + call(3) + b'\x0e',                        # numbersign: 30 deep
              width + cff_number(1) * 60 + b'\x15\x0e',          # dollar: 60 arguments
              width + square,                                   # percent: no endchar
              width + call(0) + b'\x0e']                        # ampersand: a square
    cff = name_keyed_cff(glyphs, subrs, gsubrs)

    def fonts(pdf):
        simple = pdf.add('<< /Subtype /Type1C >>', cff)
        composite = pdf.add('<< /Subtype /CIDFontType0C >>', cff)
        cid = pdf.add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Subrs /CIDSystemInfo '
                      '<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> '
                      '/FontDescriptor %s /DW 800 >>'
                      % descriptor(pdf, 'Subrs', 'FontFile3', composite, 4))
        return {'S': pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Subrs /FirstChar 32 '
                             '/LastChar 38 /Widths [%s] /FontDescriptor %s >>'
                             % (' '.join(['800'] * 7),
                                descriptor(pdf, 'Subrs', 'FontFile3', simple, 4))),
                'C': pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /Subrs /Encoding '
                             '/Identity-H /DescendantFonts [%s] >>' % cid)}
    text_page(path, fonts, 'BT /S 40 Tf 72 700 Td ( !"#$%&) Tj /C 40 Tf 0 -100 Td '
              '<0001000200030004000500060007> Tj ET 0 g 72 72 100 50 re f')


def opentype_faces(path):
    """Faces in the wrong font file: an OpenType (CFF) file and a TrueType file as OpenType,
    an OpenType file as TrueType, a TrueType file as Type 1, and a CFF table as TrueType."""
    otf = open(NIMBUS_OTF, 'rb').read()
    ttf = dejavu()
    from handmade import sfnt_table
    cff = sfnt_table(NIMBUS_OTF, b'CFF ')
    cases = (('A', otf, 'FontFile3', '/Subtype /OpenType'), ('B', ttf, 'FontFile3', '/Subtype /OpenType'),
             ('C', otf, 'FontFile2', ''), ('D', ttf, 'FontFile', ''), ('E', cff, 'FontFile2', ''))

    def fonts(pdf):
        out = {}
        for key, data, kind, extra in cases:
            stream = pdf.add('<< %s >>' % extra, data)
            subtype = 'TrueType' if kind == 'FontFile2' else 'Type1'
            out[key] = pdf.add('<< /Type /Font /Subtype /%s /BaseFont /Odd%s /FirstChar 32 '
                               '/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding '
                               '/FontDescriptor %s >>' % (subtype, key, ' '.join(['600'] * 95),
                                                          descriptor(pdf, 'Odd' + key, kind, stream)))
        return out
    text_page(path, fonts, ''.join(shows(key, 24, [SAMPLE], top=700 - 90 * i)
                                   for i, (key, _, _, _) in enumerate(cases)))


# Composite fonts.

def cid_maps(path):
    """Composite fonts over a TrueType face: no CIDToGIDMap (a CID is its glyph), a map of an
    odd length cut short, one sending CIDs to glyph 65535 and past the face's glyphs; strings
    of an odd byte count; CIDs past 60,000."""
    face = dejavu()
    short_map = b''.join(struct.pack('>H', g) for g in range(40)) + b'\x00'
    far_map = b''.join(struct.pack('>H', g) for g in [0xFFFF, 60000, 36, 40000] * 20)

    def fonts(pdf):
        return {'N': cid_truetype(pdf, face, 'NoMap'),
                'S': cid_truetype(pdf, face, 'ShortMap', '/CIDToGIDMap %s' %
                                  pdf.add('<< >>', short_map)),
                'F': cid_truetype(pdf, face, 'FarMap', '/CIDToGIDMap %s' %
                                  pdf.add('<< >>', far_map)),
                'X': cid_truetype(pdf, face, 'NameMap', '/CIDToGIDMap /Nonsense')}
    gids = ''.join('%04x' % g for g in range(36, 60))
    text_page(path, fonts, 'BT /N 20 Tf 72 700 Td <%s> Tj 0 -40 Td <%s0> Tj 0 -40 Td <ffffea60fffe> Tj '
              '/S 20 Tf 0 -60 Td <%s> Tj /F 20 Tf 0 -60 Td <00000001000200030004> Tj '
              '/X 20 Tf 0 -60 Td <%s> Tj ET 0 g 72 72 100 50 re f' % (gids, gids, gids, gids))


def glyphs_past_the_face(path):
    """Glyph numbers past a TrueType face's glyphs (60,000 and 65,535 of DejaVu's 6,000-odd),
    as codes of a composite font and through its CIDToGIDMap, between glyphs it has: MuPDF
    draws nothing for them."""
    face = dejavu()
    far_map = b''.join(struct.pack('>H', g) for g in (36, 60000, 37, 0xFFFF))

    def fonts(pdf):
        return {'N': cid_truetype(pdf, face, 'PastTheFace'),
                'F': cid_truetype(pdf, face, 'PastTheMap', '/CIDToGIDMap %s' %
                                  pdf.add('<< >>', far_map))}
    text_page(path, fonts, 'BT /N 150 Tf 72 600 Td <0024ea600025ffff> Tj '
              '/F 150 Tf 0 -250 Td <0000000100020003> Tj ET')


def cid_widths(path):
    """Composite fonts whose widths are odd: a W array of an odd count, a range over every CID,
    negative and 1e9 widths, a CID range backwards, nested nonsense; a DW that is negative."""
    face = dejavu()
    ws = ('[36 [500 600] 40]', '[0 65535 500]', '[36 40 -800 41 [1e9 600]]',
          '[60 36 700]', '[36 [[1] /x (s)] true 5 null]')

    def fonts(pdf):
        out = {'W%d' % i: cid_truetype(pdf, face, 'Widths%d' % i, plain('/W ' + w))
               for i, w in enumerate(ws)}
        out['D'] = cid_truetype(pdf, face, 'NegativeDefault', '/DW -2000')
        return out
    gids = ''.join('%04x' % g for g in range(36, 46))
    text_page(path, fonts, 'BT ' + ''.join('/%s 20 Tf 1 0 0 1 72 %d Tm <%s> Tj ' % (k, 700 - 70 * i, gids)
                                          for i, k in enumerate(['W0', 'W1', 'W2', 'W3', 'W4', 'D']))
              + 'ET 0 g 400 72 100 50 re f')


def cid_vertical(path):
    """Vertical writing (Identity-V) in a TrueType and a CFF composite font, with odd vertical
    metrics (W2, a DW2 of 1e6)."""
    face = dejavu()

    def fonts(pdf):
        from handmade import cid_cff_font
        cff = cid_cff_font(pdf, NIMBUS_OTF)
        body, _ = pdf.objects[int(cff.split()[0])]
        pdf.objects[int(cff.split()[0])] = (body.replace('/Identity-H', '/Identity-V'), None)
        return {'V': cid_truetype(pdf, face, 'Vertical', '/W2 [36 [-1000 300 880 37 -500 0 0]]',
                                  '/Identity-V'),
                'D': cid_truetype(pdf, face, 'VerticalDW', plain('/DW2 [1e6 -1e6]'), '/Identity-V'),
                'C': cff}
    gids = ''.join('%04x' % g for g in range(36, 46))
    text_page(path, fonts, 'BT /V 24 Tf 100 720 Td <%s> Tj /C 24 Tf 200 720 Td <%s> Tj '
              '/D 24 Tf 200 0 Td <%s> Tj ET 0 g 400 72 100 50 re f' % (gids, gids, gids))


def cid_cmaps(path):
    """Composite fonts with embedded CMaps: one that uses itself, one of four-byte codes whose
    ranges cover everything, one naming a CMap that does not exist, one that is no CMap."""
    face = dejavu()
    loop_cmap = ('/CIDInit /ProcSet findresource begin 12 dict begin begincmap '
                 '/CMapName /Loop def /Loop usecmap 1 begincodespacerange <00> <ff> endcodespacerange '
                 '1 begincidrange <20> <7e> 3 endcidrange endcmap CMapName currentdict /CMap '
                 'defineresource pop end end')
    wide_cmap = ('/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Wide def '
                 '1 begincodespacerange <00000000> <ffffffff> endcodespacerange '
                 '2 begincidrange <00000000> <ffffffff> 36 <00000041> <0000005a> 4000000000 '
                 'endcidrange endcmap CMapName currentdict /CMap defineresource pop end end')

    def fonts(pdf):
        loop = pdf.add('<< /Type /CMap /CMapName /Loop /UseCMap %d 0 R >>' % pdf.next,
                       loop_cmap.encode())
        wide = pdf.add('<< /Type /CMap /CMapName /Wide >>', wide_cmap.encode())
        junk = pdf.add('<< /Type /CMap >>', b'\x00\x01garbage ( unbalanced')
        return {'L': cid_truetype(pdf, face, 'Loop', encoding=loop),
                'W': cid_truetype(pdf, face, 'Wide', encoding=wide),
                'U': cid_truetype(pdf, face, 'Unknown', encoding='/Nonexistent-H'),
                'J': cid_truetype(pdf, face, 'Junk', encoding=junk)}
    text_page(path, fonts, 'BT /L 24 Tf 72 700 Td (%s) Tj /W 24 Tf 0 -60 Td <000000410000004200000043> Tj '
              '/U 24 Tf 0 -60 Td <00240025> Tj /J 24 Tf 0 -60 Td <00240025> Tj ET '
              '0 g 72 72 100 50 re f' % SAMPLE)


# TrueType faces of odd tables.

def cmap_table(subtables):
    """A cmap of (platform, encoding, format-4 subtable) entries."""
    out = struct.pack('>HH', 0, len(subtables))
    offset = 4 + 8 * len(subtables)
    body = b''
    for platform, encoding, table in subtables:
        out += struct.pack('>HHI', platform, encoding, offset + len(body))
        body += table
    return out + body


def format4(first, glyph, count):
    """A format-4 subtable mapping `count` codes from `first` to glyphs from `glyph`."""
    segments = [(first, first + count - 1, (glyph - first) & 0xFFFF), (0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    body = (b''.join(struct.pack('>H', s[1]) for s in segments) + b'\0\0'
            + b''.join(struct.pack('>H', s[0]) for s in segments)
            + b''.join(struct.pack('>H', s[2]) for s in segments) + b'\0\0' * n)
    return struct.pack('>HHHHHHH', 4, 14 + len(body), 0, 2 * n, 2, 0, 0) + body


def tt_cmaps(path):
    """TrueType faces whose cmap is only a symbol one (3,0 at 0xF020), none at all, and one
    whose subtable's offset lies past the table."""
    tables = sfnt_tables(dejavu())
    symbol = {**tables, b'cmap': cmap_table([(3, 0, format4(0xF020, 3, 95))])}
    none = {k: v for k, v in tables.items() if k != b'cmap'}
    broken = {**tables, b'cmap': struct.pack('>HHHHI', 0, 1, 3, 1, 0x7FFFFFF0)}

    def fonts(pdf):
        return {'S': simple_truetype(pdf, sfnt(symbol), 'Symbolic', '', 4),
                'N': simple_truetype(pdf, sfnt(none), 'NoCmap'),
                'B': simple_truetype(pdf, sfnt(broken), 'BrokenCmap')}
    text_page(path, fonts, shows('S', 24, [SAMPLE]) + shows('N', 24, [SAMPLE], top=620) +
              shows('B', 24, [SAMPLE], top=520) + '0 g 72 72 100 50 re f')


def glyph_table(face, replace, glyph_count=None):
    """DejaVu's glyf and loca (long offsets) with the glyphs `replace` {glyph: outline bytes},
    and the face's glyph count set to `glyph_count` (empty glyphs added)."""
    tables = sfnt_tables(face)
    long_offsets = struct.unpack('>h', tables[b'head'][50:52])[0] == 1
    count = struct.unpack('>H', tables[b'maxp'][4:6])[0]
    loca = tables[b'loca']
    if long_offsets:
        offsets = struct.unpack('>%dI' % (count + 1), loca[:4 * (count + 1)])
    else:
        offsets = [2 * o for o in struct.unpack('>%dH' % (count + 1), loca[:2 * (count + 1)])]
    glyf = tables[b'glyf']
    glyphs = [glyf[offsets[i]:offsets[i + 1]] for i in range(count)]
    total = glyph_count or count
    glyphs += [b''] * (total - count)
    for gid, data in sorted(replace.items()):
        glyphs += [b''] * (gid + 1 - len(glyphs))  # a face cut short (small_face) grows
        glyphs[gid] = data
    total = len(glyphs)
    out, new_loca = b'', []
    for data in glyphs:
        new_loca.append(len(out))
        out += data + b'\0' * (-len(data) % 4)
    new_loca.append(len(out))
    tables[b'glyf'] = out
    tables[b'loca'] = struct.pack('>%dI' % len(new_loca), *new_loca)
    head = bytearray(tables[b'head'])
    head[50:52] = struct.pack('>h', 1)
    tables[b'head'] = bytes(head)
    maxp = bytearray(tables[b'maxp'])
    maxp[4:6] = struct.pack('>H', total)
    tables[b'maxp'] = bytes(maxp)
    return tables


def composite(components, flags_more=0x0020):
    """A composite glyph of `components` (glyph numbers), each at an offset of 0."""
    out = struct.pack('>hhhhh', -1, 0, 0, 1000, 1000)
    for i, gid in enumerate(components):
        more = flags_more if i + 1 < len(components) else 0
        out += struct.pack('>HHbb', 0x0002 | more, gid, 0, 0)
    return out


def tt_composites(path):
    """Composite glyphs that contain themselves (A), that contain each other (B, C), nested 40
    deep (D), that name a glyph past the face's (E); a glyph of no contours (F), one of a
    contour count but no points (G), one whose contours' ends run backwards (H)."""
    a, b, c, d, e, f, g, h = range(36, 44)
    chain = {5000 + k: composite([5001 + k]) for k in range(40)}
    replace = {a: composite([a]), b: composite([c]), c: composite([b]), d: composite([5000]),
               e: composite([60000, 39]),
               f: struct.pack('>hhhhh', 0, 0, 0, 0, 0),
               g: struct.pack('>hhhhh', 5, 0, 0, 1000, 1000) + b'\0\x04',
               h: struct.pack('>hhhhhHHH', 2, 0, 0, 1000, 1000, 5, 2, 0) + b'\0' + b'\x01' * 6}
    replace.update(chain)
    replace[5040] = (struct.pack('>hhhhhHH', 1, 0, 0, 500, 500, 2, 0) + bytes([0x37, 0x33, 0x27])
                     + bytes([100, 200, 100]) + bytes([100, 200]))  # a triangle
    tables = glyph_table(dejavu(), replace)

    def fonts(pdf):
        return {'C': cid_truetype(pdf, sfnt(tables), 'Composites'),
                'T': simple_truetype(pdf, sfnt(tables), 'CompositesSimple')}
    gids = ''.join('%04x' % k for k in list(range(36, 44)) + [50, 51, 52])
    text_page(path, fonts, 'BT /C 30 Tf 72 700 Td <%s> Tj /C 12 Tf 0 -60 Td <%s> Tj '
              '/T 30 Tf 0 -80 Td (ABCDEFGHIJ) Tj ET 0 g 72 72 100 50 re f' % (gids, gids))


def tt_many_glyphs(path):
    """A face of 65,535 glyphs (the most a face has), the last ones empty, shown by glyph
    number at its end."""
    tables = glyph_table(dejavu(), {}, 65535)

    def fonts(pdf):
        return {'C': cid_truetype(pdf, sfnt(tables), 'Many')}
    text_page(path, fonts, 'BT /C 30 Tf 72 700 Td <00240025fffefffdfffffffe00260027> Tj ET '
              '0 g 72 72 100 50 re f')


def units_face(units):
    tables = sfnt_tables(dejavu())
    head = bytearray(tables[b'head'])
    head[18:20] = struct.pack('>H', units)
    tables[b'head'] = bytes(head)
    return sfnt(tables)


def tt_units(path):
    """TrueType faces of 16, 16,384 and 65,535 font units to the em (DejaVu's outlines are in
    2,048): glyphs 128 times too large, 8 times too small, and a value out of range."""
    def fonts(pdf):
        return {'A': simple_truetype(pdf, units_face(16), 'Units16'),
                'B': simple_truetype(pdf, units_face(16384), 'Units16384'),
                'C': simple_truetype(pdf, units_face(65535), 'Units65535'),
                'D': simple_truetype(pdf, units_face(0), 'Units0')}
    text_page(path, fonts, shows('A', 1, ['ab'], top=600) + shows('B', 40, [SAMPLE], top=700) +
              shows('C', 40, [SAMPLE], top=400) + shows('D', 40, [SAMPLE], top=300) +
              '0 g 400 72 100 50 re f')


def tt_missing_tables(path):
    """TrueType faces missing, each, the tables hmtx, hhea, maxp, head, post, name and OS/2;
    and one whose hmtx is cut to one entry."""
    tables = sfnt_tables(dejavu())
    missing = (b'hmtx', b'hhea', b'maxp', b'head', b'post', b'name', b'OS/2')
    short = {**tables, b'hmtx': tables[b'hmtx'][:4]}

    def fonts(pdf):
        out = {'M%d' % i: simple_truetype(pdf, sfnt({k: v for k, v in tables.items() if k != tag}),
                                          'No' + tag.decode().strip().replace('/', ''))
               for i, tag in enumerate(missing)}
        out['S'] = simple_truetype(pdf, sfnt(short), 'ShortHmtx')
        return out
    text_page(path, fonts, ''.join(shows('M%d' % i, 20, [SAMPLE], top=740 - 70 * i)
                                   for i in range(len(missing))) +
              shows('S', 20, [SAMPLE], top=740 - 70 * len(missing)) + '0 g 400 72 100 50 re f')


def same_named_faces(path):
    """Three embedded faces of one family name: DejaVu Sans, the same with the glyphs of H and O
    swapped (a subset of other glyphs under the same name), and that one without a cmap (which
    the printer cannot download as outlines). Each prints its own glyphs: HOH, OHO, OHO."""
    face = dejavu()
    tables = glyph_table(face, {})
    loca = struct.unpack('>%dI' % (len(tables[b'loca']) // 4), tables[b'loca'])
    h, o = (tables[b'glyf'][loca[g]:loca[g + 1]] for g in (43, 50))
    swapped = glyph_table(face, {43: o, 50: h})
    metrics = bytearray(swapped[b'hmtx'])  # their advances and side bearings swapped too
    metrics[172:176], metrics[200:204] = metrics[200:204], metrics[172:176]
    swapped[b'hmtx'] = bytes(metrics)
    no_cmap = {k: v for k, v in swapped.items() if k != b'cmap'}

    def fonts(pdf):
        return {'A': simple_truetype(pdf, face, 'SubsetA'),
                'B': simple_truetype(pdf, sfnt(swapped), 'SubsetB'),
                'C': simple_truetype(pdf, sfnt(no_cmap), 'SubsetC')}
    text_page(path, fonts, shows('A', 150, ['HOH'], top=620) + shows('B', 150, ['HOH'], top=420) +
              shows('C', 150, ['HOH'], top=220))


def damaged(tables, tag, at, value, fmt='>H'):
    """`tables` with the field at `at` of table `tag` set to `value`."""
    table = bytearray(tables[tag])
    table[at:at + struct.calcsize(fmt)] = struct.pack(fmt, value)
    return {**tables, tag: bytes(table)}


def tt_damaged_tables(path):
    """TrueType faces each damaged in one table the printer's download reads: no horizontal
    metrics (hhea's count 0) and more than the glyphs, a loca format of 5, loca offsets that run
    backwards and past glyf, an OS/2 of 10 bytes, a glyph count of 1, a name table whose records
    point past it, garbage for fpgm, prep and cvt, and a table directory naming a table past the
    file's end."""
    tables = glyph_table(dejavu(), {})
    loca = bytearray(tables[b'loca'])
    loca[4 * 40:4 * 60] = loca[4 * 40:4 * 60][::-1]  # entries 40 to 59 scrambled
    garbage = bytes((k * 37 + 11) & 0xFF for k in range(3001))
    faces = [damaged(tables, b'hhea', 34, 0), damaged(tables, b'hhea', 34, 65535),
             damaged(tables, b'head', 50, 5, '>h'), {**tables, b'loca': bytes(loca)},
             {**tables, b'glyf': tables[b'glyf'][:len(tables[b'glyf']) // 100]},
             {**tables, b'OS/2': tables[b'OS/2'][:10]}, damaged(tables, b'maxp', 4, 1),
             damaged(tables, b'name', 4, 0xFFF0),
             {**tables, b'fpgm': garbage, b'prep': garbage, b'cvt ': garbage}]
    files = [sfnt(t) for t in faces]
    past = bytearray(sfnt(tables))
    count = struct.unpack('>H', past[4:6])[0]
    for i in range(count):  # the glyf entry's offset moved past the end
        if past[12 + 16 * i:16 + 16 * i] == b'glyf':
            past[20 + 16 * i:24 + 16 * i] = struct.pack('>I', len(past) + 1000)
    files.append(bytes(past))

    def fonts(pdf):
        return {'F%d' % i: simple_truetype(pdf, face, 'Damaged%d' % i)
                for i, face in enumerate(files)}
    text_page(path, fonts, ''.join(shows('F%d' % i, 24, ['Hamburgefonstiv 0123 ' + str(i)],
                                         top=740 - 64 * i) for i in range(len(files))))


def bad_font_streams(path):
    """TrueType font files that cannot be read whole: a deflated one cut and followed by
    garbage, an empty one, and one cut in half."""
    face = dejavu()
    packed = zlib.compress(face)

    def fonts(pdf):
        out = {}
        for key, body, data in (('A', '<< /Filter /FlateDecode >>', packed[:5000] + b'garbage'),
                                ('B', '<< >>', b''),
                                ('C', '<< /Filter /FlateDecode >>', packed[:len(packed) // 2])):
            stream = pdf.add(body, data)
            out[key] = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /Bad%s /FirstChar 32 '
                               '/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding '
                               '/FontDescriptor %s >>' % (key, ' '.join(['600'] * 95),
                                                          descriptor(pdf, 'Bad' + key,
                                                                     'FontFile2', stream)))
        return out
    text_page(path, fonts, shows('A', 24, [SAMPLE], top=700) + shows('B', 24, [SAMPLE], top=600) +
              shows('C', 24, [SAMPLE], top=500))


# Text state and operators.

def faces_for_state(pdf):
    return {'H': base_font(pdf, extra='/Encoding /WinAnsiEncoding'),
            'T': simple_truetype(pdf, dejavu(), 'DejaVuSans')}


def font_sizes(path):
    """Text in a base face and an embedded TrueType one at sizes 0, -24 (turned half round),
    1e6 (its glyphs far past the page), 1e-6, 1e-3 and 250."""
    sizes = ('0', '-24', '1e6', '1e-6', '1e-3', '250')
    content = ''
    for i, size in enumerate(sizes):
        for j, font in enumerate('HT'):
            content += 'BT /%s %s Tf %d %d Td (W%s) Tj ET ' % (font, size, 100 + 250 * j,
                                                               700 - 110 * i, size[:2])
    text_page(path, faces_for_state, content + '0 g 400 72 100 50 re f')


def text_spacing(path):
    """Horizontal scales of 0, -100 and 1e6, character spacing of 1e6 and -1e6, word spacing of
    1e6, leading of 1e9 before T*, a rise of -1e6, and TJ offsets of 1e9 and of no number."""
    lines = ('0 Tz', '-100 Tz', '1e6 Tz', '1e6 Tc', '-1e6 Tc', '1e6 Tw', '1e9 TL T*', '-1e6 Ts',
             '[(a) 1e9 (b) -1e9 (c) /x (d) (e)] TJ')
    content = ''
    for i, op in enumerate(lines):
        for j, font in enumerate('HT'):
            # The text state outlives BT and ET: each line's own is saved and restored.
            content += ('q BT /%s 18 Tf %d %d Td %s (word word) Tj ET Q '
                        % (font, 72 + 270 * j, 720 - 70 * i, op))
    text_page(path, faces_for_state, content + '0 g 400 72 100 50 re f')


def render_modes(path):
    """Text in each render mode 0 to 7 in three kinds of face (base, TrueType, Type 3); those
    that clip (4 to 7) followed by a fill of the clip, and clip text that is never drawn."""
    def fonts(pdf):
        out = faces_for_state(pdf)
        out['G'] = type3_font(pdf, {'A': '1000 0 0 0 1000 1000 d1 100 100 800 800 re f',
                                    'B': '1000 0 0 0 1000 1000 d1 500 500 400 0 360 re f'})
        return out
    content = '0 0 1 rg 1 0 0 RG 1 w '
    for mode in range(8):
        y = 730 - 88 * mode
        for j, (font, words) in enumerate((('H', 'Hxg'), ('T', 'Hxg'), ('G', 'ABAB'))):
            x = 72 + 170 * j
            content += 'q BT %d Tr /%s 40 Tf %d %d Td (%s) Tj ET ' % (mode, font, x, y, words)
            if mode >= 4:
                content += '0 1 0 rg %d %d 150 40 re f ' % (x, y - 5)
            content += 'Q '
    content += 'BT 7 Tr ET 0 g 500 72 50 50 re f'
    text_page(path, fonts, content)


def text_matrices(path):
    """Text under a singular text matrix, mirrored, upside down, skewed, turned 30 degrees, at
    1e9 along its baseline, and with a matrix whose scale is 1e-9 and size 1e9; in a base face
    and in TrueType."""
    matrices = ('0 0 0 0 72 700', '-1 0 0 1 300 640', '1 0 0 -1 72 600', '1 0 0.8 1 72 520',
                '0.866 0.5 -0.5 0.866 100 400', '1 0 0 1 1e9 300', '0 1 1 0 72 200')
    content = ''
    for i, m in enumerate(matrices):
        for j, font in enumerate('HT'):
            content += 'BT /%s 24 Tf %s Tm %d 0 Td (Mirror %d) Tj ET ' % (font, m, 260 * j, i)
    content += 'BT /T 1e9 Tf 1e-9 0 0 1e-9 300 100 Tm (tiny-huge) Tj ET '
    text_page(path, faces_for_state, content + '0 g 400 72 100 50 re f')


def named_faces(path):
    """Faces that are not embedded: the fourteen base faces, then names the reader does not
    know (with a descriptor that says fixed, serif, symbolic or script), a Type 1 font without
    /BaseFont, and a descriptor whose font file is missing."""
    names = ('Times-Roman', 'Times-Bold', 'Times-Italic', 'Times-BoldItalic', 'Helvetica',
             'Helvetica-Bold', 'Helvetica-Oblique', 'Helvetica-BoldOblique', 'Courier',
             'Courier-Bold', 'Courier-Oblique', 'Courier-BoldOblique', 'Symbol', 'ZapfDingbats')
    unknown = (('Arial,Bold', 32), ('MS-Mincho', 4), ('Frobnicate-Fixed', 1),
               ('Serif-Unknown', 2), ('Script-Unknown', 8), ('', 32))

    def fonts(pdf):
        out = {'B%d' % i: base_font(pdf, n) for i, n in enumerate(names)}
        for i, (n, flags) in enumerate(unknown):
            out['U%d' % i] = pdf.add('<< /Type /Font /Subtype /Type1 %s /FontDescriptor %s >>'
                                     % ('/BaseFont /' + n if n else '', descriptor(pdf, n or 'X', flags=flags)))
        out['M'] = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /Missing /FontDescriptor '
                           '%s >>' % descriptor(pdf, 'Missing', 'FontFile2', '999 0 R'))
        return out
    content = ''.join(shows('B%d' % i, 14, ['%s: abc ABC 123' % n], top=760 - 28 * i)
                      for i, n in enumerate(names))
    content += ''.join(shows('U%d' % i, 14, ['%s: abc ABC 123' % n], top=340 - 28 * i)
                       for i, (n, _) in enumerate(unknown))
    content += shows('M', 14, ['Missing: abc'], top=340 - 28 * len(unknown))
    text_page(path, fonts, content)


def text_off_page(path):
    """Text far off the page each way, across each edge, and at 1e7 points out."""
    content = ''
    for font in 'HT':
        for x, y in ((-500, 400), (800, 400), (300, -300), (300, 1200), (-20, 300), (590, 300),
                     (300, -10), (300, 785), (1e7, 1e7), (-1e7, 400)):
            content += 'BT /%s 30 Tf %s %s Td (Edge) Tj ET ' % (font, x, y)
    text_page(path, faces_for_state, content + '0 g 400 72 100 50 re f')


def many_glyphs(path):
    """100,000 glyphs on a page: 250 lines of 400 glyphs of TrueType at 2 points."""
    line = ('abcdefghij' * 40)
    content = 'BT /T 1.2 Tf 1.6 TL 20 760 Td ' + ' T* '.join('(%s) Tj' % line for _ in range(250)) + ' ET'
    text_page(path, faces_for_state, content)


def long_string(path):
    """One string of 65,536 bytes in one show, in a base face and in TrueType, with word
    spacing: it runs far off the page."""
    words = ('lorem ipsum dolor ' * 4000)[:65536]
    text_page(path, faces_for_state, 'BT /H 10 Tf 1 Tw 72 700 Td (%s) Tj ET '
              'BT /T 10 Tf 72 600 Td (%s) Tj ET 0 g 72 72 100 50 re f' % (words, words))


def shared_faces(path):
    """The same TrueType and Type 3 faces on 40 pages (each sent to the printer once)."""
    def fonts(pdf):
        out = faces_for_state(pdf)
        out['G'] = type3_font(pdf, {'A': '1000 0 0 0 1000 1000 d1 100 100 800 800 re f'})
        return out
    text_page(path, fonts, shows('T', 24, ['Page PAGE, TrueType']) + shows('G', 24, ['AAA'], top=600),
              pages=40)


def broken_unicode(path):
    """Text whose ToUnicode is damaged (a range of every code, a stream of garbage) inside
    marked content with an ActualText, a BDC without EMC and an EMC without BDC."""
    huge = (b'/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange '
            b'<0000> <ffff> endcodespacerange 1 beginbfrange <0000> <ffff> <d800dc00> endbfrange '
            b'endcmap end end')

    def fonts(pdf):
        face = dejavu()
        cid = cid_truetype(pdf, face, 'HugeUnicode')
        number = int(cid.split()[0])
        body, _ = pdf.objects[number]
        pdf.objects[number] = (body[:-2] + '/ToUnicode %s >>' % pdf.add('<< >>', huge), None)
        return {'C': cid,
                'T': simple_truetype(pdf, face, 'GarbageUnicode',
                                     '/Encoding /WinAnsiEncoding /ToUnicode %s'
                                     % pdf.add('<< >>', b'\xff\xfe begincmap ( ' + b'\x00' * 40)),
                'U': pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode %s >>'
                             % pdf.add('<< >>', huge))}
    text_page(path, fonts, '/Span << /ActualText <feffd800> >> BDC BT /T 24 Tf 72 700 Td (%s) Tj ET EMC '
              '/Span << /ActualText 5 >> BDC BT /U 24 Tf 72 600 Td (%s) Tj ET '
              'EMC EMC BT /C 24 Tf 72 500 Td <00240025> Tj ET 0 g 72 72 100 50 re f' % (SAMPLE, SAMPLE))


def stroked_text(path):
    """Text stroked with a 1e6 pen, a dashed pen, a pen of 0, and a Type 3 glyph stroked."""
    def fonts(pdf):
        out = faces_for_state(pdf)
        out['G'] = type3_font(pdf, {'A': '1000 0 0 0 1000 1000 d1 100 100 800 800 re f'})
        return out
    text_page(path, fonts, '1 0 0 RG q 36 36 540 720 re W n BT 1 Tr 1e6 w /H 40 Tf 72 100 Td (Wide) Tj ET Q '
              'BT 1 Tr 2 w [4 2] 0 d /T 60 Tf 72 600 Td (Dashed) Tj ET '
              'BT 2 Tr 0 w [] 0 d /H 60 Tf 72 500 Td (Hairline) Tj ET '
              'BT 1 Tr 3 w /G 60 Tf 72 400 Td (AAA) Tj ET 0 g 400 72 100 50 re f')


def text_operators(path):
    """Text operators out of place: a show outside BT, BT nested, ET without BT, a Tf of a font
    that is not there and of an object that is no font, ' and " with wrong operands, and
    graphics state saved in a text object and restored after it."""
    def fonts(pdf):
        out = faces_for_state(pdf)
        out['N'] = pdf.add('<< /Type /XObject >>')
        return out
    text_page(path, fonts, '/H 24 Tf (outside) Tj BT BT /H 24 Tf 72 700 Td (nested) Tj ET ET ET '
              'BT /Z 24 Tf 72 650 Td (nofont) Tj /N 24 Tf (notfont) Tj ET '
              'BT /H 24 Tf 72 600 Td 1e9 2 (quote) " (tick) \' 3 \' ET '
              'BT /T 24 Tf 72 500 Td q 1 0 0 rg (saved) Tj ET Q '
              'BT /T 24 Tf 72 450 Td (after) Tj ET 0 g 400 72 100 50 re f')


def type0_odd(path):
    """Composite fonts whose descendant is missing, a simple font, an empty array, or a
    Type 3 font; and one with no encoding."""
    def fonts(pdf):
        helvetica = base_font(pdf)
        t3 = type3_font(pdf, {'A': '1000 0 0 0 1000 1000 d1 100 100 800 800 re f'})
        out = {}
        for key, kids in (('M', ''), ('S', helvetica), ('E', ''), ('G', t3)):
            out[key] = pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /Odd /Encoding /Identity-H '
                               '%s >>' % ('/DescendantFonts [%s]' % kids if key != 'M' else ''))
        out['N'] = pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /Odd /DescendantFonts [%s] >>'
                           % helvetica)
        return out
    text_page(path, fonts, 'BT ' + ''.join('/%s 24 Tf 1 0 0 1 72 %d Tm <00410042> Tj ' % (k, 700 - 60 * i)
                                          for i, k in enumerate('MSEGN')) +
              'ET 0 g 400 72 100 50 re f')


NAMES = {
    'long-dashes': long_dashes,
    'tiny-dashes': tiny_dashes,
    'dash-phases': dash_phases,
    'wide-strokes': wide_strokes,
    'cut-loca-face': cut_loca_face,
    'cut-loca-letters': cut_loca_letters,
    'short-glyf-face': short_glyf_face,
    'substituted-face': substituted_face,
    'looping-face': looping_face,
    'loca-length-short': loca_length_short,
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
    'image-depths': image_depths,
    'odd-indexed': odd_indexed,
    'odd-colour-spaces': odd_colour_spaces,
    'odd-masks': odd_masks,
    'damaged-codings': damaged_codings,
    'long-thin-images': long_thin_images,
    'inline-images': inline_images,
    'odd-shadings': odd_shadings,
    'odd-meshes': odd_meshes,
    'soft-masks-nested': soft_masks_nested,
    'blend-modes': blend_modes,
    'alpha-extremes': alpha_extremes,
    'odd-forms': odd_forms,
    'annotations': annotations,
    'print-intent': print_intent,
    'odd-boxes': odd_boxes,
    'odd-page-boxes': odd_page_boxes,
    'broken-xref': broken_xref,
    'object-stream-page': object_stream_page,
    'many-paths': many_paths,
    'split-contents': split_contents,
    'dotted-rules': dotted_rules,
    'type3-recursive': type3_recursive,
    'type3-matrices': type3_matrices,
    'type3-images': type3_images,
    'type3-procs': type3_procs,
    'type1-faces': type1_faces,
    'cff-subrs': cff_subrs,
    'opentype-faces': opentype_faces,
    'cid-maps': cid_maps,
    'glyphs-past-the-face': glyphs_past_the_face,
    'cid-widths': cid_widths,
    'cid-vertical': cid_vertical,
    'cid-cmaps': cid_cmaps,
    'tt-cmaps': tt_cmaps,
    'tt-composites': tt_composites,
    'tt-many-glyphs': tt_many_glyphs,
    'tt-units': tt_units,
    'tt-missing-tables': tt_missing_tables,
    'same-named-faces': same_named_faces,
    'tt-damaged-tables': tt_damaged_tables,
    'bad-font-streams': bad_font_streams,
    'font-sizes': font_sizes,
    'text-spacing': text_spacing,
    'render-modes': render_modes,
    'text-matrices': text_matrices,
    'named-faces': named_faces,
    'text-off-page': text_off_page,
    'many-glyphs': many_glyphs,
    'long-string': long_string,
    'shared-faces': shared_faces,
    'broken-unicode': broken_unicode,
    'stroked-text': stroked_text,
    'text-operators': text_operators,
    'type0-odd': type0_odd,
}


def main():
    global SMALL_FACE
    if sys.argv[1] == '--seeds':
        SMALL_FACE = True
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        for name in list(NAMES)[list(NAMES).index('type3-recursive'):]:
            path = os.path.join(out, name + '.pdf')
            NAMES[name](path)
            if os.path.getsize(path) > 64 * 1024:
                os.remove(path)
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, write in NAMES.items():
        write(os.path.join(out, name + '.pdf'))


if __name__ == '__main__':
    main()
