"""PDFs written object by object, for what PostScript cannot make through Ghostscript's PDF
writer: shadings of every type, image and soft masks, groups that blend, clips by text, the
colour spaces of PDF and a face that is not embedded.

    handmade.py DIR      writes DIR/regions.pdf, DIR/colours.pdf, DIR/base-faces.pdf,
                         DIR/embedded-faces.pdf, DIR/cid-keyed-faces.pdf and DIR/mixed.pdf
    handmade.py --seeds DIR   writes the seeds of the reader's fuzz target (fuzz/corpus/fuzz_pdfin)
"""
import os
import struct
import sys
import zlib


class Pdf:
    """A PDF built of numbered objects; object 1 is the catalogue and 2 the page tree."""

    def __init__(self, compress=True):
        self.compress = compress
        self.objects = {}
        self.pages = []
        self.next = 3

    def add(self, body, stream=None):
        number = self.next
        self.next += 1
        self.objects[number] = (body, stream)
        return '%d 0 R' % number

    def page(self, content, resources, size=(612, 792)):
        if self.compress:
            contents = self.add('<< /Filter /FlateDecode >>', zlib.compress(content.encode('latin-1')))
        else:
            contents = self.add('<< >>', content.encode('latin-1'))
        self.pages.append(self.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] '
                                   '/Resources %s /Contents %s >>'
                                   % (size[0], size[1], resources, contents)))

    def write(self, path):
        self.objects[1] = ('<< /Type /Catalog /Pages 2 0 R >>', None)
        self.objects[2] = ('<< /Type /Pages /Kids [%s] /Count %d >>'
                           % (' '.join(self.pages), len(self.pages)), None)
        out = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
        offsets = {}
        for number in sorted(self.objects):
            body, stream = self.objects[number]
            offsets[number] = len(out)
            out += b'%d 0 obj\n' % number
            if stream is None:
                out += body.encode('latin-1') + b'\nendobj\n'
            else:
                assert body.endswith('>>')
                out += body[:-2].encode('latin-1') + b' /Length %d >>\nstream\n' % len(stream)
                out += stream + b'\nendstream\nendobj\n'
        xref = len(out)
        out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(self.objects) + 1)
        for number in sorted(self.objects):
            out += b'%010d 00000 n \n' % offsets[number]
        out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (
            len(self.objects) + 1, xref)
        with open(path, 'wb') as f:
            f.write(bytes(out))


def rgb_image(pdf, width, height, pixel, extra=''):
    data = bytes(b for y in range(height) for x in range(width) for b in pixel(x, y))
    return pdf.add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB '
                   '/BitsPerComponent 8 /Filter /FlateDecode %s>>' % (width, height, extra),
                   zlib.compress(data))


def grey_image(pdf, width, height, value, extra=''):
    data = bytes(value(x, y) for y in range(height) for x in range(width))
    return pdf.add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray '
                   '/BitsPerComponent 8 /Filter /FlateDecode %s>>' % (width, height, extra),
                   zlib.compress(data))


def stencil(pdf, width, height, on):
    rows = bytearray()
    for y in range(height):
        row = 0
        bits = 0
        line = bytearray()
        for x in range(width):
            row = row << 1 | (0 if on(x, y) else 1)  # 0 paints
            bits += 1
            if bits == 8:
                line.append(row)
                row = bits = 0
        if bits:
            line.append(row << (8 - bits))
        rows += line
    return pdf.add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true '
                   '/BitsPerComponent 1 /Filter /FlateDecode >>' % (width, height),
                   zlib.compress(bytes(rows)))


def mesh(pdf, kind, decode, data, extra=''):
    return pdf.add('<< /ShadingType %d /ColorSpace /DeviceRGB /BitsPerCoordinate 16 '
                   '/BitsPerComponent 8 %s /Decode [%s] >>' % (kind, extra, decode), data)


def coord(v, low, high):
    return struct.pack('>H', int(round((v - low) / (high - low) * 65535)))


