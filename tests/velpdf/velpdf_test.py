#!/usr/bin/env python3
"""velpdf on PDFs made at test time: fidelity of every page for both models (TrueType, Type 1,
CFF and Type 3 faces, shadings, masks, transparency, colour spaces), bad inputs, and the driver's
options on rendered sheets and in the job.

    velpdf_test.py VELPDF WORKDIR

The PDFs come from the PostScript beside this script through Ghostscript's PDF writer (the
TrueType face from the fonts-dejavu-core package) and from handmade.py (what PostScript cannot
make: shadings of every type, masks, blending groups, colour spaces, embedded Type 1 and CFF), and
the numbered pages of the option probes from MuPDF's writer (mutool create). Fidelity is judged by
tools/velpdf/compare. The PCL XL pages are drawn by the PCL XL interpreter ($VEL_PXL2PNG, else
../shared/tools/pclxl/pxl2png beside the checkout); without one the checks of drawn PCL XL pages
are left out, the others run, and the test exits 77 (skipped) when they pass.
"""
import base64
import concurrent.futures
import glob
import os
import pty
import re
import signal
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
COMPARE = os.path.join(HERE, '..', '..', 'tools', 'velpdf', 'compare')
FAILURES = []
SKIPPED = []
# The models that print colour (the shipped ones print grey), by the shipped model they stand
# for: written by veldata --colour (colour_models).
COLOUR = {}


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def make_pdf(source, target, extra=()):
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH',
                    '-sFONTPATH=/usr/share/fonts/truetype/dejavu', '-sDEVICE=pdfwrite']
                   + list(extra) + ['-o', target, source], check=True)


def velpdf(velpdf_path, pdf, output, *options, env=None):
    if os.path.exists(output):
        os.remove(output)
    run = subprocess.run([velpdf_path, '-q', '-o', output, pdf] + list(options),
                         capture_output=True, text=True, env=env)
    return run.returncode, run.stderr


def dump(xlcheck, job):
    return subprocess.run([xlcheck, job, '--dump'], capture_output=True, text=True).stdout


def colour_models(velpdf_path, work):
    """Writes the colour models of both languages into WORK/models (COLOUR)."""
    veldata = os.path.join(os.path.dirname(velpdf_path), '..', 'veldata', 'veldata')
    os.makedirs(os.path.join(work, 'models'), exist_ok=True)
    for language in ('pclxl', 'postscript'):
        COLOUR['@' + language] = os.path.join(work, 'models', language + '-colour.dat')
        subprocess.run([veldata, '--colour', '--language', language, '-o',
                        COLOUR['@' + language]], check=True)


def drawn(data, what):
    """Whether the pages of `data` (@pclxl or @postscript) can be drawn for the check `what`; a
    PCL XL check without an interpreter is noted as skipped."""
    if data == '@postscript' or PXL2PNG is not None:
        return True
    SKIPPED.append(what)
    return False


def fidelity(velpdf_path, work, pdf, data, name, options=(), colour=False):
    """Compares what velpdf prints of `pdf` (with velpdf's `options`, on the colour model of
    `data`'s language if `colour`) with MuPDF's rendering (tools/velpdf/compare, into
    WORK/compare-NAME-MODEL): velpdf's messages, and whether every page passes when it can be
    drawn."""
    run = subprocess.run([COMPARE, '--velpdf', velpdf_path, '--data',
                          COLOUR[data] if colour else data, '--language', data[1:], '--out',
                          os.path.join(work, 'compare-%s-%s' % (name, data[1:])), pdf] +
                         list(options), capture_output=True, text=True)
    print('%s %s: %s' % (name, data, run.stdout), end='')
    if drawn(data, '%s: fidelity with %s' % (name, data)):
        check(run.returncode == 0, '%s: fidelity with %s' % (name, data))
    return run


