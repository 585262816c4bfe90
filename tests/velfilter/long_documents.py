#!/usr/bin/env python3
"""Long PDFs for the filter's streaming and memory: many pages, small files, made in a moment.

    long_documents.py text N OUT.pdf      N Letter pages of text in a base face (Helvetica)
    long_documents.py shaded N OUT.pdf    N Letter pages each filled by an axial shading (a large
                                          job for the printer: every page is a full-page image)

The same page repeats (one content stream, one font, one shading shared by every page), so the
file grows by a page object each page while the printer's job grows by a whole page.
"""
import os
import sys
from importlib.machinery import SourceFileLoader

HERE = os.path.dirname(os.path.abspath(__file__))
HANDMADE = SourceFileLoader('handmade', os.path.join(HERE, '..', 'velpdf', 'handmade.py')).load_module()


def text(pdf):
    font = pdf.add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>')
    lines = ''.join('0 -14 Td (Line %d of a page of the long document, set in Helvetica.) Tj\n' % n
                    for n in range(48))
    content = pdf.add('<< >>', ('BT /F1 11 Tf 54 740 Td\n' + lines + 'ET\n').encode('latin-1'))
    return '<< /Font << /F1 %s >> >>' % font, content


def shaded(pdf):
    shading = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] '
                      '/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0.2] /C1 [0.1 0.2 0.8] '
                      '/N 1 >> /Extend [true true] >>')
    content = pdf.add('<< >>', b'/Sh1 sh\n')
    return '<< /Shading << /Sh1 %s >> >>' % shading, content


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ('text', 'shaded'):
        print(__doc__)
        return 2
    pdf = HANDMADE.Pdf(compress=False)
    resources, content = {'text': text, 'shaded': shaded}[sys.argv[1]](pdf)
    for _ in range(int(sys.argv[2])):
        pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                                 '/Resources %s /Contents %s >>' % (resources, content)))
    pdf.write(sys.argv[3])
    return 0


if __name__ == '__main__':
    sys.exit(main())