def regions(path):
    """Page 1: a shading of each type, each over a grid and under a bar drawn after it.
    Page 2: a turned image, image masks, a soft mask, a group that multiplies, translucent fills,
    text as a clip, stroked text and an image with its own soft mask."""
    pdf = Pdf()
    axial = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 272 0] '
                    '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> '
                    '/Extend [true true] >>')
    radial = pdf.add('<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [420 650 0 420 650 80] '
                     '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> '
                     '/Extend [false true] >>')
    function = pdf.add('<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] '
                       '/Matrix [200 0 0 100 72 430] /Function %s >>'
                       % pdf.add('<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>',
                                 b'{ 2 copy mul 3 1 roll }'))
    # A triangle mesh (type 4): flag, x, y, r, g, b per vertex.
    tri = b''
    for x, y, c in ((340, 430, (255, 0, 0)), (540, 430, (0, 255, 0)), (440, 530, (0, 0, 255))):
        tri += bytes([0]) + coord(x, 0, 612) + coord(y, 0, 792) + bytes(c)
    free = mesh(pdf, 4, '0 612 0 792 0 1 0 1 0 1', tri, '/BitsPerFlag 8')
    # A lattice (type 5): two rows of three vertices.
    lat = b''
    for y, row in ((250, ((0, 0, 0), (255, 0, 0), (255, 255, 0))),
                   (350, ((0, 0, 255), (255, 0, 255), (255, 255, 255)))):
        for i, c in enumerate(row):
            lat += coord(72 + i * 100, 0, 612) + coord(y, 0, 792) + bytes(c)
    lattice = mesh(pdf, 5, '0 612 0 792 0 1 0 1 0 1', lat, '/VerticesPerRow 3')

    def patch(kind, x0, y0):
        pts = [(0, 0), (0, 33), (0, 66), (0, 100), (33, 110), (66, 90), (100, 100), (110, 66),
               (90, 33), (100, 0), (66, -10), (33, 10)]
        if kind == 7:
            pts += [(33, 33), (33, 66), (66, 66), (66, 33)]
        data = bytes([0])
        for x, y in pts:
            data += coord(x0 + x * 1.5, 0, 612) + coord(y0 + y, 0, 792)
        for c in ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)):
            data += bytes(c)
        return mesh(pdf, kind, '0 612 0 792 0 1 0 1 0 1', data, '/BitsPerFlag 8')
    coons = patch(6, 340, 240)
    tensor = patch(7, 340, 80)
    pattern = pdf.add('<< /PatternType 2 /Shading %s >>' % axial)
    grid = ''.join('0 0 0 RG 1.44 w %d 36 m %d 756 l S ' % (x, x) for x in range(36, 600, 36))
    content = (grid +
               'q 72 600 200 100 re W n /A sh Q '
               'q 340 570 160 160 re W n /R sh Q '
               'q /F sh Q '
               'q /T sh Q q /L sh Q q /C sh Q q /P sh Q '
               '/Pattern cs /Pa scn 72 80 m 272 80 l 172 200 l h f '
               '0 g 60 640 520 12 re f')
    pdf.page(content, '<< /Shading << /A %s /R %s /F %s /T %s /L %s /C %s /P %s >> '
             '/Pattern << /Pa %s >> >>' % (axial, radial, function, free, lattice, coons, tensor,
                                           pattern))

    photo = rgb_image(pdf, 64, 48, lambda x, y: (x * 4, y * 5, 255 - x * 4))
    mask = stencil(pdf, 40, 40, lambda x, y: (x - 20) ** 2 + (y - 20) ** 2 < 300 and (x + y) % 8 < 5)
    luminosity = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                         '/Group << /S /Transparency /CS /DeviceGray >> '
                         '/Resources << /Shading << /G %s >> >> >>'
                         % pdf.add('<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [330 0 530 0] '
                                   '/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] '
                                   '/N 1 >> >>'), b'/G sh')
    soft = pdf.add('<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %s >> >>'
                   % luminosity)
    group = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                    '/Group << /S /Transparency >> /Resources << /ExtGState << /M %s >> >> >>'
                    % pdf.add('<< /Type /ExtGState /BM /Multiply >>'),
                    b'/M gs 1 1 0 rg 80 300 120 120 re f 0 1 1 rg 140 340 120 120 re f')
    half = pdf.add('<< /Type /ExtGState /ca 0.5 /CA 0.5 >>')
    alpha = grey_image(pdf, 32, 32, lambda x, y: x * 8)
    faded = rgb_image(pdf, 32, 32, lambda x, y: (200, 0, 0), '/SMask %s ' % alpha)
    helvetica = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold '
                        '/Encoding /WinAnsiEncoding >>')
    content = (grid +
               'q 0.866 0.5 -0.5 0.866 120 560 cm 160 0 0 120 0 0 cm /I Do Q '
               'q 0.8 0 0.2 0.2 0 rg 80 0 0 80 330 580 cm /K Do Q '
               'q 0 0 1 rg 0.6 0.6 -0.6 0.6 500 560 cm 100 0 0 100 0 0 cm /K Do Q '
               'q /S gs 1 0 0 rg 330 300 200 140 re f Q '
               '/Gr Do '
               'q /H gs 0 0.6 0 rg 330 80 160 120 re f 0 0 1 RG 8 w 360 60 m 520 220 l S Q '
               'q BT /Hb 60 Tf 7 Tr 72 160 Td (CLIP) Tj ET 0 0 0 RG 2 w '
               + ''.join('%d 150 m %d 230 l S ' % (x, x + 40) for x in range(60, 260, 6)) +
               'Q '
               'q BT /Hb 40 Tf 1 Tr 1 0 0 RG 1.5 w 72 40 Td (Stroked) Tj ET Q '
               'q 120 0 0 120 440 240 cm /Fa Do Q '
               '0 g 60 430 520 10 re f')
    pdf.page(content, '<< /XObject << /I %s /K %s /Gr %s /Fa %s >> /ExtGState << /S %s /H %s >> '
             '/Font << /Hb %s >> >>' % (photo, mask, group, faded, soft, half, helvetica))
    pdf.write(path)