def each(work, items):
    """work(index, item) for each item, three at a time (each velpdf run has a platform root of its
    own); the results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        return list(pool.map(lambda pair: work(*pair), enumerate(items)))


def load_compare():
    from importlib.machinery import SourceFileLoader
    return SourceFileLoader('compare', COMPARE).load_module()


PXL2PNG = load_compare().interpreter()


def render(job, prefix, postscript=False):
    """The first page of a job at 100 dpi: PCL XL by the interpreter, PostScript by Ghostscript."""
    if postscript:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=png16m', '-r100',
                        '-dLastPage=1', '-o', prefix + '-001.png', job], stdout=subprocess.DEVNULL)
        return prefix + '-001.png'
    if PXL2PNG is not None:
        subprocess.run([PXL2PNG, job, prefix], stdout=subprocess.DEVNULL)
    return prefix + '-001.png'


# The numbered pages of the layout probes: page k (from 1) has a body of grey GREYS[k - 1] over its
# middle 80 % and a black square at the body's top-left corner, so that a rendered sheet tells
# which page lies where and which way up it reads.
GREYS = (0.3, 0.5, 0.7, 0.85, 0.4, 0.6, 0.78, 0.92)


def numbered_pdf(kinds, target):
    """A PDF of numbered pages written by MuPDF: P a portrait Letter page, L a landscape one, R a
    portrait page that /Rotate 90 turns to landscape (drawn so that it reads upright turned), A an
    A4 page."""
    sources = []
    for number, kind in enumerate(kinds, 1):
        width, height = {'P': (612, 792), 'L': (792, 612), 'R': (792, 612), 'A': (595, 842)}[kind]
        lines = ['%%MediaBox 0 0 612 792', '%%Rotate 90', '0 1 -1 0 612 0 cm'] if kind == 'R' \
            else ['%%%%MediaBox 0 0 %d %d' % (width, height)]
        side = min(width, height) * 0.15
        lines += ['%%Font F1 Helvetica',
                  '%.2f g %.1f %.1f %.1f %.1f re f' % (GREYS[number - 1], width * 0.1, height * 0.1,
                                                       width * 0.8, height * 0.8),
                  '0 g %.1f %.1f %.1f %.1f re f' % (width * 0.1, height * 0.9 - side, side, side),
                  '1 g BT /F1 %d Tf %d %d Td (%d) Tj ET' % (height * 0.4, width * 0.4, height * 0.3,
                                                           number)]
        source = '%s.%d.txt' % (target, number)
        with open(source, 'w') as out:
            out.write('\n'.join(lines) + '\n')
        sources.append(source)
    subprocess.run(['mutool', 'create', '-o', target] + sources, check=True)
    return target


def render_all(job, prefix, postscript=False, dpi=50):
    """Every sheet of a job as grey PNGs, in order."""
    for old in glob.glob(prefix + '-*.png'):
        os.remove(old)
    if postscript:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pnggray',
                        '-r%d' % dpi, '-o', prefix + '-%03d.png', job], stdout=subprocess.DEVNULL)
    elif PXL2PNG is not None:
        subprocess.run([PXL2PNG, '-r', str(dpi), job, prefix], stdout=subprocess.DEVNULL)
    return sorted(glob.glob(prefix + '-*.png'))


def sheet_pages(png):
    """The numbered pages on a rendered sheet: {page: (centre x, centre y, turn, width, height)},
    turn being the quarter turns counter-clockwise the page shows (0 upright), and the sheet's
    black pixels outside every page."""
    width, height, rows = load_compare().read_png(png)
    page_of = [0] * 256
    for number, grey in enumerate(GREYS, 1):
        for v in range(round(grey * 255) - 4, round(grey * 255) + 5):
            page_of[v] = number
    boxes, black = {}, []
    for y, row in enumerate(rows):
        for x, v in enumerate(row):
            if v < 40:
                black.append((x, y))
            elif page_of[v]:
                box = boxes.setdefault(page_of[v], [x, y, x, y, 0])
                box[0], box[2], box[3], box[4] = min(box[0], x), max(box[2], x), y, box[4] + 1
    pages, outside = {}, len(black)
    for number, (x0, y0, x1, y1, count) in boxes.items():
        square = [(x, y) for x, y in black if x0 <= x <= x1 and y0 <= y <= y1]
        if count < 100 or not square:
            continue
        outside -= len(square)
        left = sum(x for x, _ in square) / len(square) < (x0 + x1) / 2
        top = sum(y for _, y in square) / len(square) < (y0 + y1) / 2
        turn = {(True, True): 0, (True, False): 1, (False, False): 2, (False, True): 3}[(left, top)]
        pages[number] = ((x0 + x1) / 2, (y0 + y1) / 2, turn, x1 - x0, y1 - y0)
    return width, height, pages, outside


def reading_order(png):
    """The pages of a sheet in reading order (rows from the top, each from the left) with the
    sheet held so that they read upright, and that turn; (None, turns) when the pages do not all
    read the same way up."""
    width, height, pages, _ = sheet_pages(png)
    turns = sorted(set(page[2] for page in pages.values()))
    if len(turns) != 1:
        return None, turns
    places = {}
    for number, (x, y, _, _, _) in pages.items():
        for _ in range(turns[0]):  # a quarter turn clockwise undoes one counter-clockwise
            x, y = -y, x
        places[number] = (x, y)
    rows = []
    for number in sorted(places, key=lambda n: places[n][1]):
        if rows and places[number][1] - places[rows[-1][0]][1] < min(width, height) / 4:
            rows[-1].append(number)
        else:
            rows.append([number])
    return [n for row in rows for n in sorted(row, key=lambda n: places[n][0])], turns[0]


def probe_layout(velpdf_path, work):
    """Where each page lands: n-up and booklet of portrait, landscape and turned pages (every
    page upright in reading order: never upside down, all read the same way), the n-up order, page
    ranges and copies, on sheets rendered for both models where the layout is the driver's."""
    both = ('@pclxl', '@postscript')
    cases = (
        # name, pages, options, accessories, models, each sheet's pages in reading order
        ('2-up', 'PPPP', ['number-up=2'], '', both, [[1, 2], [3, 4]]),
        ('2-up landscape', 'LLLL', ['number-up=2'], '', both, [[1, 2], [3, 4]]),
        ('2-up /Rotate 90', 'RRRR', ['number-up=2'], '', both, [[1, 2], [3, 4]]),
        ('4-up', 'PPPP', ['number-up=4'], '', both, [[1, 2, 3, 4]]),
        ('4-up landscape', 'LLLL', ['number-up=4'], '', ('@pclxl',), [[1, 2, 3, 4]]),
        ('4-up mixed', 'PLRP', ['number-up=4'], '', ('@pclxl',), [[1, 2, 3, 4]]),
        ('4-up down then right', 'PPPP', ['number-up=4', 'number-up-layout=tblr'], '',
         ('@pclxl',), [[1, 3, 2, 4]]),
        ('4-up right to left', 'PPPP', ['number-up=4', 'number-up-layout=rltb'], '',
         ('@pclxl',), [[2, 1, 4, 3]]),
        # Folded and stacked, the sheets read 1 to 8: outer sheet first, each side left | right.
        ('booklet', 'PPPPPPPP', ['booklet=left'], 'duplex', both,
         [[8, 1], [2, 7], [6, 3], [4, 5]]),
        ('booklet landscape', 'LLLL', ['booklet=left'], 'duplex', both, [[4, 1], [2, 3]]),
        ('page ranges', 'PPPP', ['page-ranges=2,4'], '', ('@pclxl',), [[2], [4]]),
        ('copies 3', 'PPPP', ['page-ranges=1', 'copies=3'], '', both, [[1], [1], [1]]),
    )
    made = {}
    for _, kinds, _, _, _, _ in cases:
        if kinds not in made:
            made[kinds] = numbered_pdf(kinds, os.path.join(work, 'numbered-%s.pdf' % kinds))

    def run(index, case):
        name, kinds, options, installed, data, expected = case
        label = '%s (%s %s)' % (name, data, ' '.join(options))
        out = os.path.join(work, 'layout-%d.prn' % index)
        extra = ['--installed', installed] if installed else []
        status, errors = velpdf(velpdf_path, made[kinds], out, '--data', data, *extra, *options)
        check(status == 0, label + ': prints (%d: %s)' % (status, errors))
        if not drawn(data, label + ': where the pages land'):
            return
        sheets = render_all(out, os.path.join(work, 'layout-%d' % index),
                            postscript=data == '@postscript')
        seen = [reading_order(png) for png in sheets]
        check([order for order, _ in seen] == expected,
              label + ': sheets read %s, not %s' % (seen, expected))
        check(all(turn not in (2, [2]) for _, turn in seen), label + ': a page upside down')

    each(run, [case[:4] + (data,) + case[5:] for case in cases for data in case[4]])
    # Page borders frame each page of the sheet: black outside the pages.
    if not drawn('@pclxl', 'page-border=single frames the pages'):
        return
    out = os.path.join(work, 'layout.prn')
    framed = []
    for options in ([], ['page-border=single']):
        velpdf(velpdf_path, made['PPPP'], out, 'number-up=4', *options)
        sheets = render_all(out, os.path.join(work, 'border'))
        framed.append(sheet_pages(sheets[0])[3] if sheets else 0)
    check(framed[1] > framed[0] + 200, 'page-border=single frames the pages: %d black pixels '
          'outside the pages, %d without' % (framed[1], framed[0]))


