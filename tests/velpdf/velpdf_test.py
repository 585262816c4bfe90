#!/usr/bin/env python3
"""velpdf on PDFs made at test time: fidelity of every page for both models (TrueType, Type 1,
CFF and Type 3 faces, shadings, masks, transparency, colour spaces), and bad inputs.

    velpdf_test.py VELPDF WORKDIR

The PDFs come from the PostScript beside this script through Ghostscript's PDF writer (the
TrueType face from the fonts-dejavu-core package) and from handmade.py (what PostScript cannot
make: shadings of every type, masks, blending groups, colour spaces, embedded Type 1 and CFF). Fidelity is judged by tools/velpdf/compare.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COMPARE = os.path.join(HERE, '..', '..', 'tools', 'velpdf', 'compare')
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def make_pdf(source, target, extra=()):
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH',
                    '-sFONTPATH=/usr/share/fonts/truetype/dejavu', '-sDEVICE=pdfwrite']
                   + list(extra) + ['-o', target, source], check=True)


def velpdf(velpdf_path, pdf, output, *options):
    if os.path.exists(output):
        os.remove(output)
    run = subprocess.run([velpdf_path, '-q', '-o', output, pdf] + list(options),
                         capture_output=True, text=True)
    return run.returncode, run.stderr


def dump(xlcheck, job):
    return subprocess.run([xlcheck, job, '--dump'], capture_output=True, text=True).stdout


def ink_box(png):
    """The box of the non-white pixels of a rendered page: (left, top, right, bottom)."""
    from importlib.machinery import SourceFileLoader
    compare = SourceFileLoader('compare', COMPARE).load_module()
    width, height, rows = compare.read_png(png)
    xs, ys = [], []
    for y, row in enumerate(rows):
        dark = [x for x, v in enumerate(row) if v < 200]
        if dark:
            xs += [dark[0], dark[-1]]
            ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def render(job, prefix, postscript=False):
    """The first page of a job at 100 dpi: PCL XL by the interpreter, PostScript by Ghostscript."""
    if postscript:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=png16m', '-r100',
                        '-dLastPage=1', '-o', prefix + '-001.png', job], stdout=subprocess.DEVNULL)
        return prefix + '-001.png'
    pxl2png = os.environ.get('PXL2PNG', os.path.join(HERE, '..', '..', '..', 'shared', 'tools',
                                                     'pclxl', 'pxl2png'))
    subprocess.run([pxl2png, job, prefix], stdout=subprocess.DEVNULL)
    return prefix + '-001.png'


def probe_options(velpdf_path, work, pages, xlcheck):
    """Each option of the driver on the three-page document, judged in the job it makes."""
    out = os.path.join(work, 'probe.pxl')
    plain_status, _ = velpdf(velpdf_path, pages, out, 'page-ranges=1')
    plain = ink_box(render(out, os.path.join(work, 'probe-plain')))
    probes = (
        # options, sheets expected, what the job holds (PJL or operator text)
        (['number-up=2'], 2, []),
        (['number-up=4'], 1, []),
        (['InputSlot=Tray2'], 3, ['MediaSource=ubyte:4']),
        (['page-ranges=2-3'], 2, []),
        (['page-ranges=3', 'fit-to-page=true', 'media=Letter'], 1, ['MediaSize=ubyte_array:"LETTER"']),
    )
    for options, sheets, holds in probes:
        status, errors = velpdf(velpdf_path, pages, out, *options)
        text = dump(xlcheck, out)
        name = ' '.join(options)
        check(status == 0, name + ': prints (%d: %s)' % (status, errors))
        check(text.count('BeginPage') == sheets,
              name + ': %d sheets, not %d' % (sheets, text.count('BeginPage')))
        for hold in holds:
            check(hold in text, name + ': the job holds ' + hold)
    # Duplex: in the PJL where the model has its duplex unit; the default model has none, and
    # then the sheet does not offer it and velpdf refuses before anything prints.
    status, errors = velpdf(velpdf_path, pages, out, 'sides=two-sided-long-edge')
    if status == 0:
        text = dump(xlcheck, out)
        check('@PJL SET DUPLEX=ON' in text and '@PJL SET BINDING=LONGEDGE' in text,
              'sides=two-sided-long-edge: duplex in the PJL')
    else:
        check(status == 2 and 'sides' in errors and not os.path.exists(out),
              'sides without a duplex unit is refused: %d %s' % (status, errors))
    # 50 %: the page's ink is half as wide, from the same corner.
    velpdf(velpdf_path, pages, out, 'page-ranges=1', 'scaling=50')
    half = ink_box(render(out, os.path.join(work, 'probe-half')))
    check(plain and half and abs((half[2] - half[0]) * 2 - (plain[2] - plain[0])) <= 4,
          'scaling=50 halves the page: %s against %s' % (half, plain))
    # Two pages on a sheet: ink on both halves of the sheet.
    velpdf(velpdf_path, pages, out, 'page-ranges=1,3', 'number-up=2')
    two = ink_box(render(out, os.path.join(work, 'probe-2up')))
    check(two and two[1] < 300 and two[3] > 800, '2-up fills both halves: %s' % (two,))
    # A combination the sheet refuses is refused before anything prints, with what the sheet shows.
    status, errors = velpdf(velpdf_path, pages, out, 'number-up=4', 'booklet=left')
    check(status == 2 and 'booklet' in errors and not os.path.exists(out),
          'booklet with 4-up is refused: %d %s' % (status, errors))
    # Known gaps, reported and not failed: copies do not reach the job yet, and the document
    # sheet does not keep a booklet choice today.
    status, _ = velpdf(velpdf_path, pages, out, 'booklet=left')
    if status != 0 or dump(xlcheck, out).count('BeginPage') != 2:
        print('KNOWN GAP: booklet=left is not kept by the document sheet')
    velpdf(velpdf_path, pages, out, 'page-ranges=1', 'copies=3')
    if 'PageCopies=uint16:3' not in dump(xlcheck, out):
        print('KNOWN GAP: copies=3 does not reach the job yet')
    probe_watermark(velpdf_path, work, pages)


def grey_pixels(png, top, bottom):
    """The pixels of mid grey (the watermark's) in the rows from `top` to `bottom` (fractions)."""
    from importlib.machinery import SourceFileLoader
    compare = SourceFileLoader('compare', COMPARE).load_module()
    _, height, rows = compare.read_png(png)
    return sum(1 for row in rows[int(height * top):int(height * bottom)]
               for v in row if 96 < v < 240)


def probe_watermark(velpdf_path, work, pages):
    """A watermark of the printer's list prints across the page (velui draws it at each page's
    end); the page without it has none of its grey."""
    for data in ('@pclxl', '@postscript'):
        counts = []
        for options in ([], ['watermark=Confidential']):
            prefix = os.path.join(work, 'watermark-%s-%d' % (data[1:], len(options)))
            out = prefix + '.prn'
            status, errors = velpdf(velpdf_path, pages, out, '--data', data, 'page-ranges=3',
                                    *options)
            check(status == 0, data + ' ' + ' '.join(options) + ': prints (%d: %s)'
                  % (status, errors))
            png = render(out, prefix, postscript=data == '@postscript')
            counts.append(grey_pixels(png, 0.3, 0.7) if os.path.exists(png) else 0)
        check(counts[1] > counts[0] + 10000,
              data + ' watermark=Confidential: grey across the page (%d grey pixels, %d without)'
              % (counts[1], counts[0]))


def faces_and_regions(velpdf_path, work, xlcheck):
    """Every face kind, region kind and colour space prints, matches MuPDF's rendering for both
    models, and leaves nothing out; faces that are not TrueType go as bitmap fonts sent once a
    job, never as outlines filled glyph by glyph."""
    faces = os.path.join(work, 'faces.pdf')
    make_pdf(os.path.join(HERE, 'faces.ps'), faces, ['-dPDFSETTINGS=/prepress'])
    subprocess.run([sys.executable, os.path.join(HERE, 'handmade.py'), work], check=True)
    documents = [faces] + [os.path.join(work, name + '.pdf')
                           for name in ('embedded-faces', 'base-faces', 'regions', 'colours')]
    for pdf in documents:
        name = os.path.basename(pdf)
        for data in ('@pclxl', '@postscript'):
            run = subprocess.run([COMPARE, '--velpdf', velpdf_path, '--data', data, '--out',
                                  os.path.join(work, 'compare-%s-%s' % (name[:-4], data[1:])), pdf],
                                 capture_output=True, text=True)
            print(name + ' ' + data + ': ' + run.stdout, end='')
            check(run.returncode == 0, name + ': fidelity with ' + data)
            # velpdf's own messages: nothing left out, no damage met.
            check('leaves out' not in run.stderr and 'damaged' not in run.stderr,
                  name + ': prints whole with ' + data + ': ' + run.stderr)
    # Bitmap fonts: one per face and size, sent once for the two pages that use them; text is
    # text (the page's glyphs are not paths).
    text = dump(xlcheck, os.path.join(work, 'compare-faces-pclxl', 'job.prn'))
    headers = text.count('BeginFontHeader')
    check(headers == 7, 'faces.pdf: seven bitmap fonts for the two pages, not %d' % headers)
    check('FontFormat=ubyte:0' in text and text.count('Text ') >= 14,
          'faces.pdf: bitmap fonts and text operators')
    text = dump(xlcheck, os.path.join(work, 'compare-embedded-faces-pclxl', 'job.prn'))
    check(text.count('BeginFontHeader') == 3,
          'embedded-faces.pdf: three fonts for two pages, not %d' % text.count('BeginFontHeader'))


def main():
    velpdf_path, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    pages = os.path.join(work, 'pages.pdf')
    make_pdf(os.path.join(HERE, 'pages.ps'), pages)

    # Fidelity of every page, both models.
    for data in ('@pclxl', '@postscript'):
        run = subprocess.run([COMPARE, '--velpdf', velpdf_path, '--data', data, '--out',
                              os.path.join(work, 'compare' + data[1:]), pages],
                             capture_output=True, text=True)
        print(run.stdout, end='')
        check(run.returncode == 0, 'fidelity with ' + data)

    # A hundred pages print, one page a sheet.
    hundred_ps = os.path.join(work, 'hundred.ps')
    with open(hundred_ps, 'w') as out:
        out.write('%!PS\n/DejaVuSans findfont 11 scalefont setfont\n')
        for page in range(1, 101):
            out.write('<< /PageSize [612 792] >> setpagedevice\n')
            for line in range(50):
                out.write('72 %d moveto (Page %d, line %d: the quick brown fox jumps over the lazy dog.) show\n'
                          % (740 - line * 13, page, line + 1))
            out.write('showpage\n')
    hundred = os.path.join(work, 'hundred.pdf')
    make_pdf(hundred_ps, hundred)
    status, errors = velpdf(velpdf_path, hundred, os.path.join(work, 'hundred.pxl'))
    check(status == 0, 'the 100-page document prints (%d: %s)' % (status, errors))
    xlcheck = os.path.join(os.path.dirname(velpdf_path), '..', 'xlcheck', 'xlcheck')
    check(dump(xlcheck, os.path.join(work, 'hundred.pxl')).count('BeginPage') == 100,
          'the 100-page job has 100 pages')

    # Bad inputs: exit 2, one line, no printer bytes.
    empty = os.path.join(work, 'empty.pdf')
    open(empty, 'wb').close()
    text = os.path.join(work, 'text.pdf')
    with open(text, 'w') as out:
        out.write('plain text, no PDF\n')
    encrypted = os.path.join(work, 'encrypted.pdf')
    make_pdf(os.path.join(HERE, 'pages.ps'), encrypted,
             ['-sOwnerPassword=owner', '-sUserPassword=user', '-dEncryptionR=3', '-dKeyLength=128'])
    out = os.path.join(work, 'bad.prn')
    for name, pdf, options, reason in (
            ('empty', empty, [], 'empty'),
            ('not a PDF', text, [], 'not a PDF'),
            ('encrypted', encrypted, [], 'encrypted'),
            ('page range with no page', pages, ['page-ranges=9-12'], 'names no page'),
            ('refused option', pages, ['sides=three-sided'], 'sides takes')):
        status, errors = velpdf(velpdf_path, pdf, out, *options)
        check(status == 2, name + ': exit 2, not %d' % status)
        check(reason in errors and errors.count('\n') == 1, name + ': one line naming why: ' + errors)
        check(not os.path.exists(out) or os.path.getsize(out) == 0, name + ': no printer bytes')
    status, _ = velpdf(velpdf_path, encrypted, out, '--password', 'user')
    check(status == 0, 'encrypted with its password prints')

    # Damaged files: the pages that can be read print, exit 1.
    whole = open(pages, 'rb').read()
    truncated = os.path.join(work, 'truncated.pdf')
    with open(truncated, 'wb') as f:
        f.write(whole[:len(whole) * 2 // 3])
    broken_xref = os.path.join(work, 'broken-xref.pdf')
    with open(broken_xref, 'wb') as f:
        at = whole.rfind(b'startxref')
        f.write(whole[:at] + b'startxref\n999999\n%%EOF\n')
    # Found by fuzzing: a Type 3 face drawn inside itself asked MuPDF for 28 GB; its heap has a
    # budget, so the allocation fails and the page prints what it can.
    nested = os.path.join(HERE, '..', '..', 'fuzz', 'corpus', 'fuzz_pdfin', 'type3-nested-oom.pdf')
    for name, pdf in (('truncated', truncated), ('broken cross-reference table', broken_xref),
                      ('a Type 3 face drawn inside itself', nested)):
        status, errors = velpdf(velpdf_path, pdf, out)
        check(status == 1, name + ': exit 1, not %d (%s)' % (status, errors))
        check(os.path.exists(out) and os.path.getsize(out) > 0, name + ': the readable pages print')
        check('damaged' in errors or 'cannot be read' in errors, name + ': says so: ' + errors)

    faces_and_regions(velpdf_path, work, xlcheck)
    probe_options(velpdf_path, work, pages, xlcheck)
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