def colours(path, icc):
    """A swatch in each colour space, and images in CMYK and Indexed."""
    pdf = Pdf()
    icc_space = pdf.add('[/ICCBased %s]' % pdf.add('<< /N 3 /Alternate /DeviceRGB /Filter /FlateDecode >>',
                                                   zlib.compress(open(icc, 'rb').read())))
    lab = '[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]'
    separation = ('[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] '
                  '/C0 [0 0 0 0] /C1 [0 0.8 0.9 0.1] /N 1 >>]')
    devicen = pdf.add('[/DeviceN [/Cyan /Gold] /DeviceCMYK %s]'
                      % pdf.add('<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>',
                                b'{ 0.2 mul exch 0 3 1 roll 0 }'))
    indexed = '[/Indexed /DeviceRGB 3 <ff0000 00ff00 0000ff ffff00>]'
    cmyk_image = pdf.add('<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceCMYK '
                         '/BitsPerComponent 8 >>', bytes([255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0,
                                                          0, 0, 0, 255]))
    index_image = pdf.add('<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace %s '
                          '/BitsPerComponent 8 >>' % indexed, bytes([0, 1, 2, 3, 3, 2, 1, 0]))
    swatches = [
        ('/DeviceCMYK cs 0.9 0.1 0 0 sc', 0),
        ('/DeviceCMYK cs 0 0 0 1 sc', 1),
        ('/Icc cs 0.8 0.4 0.1 sc', 2),
        ('/Lab cs 60 70 -40 sc', 3),
        ('/Spot cs 1 sc', 4),
        ('/Spot cs 0.4 sc', 5),
        ('/Dn cs 1 0.5 sc', 6),
        ('/Ix cs 3 sc', 7),
        ('/DeviceGray cs 0.5 sc', 8),
    ]
    content = ''
    for op, i in swatches:
        x = 72 + (i % 3) * 160
        y = 600 - (i // 3) * 140
        content += '%s %d %d 130 110 re f ' % (op, x, y)
    content += ('q 200 0 0 50 72 150 cm /Ci Do Q q 200 0 0 100 340 150 cm /Ii Do Q '
                '/DeviceCMYK CS 0 0.5 1 0 SC 6 w 72 100 m 540 100 l S')
    pdf.page(content, '<< /ColorSpace << /Icc %s /Lab %s /Spot %s /Dn %s /Ix %s >> '
             '/XObject << /Ci %s /Ii %s >> >>' % (icc_space, lab, separation, devicen, indexed,
                                                  cmyk_image, index_image))
    pdf.write(path)


def type1_parts(data):
    """Where a Type 1 font file's binary eexec part starts and where its trailing zeros begin:
    the ends of the three parts a PDF font file keeps."""
    start = data.index(b'eexec') + 5
    while data[start:start + 1] in (b'\r', b'\n'):
        start += 1
    end = data.rindex(b'cleartomark')
    end = data.rindex(b'0' * 64, 0, end)
    while data[end - 1:end] in (b'0', b'\r', b'\n'):
        end -= 1
    return start, end


def type1_font(pdf, path):
    """A Type 1 face from a font file of the cleartext, binary eexec and zeros form, embedded
    as the three parts the PDF font file keeps."""
    data = open(path, 'rb').read()
    start, end = type1_parts(data)
    name = data.split(b'/FontName /')[1].split()[0].decode()
    stream = pdf.add('<< /Length1 %d /Length2 %d /Length3 %d >>'
                     % (start, end - start, len(data) - end), data)
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /%s /Flags 34 /FontBBox [-200 -300 1200 1000] '
                         '/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 '
                         '/FontFile %s >>' % (name, stream))
    return pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding '
                   '/FontDescriptor %s >>' % (name, descriptor))