def probe_fit_and_scale(velpdf_path, work, xlcheck):
    """Fit-to-page of an A4 page onto Letter, and scaling to 50 %, measured on rendered pages."""
    a4 = numbered_pdf('A', os.path.join(work, 'numbered-A.pdf'))
    out = os.path.join(work, 'fit.pxl')
    widths = []
    measured = drawn('@pclxl', 'fit-to-page and scaling measured on the page')
    for options in ([], ['fit-to-page=true', 'media=Letter'], ['scaling=50']):
        status, errors = velpdf(velpdf_path, a4, out, *options)
        check(status == 0, ' '.join(options) + ': prints (%d: %s)' % (status, errors))
        text = dump(xlcheck, out)
        if 'fit-to-page=true' in options:
            check('MediaSize=ubyte_array:"LETTER"' in text, 'fit-to-page prints on Letter')
        elif not options:
            check('MediaSize=ubyte_array:"A4"' in text, 'an A4 page prints on A4')
        if not measured:
            continue
        sheets = render_all(out, os.path.join(work, 'fit'))
        width, height, pages, _ = sheet_pages(sheets[0]) if sheets else (0, 0, {}, 0)
        widths.append(pages[1][3] if 1 in pages else 0)
        if 'fit-to-page=true' in options:
            check(width < 430, 'fit-to-page draws a Letter sheet: %s wide' % (width,))
    if not measured:
        return
    # Letter is 612 x 792 points, A4 595 x 842: the page fits at 792 / 842.
    check(widths[0] and abs(widths[1] / widths[0] - 792 / 842) < 0.02,
          'fit-to-page scales A4 to Letter by 0.94: %s' % (widths,))
    check(widths[0] and abs(widths[2] / widths[0] - 0.5) < 0.02,
          'scaling=50 halves the page: %s' % (widths,))


def probe_job(velpdf_path, work, xlcheck):
    """Options that the job carries in its PJL or its page set-up, the accessories they need
    named; and combinations the sheets refuse, refused before anything prints."""
    pdf = numbered_pdf('PP', os.path.join(work, 'numbered-PP.pdf'))
    cases = (
        # options, accessories, what the job holds, what it must not hold
        (['sides=two-sided-long-edge'], 'duplex',
         ['@PJL SET DUPLEX=ON', '@PJL SET BINDING=LONGEDGE'], []),
        (['sides=two-sided-short-edge'], 'duplex',
         ['@PJL SET DUPLEX=ON', '@PJL SET BINDING=SHORTEDGE'], []),
        (['InputSlot=Tray2'], '', ['MediaSource=ubyte:4'], []),
        # The trays of an input accessory once it is installed: Tray 3 is the lower tray (5),
        # Tray 4 onward the sources from 8.
        (['InputSlot=Tray3'], 'tray3', ['MediaSource=ubyte:5'], ['MediaSource=ubyte:1']),
        (['InputSlot=Tray4'], 'tray4', ['MediaSource=ubyte:8'], ['MediaSource=ubyte:1']),
        (['InputSlot=Tray9'], 'input-tower', ['MediaSource=ubyte:13'], []),
        (['job-retention=private', 'job-retention-pin=12', 'job-retention-name=q3'], 'disk',
         ['@PJL SET HOLD=ON', '@PJL SET HOLDTYPE=PRIVATE', '@PJL SET HOLDKEY="0012"',
          '@PJL SET USERNAME="Q3"'], []),
        (['job-retention=proof-and-hold'], 'duplex,disk', ['@PJL SET HOLD=PROOF'], []),
        # A retained job carries its user's name, in printable ASCII.
        (['--user', 'j\u00fcrgen', 'job-retention=stored'], 'disk',
         ['@PJL SET USERNAME="JUERGEN"'], ['USERNAME="USER"']),
        (['OutputBin=Left'], '', ['@PJL SET OUTBIN=LOWER'], []),
        (['OutputBin=Mailbox3'], 'stapler', ['@PJL SET OUTBIN=OPTIONALOUTBIN4'], []),
        (['MediaType=Transparency'], '', ['MediaType=ubyte_array:"Transparency"'], []),
        (['orientation-requested=4'], '', ['Orientation=ubyte:1'], ['Orientation=ubyte:0']),
        (['staple=true'], 'stapler', ['@PJL SET FINISH=STAPLE'], []),
        (['print-quality=3'], '', ['@PJL SET TONERSAVE=ON'], []),
        (['print-quality=5'], '', ['@PJL SET BITSPERPIXEL=2'], []),
        (['collate=true', 'copies=2'], '', ['@PJL SET QTY=2'], ['PageCopies=uint16:2']),
        (['collate=false', 'copies=2'], '', ['PageCopies=uint16:2'], ['@PJL SET QTY=2']),
        # More copies than the printer takes a document (999): a second pass prints the rest.
        (['collate=true', 'copies=1500'], '', ['@PJL SET QTY=999', '@PJL SET QTY=501'], []),
        (['collate=false', 'copies=1500'], '',
         ['PageCopies=uint16:999', 'PageCopies=uint16:501'], ['PageCopies=uint16:1500']),
    )
    def run(index, case):
        options, installed, holds, lacks = case
        out = os.path.join(work, 'job-%d.pxl' % index)
        extra = ['--installed', installed] if installed else []
        status, errors = velpdf(velpdf_path, pdf, out, *extra, *options)
        text = dump(xlcheck, out) if status == 0 else ''
        name = ' '.join(extra + options)
        check(status == 0, name + ': prints (%d: %s)' % (status, errors))
        for hold in holds:
            check(hold in text, name + ': the job holds ' + hold)
        for lack in lacks:
            check(lack not in text, name + ': the job has no ' + lack)

    each(run, cases)
    # The PostScript job takes an installed accessory's tray as the page's media position.
    out = os.path.join(work, 'tray3.ps')
    status, errors = velpdf(velpdf_path, pdf, out, '--data', '@postscript', '--installed', 'tray3',
                            'InputSlot=Tray3')
    text = open(out, 'rb').read().decode('latin-1') if status == 0 else ''
    check(status == 0 and '/MediaPosition 5>>' in text and '/MediaPosition 1>>' not in text,
          'PostScript InputSlot=Tray3 with tray3: media position 5 (%d: %s)' % (status, errors))
    refusals = (
        # options, accessories, what the one-line reason says: what was asked, why not, what
        # to do, in the user's words (never the sheet's controls)
        (['sides=two-sided-long-edge'], '',
         'two-sided printing (sides=two-sided-long-edge) needs the duplex unit, which the printer '
         'does not have installed; if it has, name it: --installed duplex'),
        (['booklet=left'], '', 'booklet printing (booklet=left) needs the duplex unit'),
        (['job-retention=private', 'job-retention-pin=1234'], '', 'needs the printer hard disk'),
        (['job-retention=private'], 'disk',
         'a private job (job-retention=private) needs a four-digit PIN'),
        (['staple=true'], '', 'stapling (staple=true) needs the mailbox with stapler'),
        (['InputSlot=Tray3'], '', 'paper from Tray 3 (InputSlot=Tray3) needs an input accessory'),
        (['InputSlot=Tray4'], 'tray3', '--installed tray4'),
        (['number-up=4', 'booklet=left'], 'duplex',
         'booklet printing (booklet=left) cannot be combined with 4 pages to a sheet '
         '(number-up=4): a booklet puts its pages two to a side itself; leave out number-up'),
        (['finishings=4,5'], 'stapler', 'punching (finishings=5) is not done by this printer'),
        (['finishings=4'], '', 'stapling (finishings=4) needs the mailbox with stapler'),
        (['page-label=Secret'], '', 'page labels (page-label) are not printed'),
        ([], 'duplex,jetpack', 'no accessory jetpack'),
        ([], 'stapler,mailbox7', 'one output accessory'),
        (['job-retention-pin=12'], 'disk', 'go with job-retention'),
        # A value cannot end its quotes or its line in the sheet's script.
        (['MediaType=Plain"\nok'], '', 'MediaType'),
    )
    def refused(index, case):
        options, installed, reason = case
        out = os.path.join(work, 'refused-%d.pxl' % index)
        extra = ['--installed', installed] if installed else []
        status, errors = velpdf(velpdf_path, pdf, out, *extra, *options)
        name = ' '.join(extra + options)
        check(status == 2 and reason in errors and errors.count('\n') == 1 and
              'control ' not in errors and 'line ' not in errors,
              name + ': refused naming %s: %d %s' % (reason, status, errors))
        check(not os.path.exists(out), name + ': refused before anything prints')

    each(refused, refusals)


