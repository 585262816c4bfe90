#!/usr/bin/env python3
"""velpdf's pages on paper, on small PDFs made here: the paper a page prints on, custom sizes,
even-odd clips, PostScript regions, a watermark over a chart, landscape asked for, and inputs whose cost
must stay bounded. Rendered pages (the PCL XL interpreter, Ghostscript) are compared with MuPDF's
rendering where the page is the same.

    paper_test.py VELPDF VELPRINT WORKDIR

Exit 77 (skipped) when the PCL XL interpreter is missing: $VEL_PXL2PNG, else
../shared/tools/pclxl/pxl2png beside the checkout.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import costly  # noqa: E402
from handmade import Pdf  # noqa: E402

COMPARE = os.path.join(HERE, '..', '..', 'tools', 'velpdf', 'compare')
FAILURES = []


def interpreter():
    for name in ('VEL_PXL2PNG',):
        if os.environ.get(name):
            return os.environ[name]
    return os.path.join(HERE, '..', '..', '..', 'shared', 'tools', 'pclxl', 'pxl2png')


PXL2PNG = interpreter()


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def page_pdf(path, width, height, content, resources='<< >>'):
    """A one-page PDF of the content, its MediaBox width x height points."""
    pdf = Pdf(compress=False)
    contents = pdf.add('<< >>', content.encode('latin-1'))
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Resources %s '
                             '/Contents %s >>' % (width, height, resources, contents)))
    pdf.write(path)
    return path


def framed(path, width, height):
    return page_pdf(path, width, height, '0 0 1 rg 0 0 %g %g re f 1 1 0 rg %g %g %g %g re f'
                    % (width, height, width * 0.1, height * 0.1, width * 0.8, height * 0.8))


def velpdf(tool, pdf, out, *options, data='@pclxl', timeout=120):
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([tool, '-q', '--data', data, '-o', out, pdf] + list(options),
                         capture_output=True, text=True, timeout=timeout)
    return run.returncode, run.stderr


def dump(job):
    xlcheck = os.path.join(os.path.dirname(VELPDF), '..', 'xlcheck', 'xlcheck')
    return subprocess.run([xlcheck, job, '--dump'], capture_output=True, text=True).stdout


def render(job, prefix, postscript, dpi=50):
    png = prefix + '-001.png'
    if os.path.exists(png):
        os.remove(png)
    if postscript:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=png16m',
                        '-r%d' % dpi, '-dLastPage=1', '-o', png, job], stdout=subprocess.DEVNULL)
    else:
        subprocess.run([PXL2PNG, '-r', str(dpi), job, prefix], stdout=subprocess.DEVNULL)
    return png


def read_png(path, rgb=False):
    from importlib.machinery import SourceFileLoader
    return SourceFileLoader('compare', COMPARE).load_module().read_png(path, rgb)


def count(png, test):
    """The pixels of the grey picture for which test(grey) holds."""
    _, _, rows = read_png(png)
    return sum(1 for row in rows for v in row if test(v))


def dark_box(png):
    """The quadrant (left?, top?) of the picture where its black pixels lie, and its size."""
    width, height, rows = read_png(png)
    xs = [x for row in rows for x, v in enumerate(row) if v < 10]
    ys = [y for y, row in enumerate(rows) for v in row if v < 10]
    if not xs:
        return None, (width, height)
    return (sum(xs) / len(xs) < width / 2, sum(ys) / len(ys) < height / 2), (width, height)


def papers(work):
    """The paper a page prints on, as the job names it; custom sizes; sizes no paper holds."""
    cases = (
        # (width, height, options, exit, in the job, on standard error)
        (187, 242, [], 0, 'MediaSize=ubyte_array:"STATEMENT"', ''),
        (362.83, 272.13, [], 0, 'MediaSize=ubyte_array:"STATEMENT"', ''),
        (792, 445.5, [], 0, 'MediaSize=ubyte_array:"LETTER"', ''),
        (595.28, 841.89, [], 0, 'MediaSize=ubyte_array:"A4"', ''),
        (792, 1224, [], 0, 'MediaSize=ubyte_array:"LEDGER"', ''),
        (612, 792, ['media=Tabloid'], 0, 'MediaSize=ubyte_array:"LEDGER"', ''),
        (1500, 1500, [], 0, 'MediaSize=ubyte_array:"A3"', 'larger than every paper'),
        (612, 792, ['media=Custom.5x7in'], 0, 'CustomMediaSize=uint16_xy:(1270 1778)', ''),
        (612, 792, ['media=Custom.5x7in', 'fit-to-page=true'], 0,
         'CustomMediaSize=uint16_xy:(1270 1778)', ''),
        # The filter's name of Envelope C6, a paper of the model, by its size.
        (612, 792, ['media=Custom.323.15x459.21'], 0, 'MediaSize=ubyte_array:"C6"', ''),
        (612, 792, ['media=Custom.2x3in'], 2, None, '3x5 to 8.5x14 in'),
        (20000, 300, [], 2, None, 'no page can be printed'),
    )
    for index, (width, height, options, status, job, message) in enumerate(cases):
        name = '%gx%g %s' % (width, height, ' '.join(options))
        pdf = framed(os.path.join(work, 'paper-%d.pdf' % index), width, height)
        out = os.path.join(work, 'paper-%d.prn' % index)
        got, errors = velpdf(VELPDF, pdf, out, *options)
        check(got == status, '%s: exit %d, not %d (%s)' % (name, status, got, errors))
        check(message in errors, '%s: says %r: %r' % (name, message, errors))
        if job is None:
            check(not os.path.exists(out), name + ': nothing written')
        else:
            text = dump(out)
            check(job in text, '%s: the job has %s' % (name, job))
    # The page no paper holds is fitted whole: its blue frame shows on the left and the right.
    png = render(os.path.join(work, 'paper-6.prn'), os.path.join(work, 'paper-6'), False)
    width, height, rows = read_png(png)
    middle = rows[height // 2]
    check(min(middle[:width // 8]) < 200 and min(middle[-width // 8:]) < 200,
          'a page larger than every paper prints whole, both sides of it')


def disc(cx, cy, r):
    """A closed circle of four Beziers, anticlockwise."""
    k = 0.5523 * r
    return ('%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c '
            '%g %g %g %g %g %g c h ' % (cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r,
                                        cx - k, cy + r, cx - r, cy + k, cx - r, cy, cx - r, cy - k,
                                        cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k,
                                        cx + r, cy))


def even_odd_clips(work):
    """A rectangle with a hole, two such nested, a disc with a hole, a self-crossing star, and
    figures that cross each other (a rectangle over a disc, three discs), each as an even-odd clip,
    print as MuPDF draws them in both languages (the holes, the star's centre and the overlaps
    stay unpainted)."""
    pages = (
        '72 72 468 648 re 216 288 180 216 re W* n 1 0 0 rg 0 0 612 792 re f',
        '72 72 468 648 re 216 288 180 216 re W* n 100 100 412 592 re 120 350 80 80 re W* n '
        '1 0 0 rg 0 0 612 792 re f',
        '306 596 m 406 596 486 516 486 416 c 486 316 406 236 306 236 c 206 236 126 316 126 416 c '
        '126 516 206 596 306 596 c h 256 366 100 100 re W* n 0 0 1 rg 0 0 612 792 re f',
        # A five-pointed star of one self-crossing figure: its centre pentagon stays unpainted.
        '306 650 m 400 350 l 150 535 l 462 535 l 212 350 l h W* n 1 0 0 rg 0 0 612 792 re f',
        '100 200 250 300 re ' + disc(350, 400, 150) + 'W* n 1 0 1 rg 0 0 612 792 re f',
        disc(250, 400, 120) + disc(360, 400, 120) + disc(305, 500, 120) +
        'W* n 0 0 1 rg 0 0 612 792 re f',
    )
    env = dict(os.environ, VEL_PXL2PNG=PXL2PNG)
    for index, content in enumerate(pages):
        pdf = page_pdf(os.path.join(work, 'even-odd-%d.pdf' % index), 612, 792, content)
        for data in ('@pclxl', '@postscript'):
            run = subprocess.run([COMPARE, '--velpdf', VELPDF, '--data', data, '--out',
                                  os.path.join(work, 'even-odd-%d-%s' % (index, data[1:])), pdf],
                                 capture_output=True, text=True, env=env)
            check(run.returncode == 0, 'even-odd clip %d with %s as MuPDF draws it: %s%s'
                  % (index, data, run.stdout, run.stderr))
            check('curved clips' not in run.stderr, 'even-odd clip %d: nothing approximated: %s'
                  % (index, run.stderr))


def postscript_regions(work):
    """A shading over the page starts where the printable area starts in PostScript as in PCL
    XL."""
    pdf = Pdf(compress=False)
    axial = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Function '
                    '<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0.5] /C1 [0.5 0 0] /N 1 >> >>')
    contents = pdf.add('<< >>', b'q 0 0 612 792 re W n /A sh Q')
    pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources '
                             '<< /Shading << /A %s >> >> /Contents %s >>' % (axial, contents)))
    shade = os.path.join(work, 'shade.pdf')
    pdf.write(shade)
    shaded = {}
    for data in ('@pclxl', '@postscript'):
        prefix = os.path.join(work, 'shade-%s' % data[1:])
        status, errors = velpdf(VELPDF, shade, prefix + '.prn', data=data)
        check(status == 0, 'shade %s: prints (%s)' % (data, errors))
        shaded[data] = count(render(prefix + '.prn', prefix, data == '@postscript'),
                             lambda v: v < 200)
    check(abs(shaded['@postscript'] - shaded['@pclxl']) < shaded['@pclxl'] * 0.01,
          'a shading over the page covers as much in PostScript as in PCL XL: %s' % shaded)


def bar_chart(path):
    """A bar chart: five bars of five colours, each with a black label under it and a dark blue
    value inside its top."""
    colours = ((0.8, 0.1, 0.1), (0.1, 0.6, 0.1), (0.1, 0.2, 0.8), (0.9, 0.6, 0.0), (0.5, 0.1, 0.6))
    parts = []
    for i, (r, g, b) in enumerate(colours):
        x, height = 100 + i * 90, 200 + i * 60
        parts += ['%g %g %g rg %d 200 60 %d re f' % (r, g, b, x, height),
                  '0 g BT /F1 24 Tf %d 170 Td (Q%d) Tj ET' % (x + 10, i + 1),
                  '0 0 0.5 rg BT /F1 18 Tf %d %d Td (%d) Tj ET' % (x + 12, 170 + height, height)]
    return page_pdf(path, 612, 792, '\n'.join(parts),
                    '<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>')


def watermark_under_content(work):
    """A watermark across a bar chart hides none of it in either language: every pixel that the
    chart paints (bars and labels) shows no watermark grey, as PCL XL's raster operation keeps it
    and PostScript, which paints opaquely, once did not (the grey covered bars and digits); the
    watermark prints on the paper around them."""
    pdf = bar_chart(os.path.join(work, 'bars.pdf'))
    for data in ('@pclxl', '@postscript'):
        pictures = []
        # In colour, so that the watermark's grey stands apart from the bars.
        for options in (['print-color-mode=color'],
                        ['print-color-mode=color', 'watermark=Confidential']):
            prefix = os.path.join(work, 'bars-%s-%d' % (data[1:], len(options)))
            status, errors = velpdf(VELPDF, pdf, prefix + '.prn', *options, data=data)
            check(status == 0, 'bar chart %s %s: prints (%s)' % (data, options, errors))
            pictures.append(read_png(render(prefix + '.prn', prefix, data == '@postscript'),
                                     rgb=True)[2])
        painted = covered = grey_on_paper = 0
        for plain_row, marked_row in zip(*pictures):
            for i in range(0, len(plain_row), 3):
                grey = marked_row[i] == marked_row[i + 1] == marked_row[i + 2] and \
                    96 < marked_row[i] < 240
                if min(plain_row[i:i + 3]) > 240:
                    grey_on_paper += grey
                else:
                    painted += 1
                    covered += grey
        check(grey_on_paper > 2000, 'bar chart %s: the watermark prints (%d grey pixels)'
              % (data, grey_on_paper))
        check(covered <= painted // 200, 'bar chart %s: the watermark hides none of the bars and '
              'labels (%d of their %d pixels grey)' % (data, covered, painted))


def landscape_asked_for(work):
    """orientation-requested=4 on a portrait page: the page goes on the landscape surface as it
    is (a black square at its top left), so the driver's landscape turns it once, never twice."""
    pdf = page_pdf(os.path.join(work, 'corner.pdf'), 612, 792,
                   '0 g 61 600 120 120 re f 0 0 1 rg 61 72 490 40 re f')
    where = {}
    for data in ('@pclxl', '@postscript'):
        prefix = os.path.join(work, 'corner-%s' % data[1:])
        status, errors = velpdf(VELPDF, pdf, prefix + '.prn', 'orientation-requested=4', data=data)
        check(status == 0, 'orientation-requested=4 %s: prints (%s)' % (data, errors))
        where[data] = dark_box(render(prefix + '.prn', prefix, data == '@postscript'))
    # PCL XL draws the sheet as it leaves the printer, the landscape page turned a quarter
    # counter-clockwise: the page's top left comes to the sheet's bottom left. Ghostscript draws
    # the landscape page itself: the square at its top left.
    check(where['@pclxl'][0] == (True, False), 'PCL XL: the square at the bottom left: %s'
          % (where,))
    check(where['@postscript'][0] == (True, True) and
          where['@postscript'][1][0] > where['@postscript'][1][1],
          'PostScript: a landscape page with the square at its top left: %s' % (where,))