def sfnt_table(path, tag):
    data = open(path, 'rb').read()
    count = struct.unpack('>H', data[4:6])[0]
    for i in range(count):
        entry = data[12 + 16 * i:28 + 16 * i]
        if entry[:4] == tag:
            offset, length = struct.unpack('>II', entry[8:16])
            return data[offset:offset + length]
    raise ValueError(path + ' has no ' + tag.decode())


def cid_cff_font(pdf, path):
    """A composite font (Type 0, Identity-H) over the CFF face of an OpenType file, its CIDs the
    face's glyph numbers."""
    cff = sfnt_table(path, b'CFF ')
    stream = pdf.add('<< /Subtype /CIDFontType0C >>', cff)
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /CidFace /Flags 32 /FontBBox [-200 -300 1200 1000] '
                         '/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 '
                         '/FontFile3 %s >>' % stream)
    cid = pdf.add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CidFace '
                  '/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> '
                  '/FontDescriptor %s /DW 600 >>' % descriptor)
    return pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /CidFace /Encoding /Identity-H '
                   '/DescendantFonts [%s] >>' % cid)


def cff_index(items):
    """A CFF INDEX: count, offset size 4, offsets from 1, the data."""
    if not items:
        return b'\x00\x00'
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    return (struct.pack('>HB', len(items), 4) + b''.join(struct.pack('>I', o) for o in offsets)
            + b''.join(items))