def grey_pixels(png, top, bottom):
    """The pixels of mid grey (the watermark's) in the rows from `top` to `bottom` (fractions)."""
    _, height, rows = load_compare().read_png(png)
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
        if drawn(data, data + ' watermark=Confidential: grey across the page'):
            check(counts[1] > counts[0] + 10000,
                  data + ' watermark=Confidential: grey across the page (%d grey pixels, %d '
                  'without)' % (counts[1], counts[0]))
    # On a 2-up sheet each page's watermark is page content placed with its page: both languages
    # print it whole (PostScript once cut it at the sheet's height in the page's coordinates).
    added = {}
    for data in ('@pclxl', '@postscript'):
        counts = []
        for options in ([], ['watermark=Confidential']):
            prefix = os.path.join(work, 'watermark-2up-%s-%d' % (data[1:], len(options)))
            out = prefix + '.prn'
            status, errors = velpdf(velpdf_path, pages, out, '--data', data, 'page-ranges=1-2',
                                    'number-up=2', *options)
            check(status == 0, data + ' number-up=2 ' + ' '.join(options) + ': prints (%d: %s)'
                  % (status, errors))
            png = render(out, prefix, postscript=data == '@postscript')
            counts.append(grey_pixels(png, 0.0, 1.0) if os.path.exists(png) else 0)
        added[data] = counts[1] - counts[0]
    ratio = added['@postscript'] / added['@pclxl'] if added['@pclxl'] > 0 else 0
    if drawn('@pclxl', 'number-up=2 watermark=Confidential: PostScript against PCL XL'):
        check(0.9 < ratio < 1.1, 'number-up=2 watermark=Confidential: as much watermark in PostScript '
              'as in PCL XL (%s grey pixels)' % added)


def faces_and_regions(velpdf_path, work, xlcheck):
    """Every face kind, region kind and colour space prints, matches MuPDF's rendering for both
    models, and leaves nothing out; faces that are not TrueType go as bitmap fonts sent once a
    job, never as outlines filled glyph by glyph."""
    faces = os.path.join(work, 'faces.pdf')
    make_pdf(os.path.join(HERE, 'faces.ps'), faces, ['-dPDFSETTINGS=/prepress'])
    subprocess.run([sys.executable, os.path.join(HERE, 'handmade.py'), work], check=True)
    documents = [faces] + [os.path.join(work, name + '.pdf')
                           for name in ('embedded-faces', 'cid-keyed-faces', 'base-faces',
                                        'regions', 'colours')]
    def compared(_, job):
        pdf, data = job
        name = os.path.basename(pdf)
        # In colour: the drawing is compared pixel for pixel; a grey job's pictures are dithered
        # (grey_jobs looks at those).
        run = fidelity(velpdf_path, work, pdf, data, name[:-4], ['print-color-mode=color'],
                       colour=True)
        # velpdf's own messages: nothing left out, no damage met.
        check('leaves out' not in run.stderr and 'damaged' not in run.stderr,
              name + ': prints whole with ' + data + ': ' + run.stderr)

    each(compared, [(pdf, data) for pdf in documents for data in ('@pclxl', '@postscript')])
    # Bitmap fonts: one per face and size, sent once for the two pages that use them; text is
    # text (the page's glyphs are not paths).
    text = dump(xlcheck, os.path.join(work, 'compare-faces-pclxl', 'job.prn'))
    headers = text.count('BeginFontHeader')
    check(headers == 7, 'faces.pdf: seven bitmap fonts for the two pages, not %d' % headers)
    check('FontFormat=ubyte:0' in text and text.count('Text ') >= 14,
          'faces.pdf: bitmap fonts and text operators')
    # The CID-keyed face's glyphs print (a face read without its charset would print nothing,
    # and match MuPDF's blank page as well).
    for data in ('pclxl', 'postscript'):
        if not drawn('@' + data, 'cid-keyed-faces.pdf: the glyphs print with ' + data):
            continue
        printed = os.path.join(work, 'compare-cid-keyed-faces-' + data, 'printed-001.png')
        dark = 0
        if os.path.exists(printed):
            _, _, rows = load_compare().read_png(printed)
            dark = sum(1 for row in rows for v in row if v < 96)
        check(dark > 5000, 'cid-keyed-faces.pdf: the glyphs print with %s (%d dark pixels)'
              % (data, dark))
    # Glyphs too large for a bitmap font print as outlines, not as nothing: the page of the
    # embedded faces has about MuPDF's ink (its 72-point word is a tenth of the page's ink).
    for data in ('pclxl', 'postscript'):
        if not drawn('@' + data, 'embedded-faces.pdf: the ink printed with ' + data):
            continue
        ink = []
        for picture in ('printed-001.png', 'mupdf-001.png'):
            path = os.path.join(work, 'compare-embedded-faces-' + data, picture)
            _, _, rows = load_compare().read_png(path)
            ink.append(sum(1 for row in rows for v in row if v < 96))
        check(ink[0] > 0.95 * ink[1], 'embedded-faces.pdf: %d dark pixels printed with %s, '
              'MuPDF %d' % (ink[0], data, ink[1]))
    text = dump(xlcheck, os.path.join(work, 'compare-embedded-faces-pclxl', 'job.prn'))
    check(text.count('BeginFontHeader') == 3,
          'embedded-faces.pdf: three fonts for two pages, not %d' % text.count('BeginFontHeader'))


