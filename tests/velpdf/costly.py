"""Inputs whose cost has no bound unless the reader bounds it: a page tree that claims far more
pages than it holds, and a TrueType face whose composite glyphs nest deep, each using the next
twice (a loader that draws every use draws 2 ** depth simple glyphs for one letter).

    costly.py DIR    writes DIR/claimed-pages.pdf, DIR/deep-composites.ttf and
                     DIR/deep-composites.pdf
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handmade import Pdf  # noqa: E402


def claimed_pages(path, claimed=2000000000):
    """One Letter page in a page tree whose count says `claimed`."""
    body = (b'%PDF-1.4\n'
            b'1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n'
            b'2 0 obj << /Type /Pages /Kids [3 0 R] /Count ' + str(claimed).encode() + b' >> endobj\n'
            b'3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >> endobj\n')
    content = b'0 0 1 rg 72 600 200 100 re f'
    body += b'4 0 obj << /Length %d >> stream\n%s\nendstream endobj\n' % (len(content), content)
    offsets = []
    at = 0
    for number in range(1, 5):
        at = body.index(b'%d 0 obj' % number, at)
        offsets.append(at)
    xref = len(body)
    body += b'xref\n0 5\n0000000000 65535 f \n' + b''.join(b'%010d 00000 n \n' % o for o in offsets)
    body += b'trailer << /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % xref
    with open(path, 'wb') as f:
        f.write(body)


def sfnt(tables):
    """A TrueType file of the tables {tag: bytes}."""
    tags = sorted(tables)
    header = struct.pack('>IHHHH', 0x00010000, len(tags), 0, 0, 0)
    offset = 12 + 16 * len(tags)
    directory = b''
    data = b''
    for tag in tags:
        table = tables[tag]
        directory += struct.pack('>4sIII', tag, 0, offset + len(data), len(table))
        data += table + b'\0' * (-len(table) % 4)
    return header + directory + data


def deep_composites(depth=45, leaf_square=False):
    """Glyph 1 empty (a square with `leaf_square`); glyph k (2 .. depth + 1) the glyph k - 1
    twice; 'A' maps to the last. Empty leaves add no points: a loader meets no size limit on the
    way."""
    square = struct.pack('>hhhhhHH', 1, 100, 0, 500, 400, 3, 0) + bytes([1, 1, 1, 1]) + \
        struct.pack('>hhhh', 100, 400, 0, -400) + struct.pack('>hhhh', 0, 0, 400, 0)
    glyphs = [b'', square if leaf_square else b'']
    for k in range(2, depth + 2):
        glyphs.append(struct.pack('>hhhhh', -1, 100, 0, 500, 400) +
                      struct.pack('>HHhh', 0x0023, k - 1, 0, 0) +
                      struct.pack('>HHhh', 0x0003, k - 1, 10, 0))
    glyf = b''
    loca = []
    for glyph in glyphs:
        loca.append(len(glyf))
        glyf += glyph + b'\0' * (-len(glyph) % 4)
    loca.append(len(glyf))
    count = len(glyphs)
    top = count - 1
    head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       0, -200, 1000, 800, 0, 8, 2, 1, 0)
    hhea = struct.pack('>IhhhHhhhhhhhhhhhH', 0x00010000, 800, -200, 0, 600, 0, 0, 500, 1, 0, 0, 0,
                       0, 0, 0, 0, count)
    maxp = struct.pack('>IHHHHHHHHHHHHHH', 0x00010000, count, 4, 1, 4, 1, 2, 0, 0, 0, 0, 0, 0, 2,
                       depth)
    hmtx = b''.join(struct.pack('>Hh', 600, 0) for _ in glyphs)
    # cmap format 4: 'A' alone, then the closing segment.
    segments = [(0x41, 0x41, (top - 0x41) & 0xFFFF), (0xFFFF, 0xFFFF, 1)]
    seg2 = len(segments) * 2
    subtable = struct.pack('>HHHHHHH', 4, 16 + 8 * len(segments), 0, seg2, 4, 1, 0)
    subtable += b''.join(struct.pack('>H', s[1]) for s in segments) + b'\0\0'
    subtable += b''.join(struct.pack('>H', s[0]) for s in segments)
    subtable += b''.join(struct.pack('>H', s[2]) for s in segments)
    subtable += b''.join(struct.pack('>H', 0) for _ in segments)
    cmap = struct.pack('>HHHHI', 0, 1, 3, 1, 12) + subtable
    family = 'Deep'.encode('utf-16-be')
    name = struct.pack('>HHH', 0, 2, 6 + 24) + \
        struct.pack('>HHHHHH', 3, 1, 0x409, 1, len(family), 0) + \
        struct.pack('>HHHHHH', 3, 1, 0x409, 4, len(family), 0) + family
    post = struct.pack('>IIhhIIIII', 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    return sfnt({b'head': head, b'hhea': hhea, b'maxp': maxp, b'hmtx': hmtx, b'loca':
                 b''.join(struct.pack('>I', o) for o in loca), b'glyf': glyf, b'cmap': cmap,
                 b'name': name, b'post': post})


def deep_composites_pdf(path, face):
    pdf = Pdf(compress=False)
    stream = pdf.add('<< /Length1 %d >>' % len(face), face)
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /Deep /Flags 32 /FontBBox [0 -200 1000 800] '
                         '/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 '
                         '/FontFile2 %s >>' % stream)
    font = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /Deep /FirstChar 65 /LastChar 65 '
                   '/Widths [600] /Encoding /WinAnsiEncoding /FontDescriptor %s >>' % descriptor)
    pdf.page('BT /F 36 Tf 72 600 Td (AAA) Tj ET 0 0 1 rg 72 400 200 100 re f',
             '<< /Font << /F %s >> >>' % font)
    pdf.write(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    claimed_pages(os.path.join(out, 'claimed-pages.pdf'))
    face = deep_composites()
    with open(os.path.join(out, 'deep-composites.ttf'), 'wb') as f:
        f.write(face)
    deep_composites_pdf(os.path.join(out, 'deep-composites.pdf'), face)


if __name__ == '__main__':
    main()