def cff_number(value):
    """A Type 2 charstring number (-1131 to 1131)."""
    if -107 <= value <= 107:
        return bytes([value + 139])
    if 108 <= value <= 1131:
        return bytes([(value - 108) // 256 + 247, (value - 108) % 256])
    return bytes([(-value - 108) // 256 + 251, (-value - 108) % 256])


def cff_dict_int(value):
    """A DICT integer in its five-byte form, so that offsets have a fixed size."""
    return b'\x1d' + struct.pack('>i', value)


def charstring(width, path):
    """A Type 2 charstring: the width, then (x, y) points as one closed outline of lines."""
    out = cff_number(width)
    x, y = 0, 0
    for i, (px, py) in enumerate(path):
        out += cff_number(px - x) + cff_number(py - y) + bytes([21 if i == 0 else 5])
        x, y = px, py
    return out + bytes([14])


# The glyphs of the CID-keyed face: (CID, font dictionary, width, outline); glyph 0 is .notdef.
CID_GLYPHS = ((0, 0, 500, ()),
              (100, 0, 800, ((100, 0), (700, 0), (700, 600), (100, 600))),      # a square
              (205, 0, 800, ((50, 0), (750, 0), (400, 700))),                    # a triangle
              (310, 1, 800, ((100, 0), (700, 0), (700, 150), (250, 150), (250, 700),
                             (100, 700))),                                       # an L
              (415, 1, 800, ((400, 0), (750, 350), (400, 700), (50, 350))))      # a diamond


def cid_keyed_cff():
    """A CID-keyed CFF face written byte by byte: registry, ordering and supplement (ROS), two
    font dictionaries (FDArray) chosen per glyph (FDSelect), a charset that gives each glyph its
    CID, and outlines of lines. A CID is not its glyph's number, so a reader that ignores the
    charset draws nothing."""
    strings = [b'Adobe', b'Identity', b'CidKeyedFD0', b'CidKeyedFD1']
    sid = {name: 391 + i for i, name in enumerate(strings)}
    header = b'\x01\x00\x04\x04'
    name_index = cff_index([b'CidKeyed'])
    string_index = cff_index(strings)
    global_subrs = cff_index([])
    charset = b'\x00' + b''.join(struct.pack('>H', cid) for cid, _, _, _ in CID_GLYPHS[1:])
    fd_select = b'\x00' + bytes(fd for _, fd, _, _ in CID_GLYPHS)
    char_strings = cff_index([charstring(width, path) if path else cff_number(width) + b'\x0e'
                              for _, _, width, path in CID_GLYPHS])
    private = cff_dict_int(0) + b'\x14' + cff_dict_int(0) + b'\x15'  # defaultWidthX, nominalWidthX

    def top_dict(charset_at, char_strings_at, fd_array_at, fd_select_at):
        return (cff_dict_int(sid[b'Adobe']) + cff_dict_int(sid[b'Identity']) + cff_dict_int(0)
                + b'\x0c\x1e'                                          # ROS
                + cff_dict_int(500) + b'\x0c\x22'                       # CIDCount
                + cff_dict_int(charset_at) + b'\x0f'                    # charset
                + cff_dict_int(char_strings_at) + b'\x11'               # CharStrings
                + cff_dict_int(fd_array_at) + b'\x0c\x24'               # FDArray
                + cff_dict_int(fd_select_at) + b'\x0c\x25')             # FDSelect

    def font_dict(name, private_at):
        return (cff_dict_int(sid[name]) + b'\x0c\x26'                   # FontName
                + cff_dict_int(len(private)) + cff_dict_int(private_at) + b'\x12')  # Private

    # Every offset has a fixed size, so the layout is known before the offsets are.
    top_size = len(cff_index([top_dict(0, 0, 0, 0)]))
    charset_at = len(header) + len(name_index) + top_size + len(string_index) + len(global_subrs)
    fd_select_at = charset_at + len(charset)
    char_strings_at = fd_select_at + len(fd_select)
    fd_array_at = char_strings_at + len(char_strings)
    fd_array_size = len(cff_index([font_dict(b'CidKeyedFD0', 0), font_dict(b'CidKeyedFD1', 0)]))
    private_at = fd_array_at + fd_array_size
    fd_array = cff_index([font_dict(b'CidKeyedFD0', private_at),
                          font_dict(b'CidKeyedFD1', private_at + len(private))])
    top = cff_index([top_dict(charset_at, char_strings_at, fd_array_at, fd_select_at)])
    return (header + name_index + top + string_index + global_subrs + charset + fd_select
            + char_strings + fd_array + private + private)


def cid_keyed_faces(path):
    """Text in a composite font (Identity-H: the codes are CIDs) over the CID-keyed CFF face,
    each shape at several sizes, in both font dictionaries."""
    pdf = Pdf()
    stream = pdf.add('<< /Subtype /CIDFontType0C >>', cid_keyed_cff())
    descriptor = pdf.add('<< /Type /FontDescriptor /FontName /CidKeyed /Flags 4 '
                         '/FontBBox [0 0 800 700] /ItalicAngle 0 /Ascent 700 /Descent 0 '
                         '/CapHeight 700 /StemV 80 /FontFile3 %s >>' % stream)
    widths = ' '.join('%d [%d]' % (cid, width) for cid, _, width, _ in CID_GLYPHS[1:])
    cid = pdf.add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CidKeyed '
                  '/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> '
                  '/FontDescriptor %s /DW 1000 /W [%s] >>' % (descriptor, widths))
    font = pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /CidKeyed /Encoding /Identity-H '
                   '/DescendantFonts [%s] >>' % cid)
    cids = [cid for cid, _, _, _ in CID_GLYPHS[1:]]
    codes = ''.join('%04x' % cid for cid in cids + cids[::-1])
    content = 'BT '
    for i, size in enumerate((12, 18, 24, 30)):
        content += '/C %d Tf 1 0 0 1 72 %d Tm <%s> Tj ' % (size, 700 - 150 * i, codes)
    content += 'ET'
    pdf.page(content, '<< /Font << /C %s >> >>' % font)
    pdf.write(path)


def embedded_faces(path):
    """Text in an embedded Type 1 face (on two pages, so it is sent once for both) and in a
    composite font over a CFF face."""
    pdf = Pdf()
    root = '/usr/share/fonts/type1/urw-base35/'
    type1 = type1_font(pdf, root + 'NimbusRoman-Regular.t1')
    cid = cid_cff_font(pdf, '/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf')
    glyphs = ''.join('%04x' % g for g in range(30, 70))
    for page in range(2):
        content = 'BT /T 14 Tf 1 0 0 1 72 700 Tm (Page %d in an embedded Type 1 face.) Tj ' % (page + 1)
        content += '/T 30 Tf 1 0 0 1 72 640 Tm (Embedded Type 1) Tj '
        content += '/T 72 Tf 1 0 0 1 72 420 Tm (Large) Tj '
        content += '/C 18 Tf 1 0 0 1 72 560 Tm <%s> Tj ET' % glyphs
        pdf.page(content, '<< /Font << /T %s /C %s >> >>' % (type1, cid))
    pdf.write(path)


def base_faces(path):
    """Text in faces the PDF names and does not embed: the reader's own base faces."""
    pdf = Pdf()
    fonts = ''
    content = 'BT '
    for i, name in enumerate(('Helvetica', 'Times-Roman', 'Courier-Bold', 'Times-BoldItalic')):
        fonts += '/F%d %s ' % (i, pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /%s '
                                          '/Encoding /WinAnsiEncoding >>' % name))
        content += '/F%d %d Tf 1 0 0 1 72 %d Tm (%s: the quick brown fox, 0123456789.) Tj ' % (
            i, 10 + 4 * i, 700 - 60 * i, name)
    content += 'ET'
    pdf.page(content, '<< /Font << %s >> >>' % fonts)
    pdf.write(path)


def mixed(path):
    """Pages of every kind in one document, in an order that makes a reader taking pages out of
    turn show: TrueType, Type 1 and Type 3 text (each face first met on a later page, and met
    again), a shading, a page whose content is damaged and a page that cannot be read."""
    pdf = Pdf()
    ttf = open('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', 'rb').read()
    truetype = pdf.add('<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 '
                       '/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %s >>'
                       % (' '.join(['600'] * 95),
                          pdf.add('<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 '
                                  '/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 '
                                  '/Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %s >>'
                                  % pdf.add('<< /Length1 %d >>' % len(ttf), ttf))))
    type1 = type1_font(pdf, '/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1')
    square = pdf.add('<< >>', b'1000 0 0 0 800 800 d1 100 100 600 600 re f')
    triangle = pdf.add('<< >>', b'1000 0 0 0 800 800 d1 100 100 m 700 100 l 400 700 l h f')
    type3 = pdf.add('<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] '
                    '/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /sq %s /tri %s >> '
                    '/Encoding << /Type /Encoding /Differences [65 /sq /tri] >> /FirstChar 65 '
                    '/LastChar 66 /Widths [1000 1000] >>' % (square, triangle))
    shading = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 540 0] '
                      '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>')
    fonts = '<< /Font << /TT %s /T1 %s /T3 %s >> /Shading << /S %s >> >>' % (
        truetype, type1, type3, shading)

    def text(font, size, y, words):
        return 'BT /%s %d Tf 1 0 0 1 72 %d Tm (%s) Tj ET ' % (font, size, y, words)

    pages = [
        # Text under a device pixel high is no engine text: its outlines are filled.
        text('TT', 12, 700, 'Page 1: TrueType text only.') +
        'BT /TT 0.05 Tf 1 0 0 1 72 650 Tm (Tiny) Tj ET ',
        text('T1', 14, 700, 'Page 2: a Type 1 face first.') + text('TT', 12, 660, 'TrueType again.'),
        text('T3', 30, 700, 'ABBA') + text('T1', 20, 640, 'Type 3 first met on page 3.'),
        'q 72 500 200 100 re W n /S sh Q ' + text('T1', 14, 700, 'A shading under a clip.'),
        None,  # content that cannot be inflated: a damaged page
        text('T3', 14, 700, 'AABB') + text('T1', 9, 660, 'A new size of the Type 1 face.'),
        'broken',  # a page too large for any paper: it cannot be read
        text('TT', 24, 700, 'The last page.') + text('T3', 30, 600, 'BA'),
    ]
    for content in pages:
        if content is None:
            contents = pdf.add('<< /Filter /FlateDecode >>',
                               zlib.compress(text('TT', 12, 700, 'Damaged page').encode())[:20] +
                               b'not deflated at all')
            pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                                     '/Resources %s /Contents %s >>' % (fonts, contents)))
        elif content == 'broken':
            pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20000 20000] /Resources << >> >>'))
        else:
            pdf.page(content, fonts)
    pdf.write(path)