def workers_alike(velpdf_path, work, xlcheck):
    """Pages read ahead on worker threads print the same job as pages read one by one on the
    printing thread, with the same messages in the same order: text in TrueType, Type 1 and
    Type 3 faces (bitmap fonts named in the order the pages meet them), a region, a damaged page
    and a page that cannot be read, in both models. The pages after a damaged page print too."""
    mixed = os.path.join(work, 'mixed.pdf')  # written by handmade.py
    faces = os.path.join(work, 'faces.pdf')
    for pdf, data in ((mixed, '@pclxl'), (mixed, '@postscript'), (faces, '@pclxl')):
        name = os.path.basename(pdf) + ' ' + data
        results = []
        for workers in ('1', '2', '4'):
            out = os.path.join(work, 'workers-%s.prn' % workers)
            if os.path.exists(out):
                os.remove(out)
            # Two workers from the environment, the others from the option.
            env = dict(os.environ, VELPDF_WORKERS='2')
            run = subprocess.run([velpdf_path, '-q', '--data', data, '-o', out, pdf] +
                                 ([] if workers == '2' else ['--workers', workers]),
                                 capture_output=True, text=True, env=env)
            results.append((run.returncode, run.stderr, open(out, 'rb').read()))
        serial = results[0]
        for workers, result in zip(('2', '4'), results[1:]):
            check(result[0] == serial[0] and result[1] == serial[1],
                  '%s: %s workers say what one says: %r, not %r'
                  % (name, workers, serial[:2], result[:2]))
            check(result[2] == serial[2], '%s: %s workers print the bytes one prints' % (name, workers))
        if pdf == mixed:
            check(serial[0] == 1 and serial[1] ==
                  'velpdf: page 5 is damaged; what could be read printed (its drawing '
                  'instructions are damaged)\nvelpdf: page 7 cannot be read: the page has no '
                  'usable size (none, or over 14400 points a side)\n',
                  '%s: the damaged page and the unreadable one named in turn: %r' % (name, serial[1]))
        if pdf == mixed and data == '@pclxl':
            job = os.path.join(work, 'workers-serial.prn')
            with open(job, 'wb') as f:
                f.write(serial[2])
            text = dump(xlcheck, job)
            check(text.count('BeginPage') == 7,
                  '%s: seven pages print (all but the unreadable one), not %d'
                  % (name, text.count('BeginPage')))


def plain_postscript(job):
    """A PostScript job with its Flate-coded page bodies (PF, then ASCII85 text to ~>) decoded."""
    parts = []
    at = 0
    while True:
        start = job.find(b'\nPF\r\n', at)
        if start < 0:
            break
        end = job.find(b'~>', start)
        parts.append(job[at:start + 1])
        text = re.sub(rb'\s', b'', job[start + 5:end])
        parts.append(zlib.decompress(base64.a85decode(text)))
        at = end + 2
    parts.append(job[at:])
    return b''.join(parts)


def jpeg_pictures(velpdf_path, work):
    """JPEG pictures of the PDF (made by Ghostscript's JPEG devices) reach the printer as their own
    files in both languages, and the pages match MuPDF's; a colour picture in a grey job, which
    the driver refuses, goes as the JPEG file of its luma (PostScript: both pictures through
    DCTDecode) and prints all the same."""
    source = os.path.join(work, 'jpeg-picture.ps')
    with open(source, 'w') as out:
        out.write('%!PS\n<< /PageSize [300 200] >> setpagedevice\n'
                  '0 1 299 { /x exch def 0 1 19 { /y exch def x 300 div y 20 div 1 x 300 div sub '
                  'setrgbcolor x y 10 mul 1 10 rectfill } for } for\n'
                  '0 setgray 40 40 moveto 260 160 lineto 8 setlinewidth stroke showpage\n')
    files = {}
    for name, device in (('colour', 'jpeg'), ('grey', 'jpeggray')):
        files[name] = os.path.join(work, 'jpeg-%s.jpg' % name)
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=' + device,
                        '-dJPEGQ=85', '-r72', '-o', files[name], source], check=True)
    page = os.path.join(work, 'jpeg-page.txt')
    with open(page, 'w') as out:
        out.write('%%%%MediaBox 0 0 612 792\n%%%%Image Im0 %s\n%%%%Image Im1 %s\n'
                  'q 300 0 0 200 100 500 cm /Im0 Do Q\n'
                  'q 150 150 200 200 re W n 240 0 0 160 150 100 cm /Im1 Do Q\n'
                  % (files['colour'], files['grey']))
    pdf = os.path.join(work, 'jpeg.pdf')
    subprocess.run(['mutool', 'create', '-o', pdf, page], check=True)
    contents = {name: open(path, 'rb').read() for name, path in files.items()}
    for data in ('@pclxl', '@postscript'):
        for options, sent in ((['print-color-mode=color'], ('colour', 'grey')),
                              ([], ('grey',))):
            what = 'JPEG pictures, %s %s' % (data, ' '.join(options) or 'grey')
            model = COLOUR[data] if options else data
            run = subprocess.run([COMPARE, '--velpdf', velpdf_path, '--data', model,
                                  '--language', data[1:], '--out',
                                  os.path.join(work, 'compare-jpeg-%s-%s' % (
                                      'grey' if options else 'colour', data[1:])), pdf] + options,
                                 capture_output=True, text=True)
            print('%s: %s' % (what, run.stdout), end='')
            if drawn(data, what + ': fidelity'):
                check(run.returncode == 0, what + ': fidelity')
            out = os.path.join(work, 'jpeg.' + data[1:])
            status, errors = velpdf(velpdf_path, pdf, out, '--data', model, *options)
            check(status == 0, what + ': prints (%d: %s)' % (status, errors))
            job = open(out, 'rb').read()
            if data == '@postscript':
                job = re.sub(rb'\s', b'', plain_postscript(job))
            for name, content in contents.items():
                carried = (content if data == '@pclxl' else base64.a85encode(content)) in job
                check(carried == (name in sent), '%s: the %s file %s' % (
                    what, name, 'is carried as it is' if name in sent else 'is not'))
            if data == '@postscript':
                check(job.count(b'/DCTDecodefilter') == 2,
                      '%s: both pictures go through DCTDecode (%d)'
                      % (what, job.count(b'/DCTDecodefilter')))


def fax_pictures(velpdf_path, work):
    """A page of a scan (a CCITT stencil mask under a clip, as scanners write them) prints as a
    stencil at the printer's resolution, not as a region of the page, and a one-bit grey picture
    beside it as a picture; both as MuPDF draws them, in both languages. One-bit pictures go to a
    PostScript printer coded as a fax (CCITTFaxDecode) when that is their shortest coding, the
    stencil painted through imagemask."""
    scan = os.path.join(work, 'fax-scan.pbm')
    text = os.path.join(work, 'fax-text.ps')
    with open(text, 'w') as out:
        out.write('%!PS\n/Helvetica-Bold 24 selectfont\n'
                  '0 1 5 { /i exch def 30 380 i 60 mul sub moveto '
                  '(Scanned line ) show i 3 string cvs show } for showpage\n')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pbmraw',
                    '-g1000x1100', '-r250', '-o', scan, text], check=True)
    source = os.path.join(work, 'fax.ps')
    with open(source, 'w') as out:
        out.write('%%!PS\n<< /PageSize [400 440] >> setpagedevice\n'
                  '/f (%s) (r) file def 3 { f 100 string readline pop pop } repeat\n'
                  'newpath 10 10 moveto 380 0 rlineto 0 420 rlineto -380 0 rlineto closepath '
                  'clip newpath\n'
                  'gsave 20 20 translate 360 396 scale 0 setgray\n'
                  '1000 1100 false [1000 0 0 -1100 0 1100] f imagemask grestore\n'
                  'gsave 300 380 translate 64 32 scale 64 32 1 [64 0 0 -32 0 32] '
                  '{ <0F0FF0F0AA55FF00> } image grestore showpage\n' % scan)
    pdf = os.path.join(work, 'fax.pdf')
    subprocess.run(['gs', '-q', '-dNOSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite',
                    '-dEncodeMonoImages=true', '-dMonoImageFilter=/CCITTFaxEncode',
                    '-dDownsampleMonoImages=false', '-dAutoFilterMonoImages=false', '-o', pdf,
                    source], check=True)
    # Drawn by MuPDF without smoothing, as a printer draws a mask: a page full of the edges of
    # one-bit art differs at each edge otherwise.
    for data in ('@postscript', '@pclxl'):
        run = subprocess.run([COMPARE, '--aliased', '--velpdf', velpdf_path, '--data', data,
                              '--language', data[1:], '--out',
                              os.path.join(work, 'compare-fax-' + data[1:]), pdf],
                             capture_output=True, text=True)
        print('fax %s: %s' % (data, run.stdout), end='')
        if drawn(data, 'fax pictures: fidelity with ' + data):
            check(run.returncode == 0, 'fax pictures: fidelity with ' + data)
    out = os.path.join(work, 'fax.ps.job')
    status, errors = velpdf(velpdf_path, pdf, out, '--data', '@postscript')
    check(status == 0, 'fax pictures: print (%d: %s)' % (status, errors))
    loud = subprocess.run([velpdf_path, '-o', out + '.loud', '--data', '@postscript', pdf],
                          capture_output=True, text=True)
    check('region' not in loud.stderr, 'fax pictures: no region (%s)' % loud.stderr)
    job = plain_postscript(open(out, 'rb').read()) if status == 0 else b''
    check(job.count(b'/CCITTFaxDecode') >= 1, 'fax pictures: coded as a fax in PostScript')
    check(job.count(b'>> imagemask') == 1, 'fax pictures: the scan is painted through imagemask')