def bounded_costs(work):
    """A page tree claiming two thousand million pages prints its one page at once; a face of
    composite glyphs nested 45 deep is left out (velpdf) or refused (velprint), not followed."""
    costly.claimed_pages(os.path.join(work, 'claimed-pages.pdf'))
    face = costly.deep_composites()
    with open(os.path.join(work, 'deep-composites.ttf'), 'wb') as f:
        f.write(face)
    costly.deep_composites_pdf(os.path.join(work, 'deep-composites.pdf'), face)
    start = time.time()
    out = os.path.join(work, 'claimed.prn')
    status, errors = velpdf(VELPDF, os.path.join(work, 'claimed-pages.pdf'), out, timeout=60)
    check(status == 0 and dump(out).count('BeginPage') == 1,
          'a page tree claiming 2,000,000,000 pages prints its page (%d: %s)' % (status, errors))
    check(time.time() - start < 30, 'and at once (%.0f s)' % (time.time() - start))
    for data in ('@pclxl', '@postscript'):
        try:
            run = subprocess.run([VELPDF, '--data', data, '-o', os.path.join(work, 'deep.prn'),
                                  os.path.join(work, 'deep-composites.pdf')],
                                 capture_output=True, text=True, timeout=60)
            check(run.returncode == 0 and 'embedded face Deep is left out' in run.stderr,
                  'velpdf %s: the deep face is left out: %d %s' % (data, run.returncode, run.stderr))
        except subprocess.TimeoutExpired:
            check(False, 'velpdf %s: the deep face keeps it busy' % data)
        job = os.path.join(work, 'deep.vjob')
        with open(job, 'w') as f:
            f.write('vjob 1\nprinter "P"\ndc paper=1 dpi=600\ndoc "Deep"\npage\n'
                    'font deep file=%s size=36pt\ntext deep 1in 1in "AAA"\nendpage\nenddoc\n'
                    % os.path.join(work, 'deep-composites.ttf'))
        try:
            subprocess.run([VELPRINT, '-q', '--data', data, '-o', os.path.join(work, 'deep-job.prn'),
                            job], capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            check(False, 'velprint %s: the deep face keeps it busy' % data)


def main():
    global VELPDF, VELPRINT
    VELPDF, VELPRINT, work = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.access(PXL2PNG, os.X_OK):
        print('skipped: no PCL XL interpreter at ' + PXL2PNG)
        return 77
    os.makedirs(work, exist_ok=True)
    papers(work)
    even_odd_clips(work)
    postscript_regions(work)
    watermark_under_content(work)
    landscape_asked_for(work)
    bounded_costs(work)
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