def fuzz_seeds(out):
    """Small uncompressed documents for the reader's fuzz target: a Type 3 face (a glyph of one
    colour and one that sets its own), shadings and masks, and damaged Type 1 and CFF faces."""
    pdf = Pdf(compress=False)
    square = pdf.add('<< >>', b'1000 0 0 0 800 800 d1 100 100 600 600 re f')
    coloured = pdf.add('<< >>', b'1000 0 d0 1 0 0 rg 100 100 600 600 re f 0 0 1 rg 300 300 m 700 300 l 500 700 l f')
    t3 = pdf.add('<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] '
                 '/CharProcs << /sq %s /co %s >> /Encoding << /Differences [65 /sq /co] >> '
                 '/FirstChar 65 /LastChar 66 /Widths [1000 1000] >>' % (square, coloured))
    pdf.page('BT /T 40 Tf 72 700 Td (ABAB) Tj 0.5 0 0.3 0.5 72 500 Tm (BA) Tj ET',
             '<< /Font << /T %s >> >>' % t3)
    pdf.write(os.path.join(out, 'type3.pdf'))

    pdf = Pdf(compress=False)
    axial = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] '
                    '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>')
    tri = b''
    for x, y, c in ((0, 0, (255, 0, 0)), (65535, 0, (0, 255, 0)), (32768, 65535, (0, 0, 255))):
        tri += bytes([0]) + struct.pack('>HH', x, y) + bytes(c)
    free = mesh(pdf, 4, '300 500 300 500 0 1 0 1 0 1', tri, '/BitsPerFlag 8')
    mask = stencil(pdf, 8, 8, lambda x, y: (x + y) % 3 == 0)
    soft = pdf.add('<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %s >> /BM /Screen /ca 0.7 >>'
                   % pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                             '/Group << /S /Transparency /CS /DeviceGray >> '
                             '/Resources << /Shading << /A %s >> >> >>' % axial, b'/A sh'))
    pdf.page('q 10 10 200 200 re W n /A sh Q /F sh q 0.7 0.7 -0.7 0.7 300 100 cm 100 0 0 100 0 0 cm '
             '/M Do Q q /S gs 1 0 0 rg 50 300 200 200 re f Q',
             '<< /Shading << /A %s /F %s >> /XObject << /M %s >> /ExtGState << /S %s >> >>'
             % (axial, free, mask, soft))
    pdf.write(os.path.join(out, 'shading-mask.pdf'))

    for name, font in (('damaged-type1.pdf', None), ('damaged-cff.pdf', None)):
        pdf = Pdf(compress=False)
        if name == 'damaged-cff.pdf':
            cff = sfnt_table('/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf', b'CFF ')
            stream = pdf.add('<< /Subtype /CIDFontType0C >>', cff[:1200])
            descriptor = pdf.add('<< /Type /FontDescriptor /FontName /Cut /Flags 32 /FontFile3 %s >>' % stream)
            cid = pdf.add('<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cut /CIDSystemInfo '
                          '<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %s >>'
                          % descriptor)
            font = pdf.add('<< /Type /Font /Subtype /Type0 /BaseFont /Cut /Encoding /Identity-H '
                           '/DescendantFonts [%s] >>' % cid)
            text = '<0024002500260027>'
        else:
            data = open('/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1', 'rb').read()
            start = data.index(b'eexec') + 6
            stream = pdf.add('<< /Length1 %d /Length2 %d /Length3 0 >>' % (start, 90000), data[:start + 1500])
            descriptor = pdf.add('<< /Type /FontDescriptor /FontName /Cut /Flags 34 /FontFile %s >>' % stream)
            font = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Cut /FontDescriptor %s >>' % descriptor)
            text = '(Damaged)'
        pdf.page('BT /F 24 Tf 72 700 Td %s Tj ET' % text, '<< /Font << /F %s >> >>' % font)
        pdf.write(os.path.join(out, name))


def main():
    if sys.argv[1] == '--seeds':
        fuzz_seeds(sys.argv[2])
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    regions(os.path.join(out, 'regions.pdf'))
    icc = [os.path.join(root, 'default_rgb.icc') for root, _, files in os.walk('/usr/share/color/icc')
           if 'default_rgb.icc' in files]
    colours(os.path.join(out, 'colours.pdf'), icc[0])
    base_faces(os.path.join(out, 'base-faces.pdf'))
    embedded_faces(os.path.join(out, 'embedded-faces.pdf'))
    cid_keyed_faces(os.path.join(out, 'cid-keyed-faces.pdf'))
    mixed(os.path.join(out, 'mixed.pdf'))


if __name__ == '__main__':
    main()