def grey_jobs(velpdf_path, work, xlcheck):
    """A job that asks for no colour prints grey, as the printer model is: the PCL XL job sets no
    RGB colour space, both languages draw no coloured pixel, and pictures go as grey pixels, in a
    third of the colour job's bytes or less. Colour asked of the grey model prints the grey job,
    with the print system's warning; asked of a colour model, the driver sends colour."""
    warning = 'print-color-mode=color: this printer prints no colour; printed in grey'
    for name in ('colours', 'regions'):
        pdf = os.path.join(work, name + '.pdf')
        for data in ('@pclxl', '@postscript'):
            sizes = {}
            jobs = {}
            for kind, model, options in (
                    ('grey', data, []),
                    ('colour-of-grey', data, ['print-color-mode=color']),
                    ('colour', COLOUR[data], ['print-color-mode=color'])):
                colour = kind == 'colour'
                what = '%s.pdf %s %s' % (name, data, kind)
                out = os.path.join(work, 'grey-%s-%s.%s' % (name, kind, data[1:]))
                status, errors = velpdf(velpdf_path, pdf, out, '--data', model, *options)
                check(status == 0, what + ': prints (%d: %s)' % (status, errors))
                check((warning in errors) == (kind == 'colour-of-grey'),
                      what + ': warns that the model prints grey only when colour is asked of it'
                      ' (%s)' % errors)
                sizes[kind] = os.path.getsize(out)
                jobs[kind] = open(out, 'rb').read()
                if kind == 'colour-of-grey':
                    check(jobs[kind] == jobs['grey'], what + ': prints the grey job')
                    continue
                if data == '@pclxl':
                    rgb = 'ColorSpace=ubyte:2' in dump(xlcheck, out)
                    check(rgb == colour, what + ': %s RGB colour space' % (
                        'sets the' if colour else 'sets no'))
                if not drawn(data, what + ': drawn'):
                    continue
                picture = render(out, out, data == '@postscript')
                _, _, rows = load_compare().read_png(picture, rgb=True)
                coloured = sum(1 for row in rows for i in range(0, len(row), 3)
                               if max(row[i:i + 3]) - min(row[i:i + 3]) > 8)
                check((coloured > 1000) == colour,
                      what + ': %d coloured pixels drawn' % coloured)
            # The pictures of the regions: a byte a pixel, or less, where colour takes three.
            check(name != 'regions' or sizes['grey'] * 3 <= sizes['colour'] * 1.05,
                  '%s.pdf %s: the grey job (%d bytes) is about a third of the colour one (%d) '
                  'or less' % (name, data, sizes['grey'], sizes['colour']))


def grey_tones(velpdf_path, work):
    """On a grey PCL XL printer, gradients and pictures keep their tones: a shading's region, a
    grey picture and a colour one, each denser than the printer's resolution over three, drawn
    by the interpreter at 600 dpi and averaged to 100 dpi, show at least 64 grey levels along a
    row (dithered by the driver, they showed 17); and the job stays within Ghostscript's PCL XL
    (pxlmono) job of the same page."""
    if not drawn('@pclxl', 'grey tones: drawn'):
        return
    sys.path.insert(0, HERE)
    from handmade import Pdf
    width, height = 4000, 400
    ramp = bytes(x * 255 // (width - 1) for x in range(width))
    pdf = Pdf()
    shading = pdf.add('<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [36 0 576 0] /Function '
                      '<< /FunctionType 2 /Domain [0 1] /C0 [0 0.2 0.9] /C1 [1 0.9 0.1] /N 1 >> '
                      '/Extend [true true] >>')
    grey = pdf.add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray'
                   ' /BitsPerComponent 8 /Filter /FlateDecode >>' % (width, height),
                   zlib.compress(ramp * height))
    colour = pdf.add('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace '
                     '/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode >>' % (width, height),
                     zlib.compress(b''.join(bytes((v, v // 2, 255 - v)) for v in ramp) * height))
    # Three bands 540 points wide and 40 high, their tops 52, 112 and 172 points down the page.
    pdf.page('q 36 700 540 40 re W n /S sh Q q 540 0 0 40 36 640 cm /G Do Q '
             'q 540 0 0 40 36 580 cm /C Do Q',
             '<< /Shading << /S %s >> /XObject << /G %s /C %s >> >>' % (shading, grey, colour))
    source = os.path.join(work, 'grey-tones.pdf')
    pdf.write(source)
    job = os.path.join(work, 'grey-tones.prn')
    status, errors = velpdf(velpdf_path, source, job, '--data', '@pclxl')
    check(status == 0, 'grey tones: prints (%d: %s)' % (status, errors))
    prefix = os.path.join(work, 'grey-tones-600')
    subprocess.run([PXL2PNG, '-r', '600', job, prefix], stdout=subprocess.DEVNULL)
    _, _, rows = load_compare().read_png(prefix + '-001.png')
    for name, top in (('shading', 52), ('grey picture', 112), ('colour picture', 172)):
        # A row of 6 x 6 means across the band's middle, 4 points in from its ends.
        y = (top + 17) * 600 // 72
        means = set()
        for x in range(40 * 600 // 72, 572 * 600 // 72 - 6, 6):
            means.add(round(sum(sum(rows[y + k][x:x + 6]) for k in range(6)) / 36))
        check(len(means) >= 64, 'grey tones, %s: %d grey levels along a row, not 64 or more'
              % (name, len(means)))
    peer = os.path.join(work, 'grey-tones-gs.pxl')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pxlmono', '-o', peer,
                    source], stdout=subprocess.DEVNULL)
    if os.path.exists(peer):
        check(os.path.getsize(job) <= os.path.getsize(peer), 'grey tones: the job (%d bytes) is '
              'no larger than Ghostscript\'s (%d)' % (os.path.getsize(job),
                                                     os.path.getsize(peer)))


def compare_placement():
    """The comparison puts a page printed at its size on a larger paper in the paper's middle, as
    velpdf does: ink there matches, ink elsewhere (such as the page at the paper's corner) does
    not; a picture a pixel larger from rounding is compared as it is."""
    compare = load_compare()

    def page(width, height, ink):
        # White, with black squares at (left, top, side).
        rows = [bytearray(b'\xff' * width) for _ in range(height)]
        for left, top, side in ink:
            for y in range(top, top + side):
                rows[y][left:left + side] = b'\x00' * side
        return width, height, [bytes(row) for row in rows]

    reference = page(20, 30, [(4, 4, 12)])
    for name, printed, differs in (
            ('centred on a larger paper', page(60, 90, [(24, 34, 12)]), False),
            ('at the larger paper\'s corner', page(60, 90, [(4, 4, 12)]), True),
            ('centred, with ink beside it', page(60, 90, [(24, 34, 12), (2, 2, 6)]), True)):
        fraction = compare.compare(compare.centred(reference, printed), printed, 64, None)
        check((fraction > 0) == differs, 'compare, %s: %.4f of the pixels differ' % (name, fraction))
    check(compare.centred(reference, page(22, 31, [])) is reference,
          'compare: a picture two pixels larger or less is compared as it is')


def main():
    velpdf_path, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    colour_models(velpdf_path, work)
    compare_placement()
    pages = os.path.join(work, 'pages.pdf')
    make_pdf(os.path.join(HERE, 'pages.ps'), pages)

    # Fidelity of every page, both models.
    for data in ('@pclxl', '@postscript'):
        fidelity(velpdf_path, work, pages, data, 'pages')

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
    # However the job ends (printed, refused, killed while it prints), its temporary folder
    # goes; a kill ends velpdf by the same signal. The printed job is this one.
    private_temp = os.path.join(work, 'temp')
    os.makedirs(private_temp, exist_ok=True)
    environment = dict(os.environ, TMPDIR=private_temp)
    status, errors = velpdf(velpdf_path, hundred, os.path.join(work, 'hundred.pxl'),
                            env=environment)
    check(status == 0, 'the 100-page document prints (%d: %s)' % (status, errors))
    check(os.listdir(private_temp) == [],
          'printed: no temporary folder left (%s)' % os.listdir(private_temp))
    xlcheck = os.path.join(os.path.dirname(velpdf_path), '..', 'xlcheck', 'xlcheck')
    check(dump(xlcheck, os.path.join(work, 'hundred.pxl')).count('BeginPage') == 100,
          'the 100-page job has 100 pages')
    # Standard input is kept on disk, read in blocks to its end: the same document (several
    # blocks long) through a pipe prints the same pages, and its copy goes with the job's
    # folder, whether the job ends or is ended.
    piped_out = os.path.join(work, 'hundred-piped.pxl')
    with open(hundred, 'rb') as source:
        piped = subprocess.run([velpdf_path, '-q', '-o', piped_out, '-'], stdin=source,
                               env=environment, capture_output=True, text=True)
    check(piped.returncode == 0, 'the 100-page document prints from standard input (%d: %s)'
          % (piped.returncode, piped.stderr))
    check(dump(xlcheck, piped_out).count('BeginPage') == 100,
          'the 100-page job from standard input has 100 pages')
    # "-o -" is standard output, as "-" is standard input: no file named "-".
    with open(hundred, 'rb') as source:
        dashed = subprocess.run([velpdf_path, '-q', '-o', '-', '-'], stdin=source, cwd=work,
                                env=environment, capture_output=True)
    with open(piped_out, 'rb') as piped_job:
        check(dashed.returncode == 0 and dashed.stdout == piped_job.read()
              and not os.path.exists(os.path.join(work, '-')),
              '-o -: the job on standard output (%d, %d bytes)'
              % (dashed.returncode, len(dashed.stdout)))
    with open(hundred, 'rb') as source:
        job = subprocess.Popen([velpdf_path, '-q', '-'], stdin=source, env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        first = job.stdout.read(1)
        job.send_signal(signal.SIGTERM)
        job.stdout.read()
        status = job.wait(timeout=60)
    check(first != b'' and status == -signal.SIGTERM,
          'standard input, SIGTERM: ends as it should (%d)' % status)
    check(os.listdir(private_temp) == [],
          'standard input: no copy left (%s)' % os.listdir(private_temp))

    for name, options, signal_sent in (('refused', ['sides=three'], None),
                                       ('SIGTERM', [], signal.SIGTERM),
                                       ('SIGINT', [], signal.SIGINT)):
        job = subprocess.Popen([velpdf_path, '-q', hundred] + options, env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if signal_sent is not None:
            first = job.stdout.read(1)  # the job is under way, its folder made
            job.send_signal(signal_sent)
            check(first != b'', name + ': the first bytes come before the end')
        job.stdout.read()
        status = job.wait(timeout=60)
        check(status == (-signal_sent if signal_sent else 2 if options else 0),
              name + ': ends as it should (%d)' % status)
        check(os.listdir(private_temp) == [],
              name + ': no temporary folder left (%s)' % os.listdir(private_temp))

    # Bad inputs: exit 2, one line, no printer bytes.
    empty = os.path.join(work, 'empty.pdf')
    open(empty, 'wb').close()
    text = os.path.join(work, 'text.pdf')
    with open(text, 'w') as out:
        out.write('plain text, no PDF\n')
    encrypted = os.path.join(work, 'encrypted.pdf')
    make_pdf(os.path.join(HERE, 'pages.ps'), encrypted,
             ['-sOwnerPassword=owner', '-sUserPassword=user', '-dEncryptionR=3', '-dKeyLength=128'])
    # Permissions that do not allow printing (bit 3 clear), under RC4 keys of 128 and 40 bits and
    # an AES key of 256 bits (MuPDF's writer); the print system's chain refuses such a PDF, and so
    # does velpdf, unless its owner's password is given.
    # Printing at low quality only (bit 12 clear) is printing allowed.
    permitted = {}
    for name, permissions, key in (('no-printing', -3904, ['-dEncryptionR=3', '-dKeyLength=128']),
                                   ('no-printing-40', -64, ['-dEncryptionR=2', '-dKeyLength=40']),
                                   ('low-quality', -3900, ['-dEncryptionR=3', '-dKeyLength=128'])):
        permitted[name] = os.path.join(work, name + '.pdf')
        make_pdf(os.path.join(HERE, 'pages.ps'), permitted[name],
                 ['-sOwnerPassword=owner', '-dPermissions=%d' % permissions] + key)
    permitted['no-printing-aes'] = os.path.join(work, 'no-printing-aes.pdf')
    subprocess.run(['mutool', 'clean', '-E', 'aes-256', '-O', 'owner', '-P', '-3904', pages,
                    permitted['no-printing-aes']], check=True)
    unreadable = os.path.join(work, 'unreadable.pdf')
    with open(unreadable, 'wb') as out:
        out.write(open(pages, 'rb').read())
    os.chmod(unreadable, 0)
    fifo = os.path.join(work, 'named-pipe.pdf')
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    out = os.path.join(work, 'bad.prn')
    bad_inputs = [
        ('empty', empty, [], 'empty'),
        ('not found', os.path.join(work, 'absent.pdf'), [], 'cannot read the file (No such file'),
        ('a folder', work, [], 'cannot read the file (it is a folder)'),
        ('a device', '/dev/zero', [], 'cannot read the file (it is a character device, not a file)'),
        ('a named pipe', fifo, [], 'cannot read the file (it is a pipe, not a file; give it on '
         'standard input)'),
        ('not a PDF', text, [], 'not a PDF'),
        ('encrypted', encrypted, [], 'encrypted'),
        ('printing forbidden', permitted['no-printing'], [],
         "the PDF's permissions do not allow printing (only its owner's password lifts them)"),
        ('printing forbidden, 40-bit', permitted['no-printing-40'], [], 'do not allow printing'),
        ('printing forbidden, AES-256', permitted['no-printing-aes'], [], 'do not allow printing'),
        ('printing forbidden, not the owner', permitted['no-printing'], ['--password', 'user'],
         "do not allow printing (the password given is not its owner's)"),
        ('refused option', pages, ['sides=three-sided'], 'sides takes'),
        ('a number-up it has not', pages, ['number-up=3'], 'number-up takes 1, 2, 4, 6, 9, 16\n')]
    if not os.access(unreadable, os.R_OK):  # root reads it all the same
        bad_inputs.append(('no permission', unreadable, [], 'cannot read the file (Permission denied)'))
    for name, pdf, options, reason in bad_inputs:
        status, errors = velpdf(velpdf_path, pdf, out, *options)
        check(status == 2, name + ': exit 2, not %d' % status)
        check(reason in errors and errors.count('\n') == 1, name + ': one line naming why: ' + errors)
        check(not os.path.exists(out) or os.path.getsize(out) == 0, name + ': no printer bytes')
    # A write that fails ends the job with the system's reason, once: nothing printed, exit 2.
    reader, writer = os.pipe()
    os.close(reader)
    for name, target, reason in (('a full disk', '/dev/full', 'cannot write /dev/full: No space '
                                  'left on device'),
                                 ('a closed pipe', None, 'cannot write to the printer: Broken '
                                  'pipe')):
        command = [velpdf_path, '-q'] + (['-o', target] if target else []) + [pages]
        run = subprocess.run(command, stdout=writer if target is None else subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, timeout=120)
        check(run.returncode == 2 and run.stderr == 'velpdf: %s\n' % reason,
              '%s: exit 2 and one line of the reason (%d: %s)' % (name, run.returncode, run.stderr))
    os.close(writer)
    # Endless input is judged by its first bytes, not read to its end.
    with open('/dev/zero', 'rb') as zeros:
        run = subprocess.run([velpdf_path, '-o', out, '-'], stdin=zeros, capture_output=True,
                             text=True, timeout=60)
    check(run.returncode == 2 and run.stderr == 'velpdf: standard input: the file is not a PDF '
          '(no %PDF- header)\n', 'endless zeros on standard input: refused at once (%d: %s)'
          % (run.returncode, run.stderr))
    # A selection of no page (a range wholly past the end, the even sides of one side) prints
    # nothing and is done: exit 0, the file left empty, one line saying so.
    for options in (['page-ranges=9-12'], ['page-ranges=4-2147483647'],
                    ['page-set=even', 'page-ranges=1']):
        with open(out, 'wb') as stale:
            stale.write(b'an earlier job')
        run = subprocess.run([velpdf_path, '-q', '-o', out, pages] + options,
                             capture_output=True, text=True)
        check(run.returncode == 0 and os.path.getsize(out) == 0 and
              'nothing is printed' in run.stderr and run.stderr.count('\n') == 1,
              ' '.join(options) + ': nothing printed, exit 0, one line (%d: %s)'
              % (run.returncode, run.stderr))
    status, _ = velpdf(velpdf_path, encrypted, out, '--password', 'user')
    check(status == 0, 'encrypted with its password prints')
    for name, pdf, options in (('printing forbidden, its owner', 'no-printing',
                                ['--password', 'owner']),
                               ('printing at low quality', 'low-quality', [])):
        status, errors = velpdf(velpdf_path, permitted[pdf], out, *options)
        check(status == 0 and errors == '' and os.path.getsize(out) > 0,
              '%s: prints (%d: %s)' % (name, status, errors))
    # Without -o, on a terminal: refused, and nothing reaches the terminal.
    leader, follower = pty.openpty()
    run = subprocess.run([velpdf_path, '-q', pages], stdout=follower, stderr=subprocess.PIPE,
                         text=True)
    os.close(follower)
    os.set_blocking(leader, False)
    try:
        shown = os.read(leader, 4096)
    except OSError:  # nothing written (EAGAIN), or the terminal already gone (EIO)
        shown = b''
    os.close(leader)
    check(run.returncode == 2 and run.stderr == 'velpdf: the job would go to a terminal; use -o '
          'FILE or a pipe\n' and shown == b'',
          'to a terminal: refused (%d: %s), nothing shown (%r)' % (run.returncode, run.stderr,
                                                                    shown[:40]))

    # Damaged files read past: every page prints, exit 0, and standard error says what was met
    # (pages left out exit 1: mixed.pdf above; nothing printed exits 2).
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
        check(status == 0, name + ': exit 0, not %d (%s)' % (status, errors))
        check(os.path.exists(out) and os.path.getsize(out) > 0, name + ': the readable pages print')
        check('damaged' in errors or 'cannot be read' in errors, name + ': says so: ' + errors)

    faces_and_regions(velpdf_path, work, xlcheck)
    workers_alike(velpdf_path, work, xlcheck)
    probe_layout(velpdf_path, work)
    probe_fit_and_scale(velpdf_path, work, xlcheck)
    probe_job(velpdf_path, work, xlcheck)
    probe_watermark(velpdf_path, work, pages)
    jpeg_pictures(velpdf_path, work)
    fax_pictures(velpdf_path, work)
    grey_jobs(velpdf_path, work, xlcheck)
    grey_tones(velpdf_path, work)
    print('%d failures' % len(FAILURES))
    if FAILURES:
        return 1
    if SKIPPED:
        print('SKIPPED: %d checks of drawn PCL XL pages (%s), the others passed: %s'
              % (len(SKIPPED), '; '.join(SKIPPED[:3]) + ('; ...' if len(SKIPPED) > 3 else ''),
                 load_compare().interpreter_missing()))
        return 77
    return 0


if __name__ == '__main__':
    sys.exit(main())
