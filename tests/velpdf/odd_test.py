#!/usr/bin/env python3
"""velpdf on odd and hostile PDFs (odd.py), in both languages: each prints as MuPDF draws it, the
PCL XL job within what the language takes (xlcheck, and the interpreter draws it cleanly), or
velpdf names what it leaves out and exits as the rule for pages left out says.

    odd_test.py VELPDF WORKDIR

The PCL XL pages are drawn by the PCL XL interpreter ($VEL_PXL2PNG, else
../shared/tools/pclxl/pxl2png beside the checkout), the PostScript by Ghostscript, MuPDF's by
MuPDF without anti-aliasing, as the printers draw (tools/velpdf/compare --aliased). Exit 77
(skipped) when the interpreter is missing.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import odd  # noqa: E402

COMPARE = os.path.join(HERE, '..', '..', 'tools', 'velpdf', 'compare')
CUPS_FORM = '/usr/share/cups/data/form_english.pdf'
FAILURES = []
# The pages print in colour, as MuPDF draws them, on models that print it (the shipped ones print
# grey), by the shipped model they stand for: written by veldata --colour (main).
COLOUR = ('print-color-mode=color',)
COLOUR_MODELS = {}

# name: (exit status, what velpdf says (all of it, '' for nothing), how the pages are compared
# with MuPDF's: 'aliased' (line art, MuPDF drawing without anti-aliasing as the printers do),
# 'smooth' (translucency, which MuPDF draws without anti-aliasing as if opaque) or not at all)
CASES = {
    # Dash patterns past the language's 20 entries (and past MuPDF's declared 32), of dashes under
    # a pixel, of phases past the pattern's length or negative, of zeros.
    'long-dashes': (0, 'region', 'aliased'),
    'tiny-dashes': (0, '', 'aliased'),
    'dash-phases': (0, '', 'aliased'),
    # Strokes wider than a pen's 16 bits, of 1e30, and dashed past a pen's range.
    'wide-strokes': (0, 'region', 'aliased'),
    # Paths reaching past what the print path carries (1e9 and 1e30 points): their geometry kept.
    'huge-coordinates': (0, 'region', 'aliased'),
    # Damaged embedded TrueType faces: a loca table cut short past the glyphs the text uses, and
    # inside them (32-bit locations), a glyf table cut inside them (16-bit locations): what MuPDF
    # draws (boxes or nothing for the glyphs cut off) in both languages, the text named; and a
    # font program that jumps back on itself (hinted, its glyphs have no ink: they print as MuPDF
    # draws them, named).
    'cut-loca-face': (0, '', 'smooth'),
    'cut-loca-letters': (0, 'velpdf: page 1 leaves out text in the embedded face CutLetters whose '
                            'glyphs have no outline (its glyph tables are damaged)\n', 'smooth'),
    'short-glyf-face': (0, 'velpdf: page 1 leaves out text in the embedded face ShortGlyf whose '
                           'glyphs have no outline (its glyph tables are damaged)\n', 'smooth'),
    # A face FreeType does not read: MuPDF's own face in its place, glyphs stretched to the
    # document's widths (a stretched i past the size MuPDF draws as a bitmap printed nothing).
    'substituted-face': (0, 'velpdf: page 1 is damaged; what could be read printed (a font is '
                            'damaged)\n', 'aliased'),
    # Its glyphs past the size MuPDF draws as bitmaps print as outlines, unhinted, named too.
    'looping-face': (0, 'velpdf: page 1: the embedded face Looping prints as bitmaps of its glyphs '
                        '(its font program fails)\nvelpdf: page 1: the embedded face Looping '
                        'prints as outlines of its glyphs (its font program fails)\n', 'smooth'),
    # A location table whose directory length is short, its entries in place: FreeType reads
    # them, MuPDF draws every glyph, and so do both languages, without a word.
    'loca-length-short': (0, '', 'smooth'),
    # Embedded faces of one family name with other glyphs (and one without a cmap, which goes as
    # bitmaps): each prints its own glyphs, not those of the face downloaded first by that name.
    'same-named-faces': (0, 'velpdf: page 1 is damaged; what could be read printed (a font is '
                            'damaged)\n', 'aliased'),
    # Glyph numbers past a face's glyphs (through a composite font's codes and its CIDToGIDMap):
    # nothing, as MuPDF draws, not the face's missing glyph.
    'glyphs-past-the-face': (0, '', 'aliased'),
    # Entries of the page tree that are no page: named, the others print.
    'looping-page-tree': (1, 'velpdf: page 2 cannot be read: the page tree loops back on itself '
                             'here (cycle in page tree)\n', None),
    'freed-page': (1, 'velpdf: page 1 cannot be read: the page tree names an object that is not a '
                      'page\n', None),
    # CUPS's banner form: a glyph too large for FreeType's rasterizer at 600 dpi (MuPDF draws
    # its outline) is no damage. (Its dotted rules, fills of 0.1 pt, are not compared at 100
    # dpi: a renderer that draws the 600-dpi job at a lower resolution makes them heavier.)
    'form_english': (0, '', None),
    # Tiling patterns: of a step of a millionth of a point (more cells than can be placed, left
    # out and named; MuPDF places them for ever, so it is not compared), and of ordinary,
    # negative, zero, huge and singular steps, and one whose cell fills with itself.
    'tiny-tiling': (0, 'velpdf: page 1 leaves out a tiling pattern of cells too small to '
                       'place\n', None),
    'tiling-extremes': (0, 'velpdf: page 2 is damaged; what could be read printed (its drawing '
                           'nests deeper than the reader follows)\n', 'aliased'),
    # Dotted rules of bars 0.1 point thick, 0.4 apart: every bar prints (bars_printed).
    'dotted-rules': (0, '', 'aliased'),
    # Transparency groups nested 80 deep print whole; past MuPDF's exception stack, what MuPDF
    # draws, the depth named (a damaged page that printed: exit 0).
    'groups-80': (0, 'region', 'smooth'),
    'groups-90': (0, 'velpdf: page 1 is damaged; what could be read printed (its forms nest 90 '
                     'deep, deeper than the reader follows)\n', 'smooth'),
    'groups-500': (0, 'velpdf: page 1 is damaged; what could be read printed (its forms nest '
                      '500 deep, deeper than the reader follows)\n', 'smooth'),
    # Two-colour pictures whose second colour is black (a scan's white first pixel): each colour
    # prints as itself, not as the first.
    'odd-indexed': (0, '', 'aliased'),
    # Images whose coding is damaged print as MuPDF draws them; a JPEG file with garbage in place
    # of its end marker goes as pixels, not to the printer (which refuses it); the page MuPDF
    # cannot draw (JPEG 2000 of garbage) is named.
    'damaged-codings': (1, 'velpdf: page 2 cannot be read: its content is damaged\n', 'aliased'),
    # Sides of 65,535 pixels and more, past the driver's 16-bit rectangles: shrunk, not wrapped
    # into a black box or nothing.
    'long-thin-images': (0, '', 'aliased'),
    # Colour-key masks (the image has alpha) print as regions, not left out as undecodable;
    # image and soft masks of odd sizes and depths.
    'odd-masks': (0, 'region', 'aliased'),
    # Annotations by their Print, Hidden and NoView flags and appearance states, and optional
    # content that is off.
    'annotations': (0, '', 'aliased'),
    # A page as a printer sees it, not a viewer: annotations for paper, layers set for printing.
    'print-intent': (0, '', 'aliased'),
    # Pages whose box is not their media box (turned, given corner to corner, of a user unit,
    # across the media box, with bleed and trim boxes), drawing past every edge: cut at the box
    # (boxes_cut, which compares them on Letter: the interpreter draws the small paper velpdf
    # picks for them as Letter, the page off its centre).
    'odd-boxes': (0, '', None),
}


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def interpreter():
    return os.environ.get('VEL_PXL2PNG') or os.path.join(HERE, '..', '..', '..', 'shared', 'tools',
                                                         'pclxl', 'pxl2png')


def run_case(velpdf, xlcheck, work, name, data):
    status, says, compared = CASES[name]
    pdf = os.path.join(work, name + '.pdf')
    label = '%s %s' % (name, data)
    job = os.path.join(work, '%s-%s.prn' % (name, data[1:]))
    if os.path.exists(job):
        os.remove(job)
    try:
        run = subprocess.run([velpdf, '--data', COLOUR_MODELS[data], '-o', job, pdf] +
                             list(COLOUR),
                             capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        check(False, label + ': velpdf takes more than two minutes')
        return
    check(run.returncode == status, '%s: exit %d, not %d (%s)' % (label, status, run.returncode,
                                                                run.stderr))
    check(says in run.stderr if says else run.stderr == '',
          '%s: says %r, not %r' % (label, says, run.stderr))
    if data == '@pclxl':
        findings = subprocess.run([xlcheck, job], capture_output=True, text=True)
        check(findings.returncode == 0, label + ': the job passes xlcheck: ' + findings.stdout)
        drawn = subprocess.run([interpreter(), job, os.path.join(work, name + '-drawn')],
                               capture_output=True, text=True)
        check(drawn.returncode == 0, label + ': the interpreter draws the job: ' + drawn.stdout)
    if compared:
        out = os.path.join(work, 'compare-%s-%s' % (name, data[1:]))
        pages = subprocess.run([COMPARE, '--velpdf', velpdf, '--data', COLOUR_MODELS[data],
                                '--language', data[1:], '--out', out, pdf] +
                               list(COLOUR) + (['--aliased'] if compared == 'aliased' else []),
                               capture_output=True, text=True)
        print('%s: %s' % (label, pages.stdout), end='')
        check(pages.returncode == 0, label + ': as MuPDF draws it')


def pages_printed(xlcheck, work):
    """The pages the page-tree cases print: those that are pages, in their colours."""
    for name, count in (('looping-page-tree', 2), ('freed-page', 2)):
        dump = subprocess.run([xlcheck, os.path.join(work, name + '-pclxl.prn'), '--dump'],
                              capture_output=True, text=True).stdout
        check(dump.count('BeginPage') == count, '%s: %d pages print, not %d'
              % (name, count, dump.count('BeginPage')))


def bars_printed(work):
    """The dotted rules print every bar, one dark run each along the rule, at the printers'
    600 dpi: the print path, which places points on whole pixels, printed two bars of three."""
    from importlib.machinery import SourceFileLoader
    read_png = SourceFileLoader('compare', COMPARE).load_module().read_png
    dark = re.compile(rb'[\x00-\x7f]+')
    for language in ('pclxl', 'postscript'):
        job = os.path.join(work, 'dotted-rules-%s.prn' % language)
        prefix = os.path.join(work, 'dotted-rules-%s-600' % language)
        if language == 'pclxl':
            subprocess.run([interpreter(), '-r', '600', job, prefix], stdout=subprocess.DEVNULL)
        else:
            subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pnggray',
                            '-r600', '-o', prefix + '-001.png', job], stdout=subprocess.DEVNULL)
        _, _, rows = read_png(prefix + '-001.png')
        inked = [y for y, row in enumerate(rows) if min(row) < 128] or [0]
        band = rows[inked[0]:inked[-1] + 1]
        across = max(len(dark.findall(bytes(row))) for row in band)
        down = max(len(dark.findall(bytes(column))) for column in zip(*band))
        check((across, down) == (100, 60), 'dotted-rules %s: bars printed along the rules %d '
              'and %d, not 100 and 60' % (language, across, down))


def text_inked(work):
    """The text of the damaged faces MuPDF draws prints in both languages: its ink beside
    MuPDF's (drawn at 100 dpi by the comparisons), where a pixel compare passes a page that lost
    a line of text (text is a few per cent of it)."""
    def ink(png):
        return sum(1 for row in read_png(png)[2] for v in row if v < 128)
    for name in ('looping-face', 'loca-length-short', 'cut-loca-face'):
        for language in ('pclxl', 'postscript'):
            out = os.path.join(work, 'compare-%s-%s' % (name, language))
            mupdf, printed = ink(os.path.join(out, 'mupdf-001.png')), ink(os.path.join(
                out, 'printed-001.png'))
            check(0.85 * mupdf <= printed <= 1.35 * mupdf, '%s %s: text ink %d beside MuPDF\'s %d'
                  % (name, language, printed, mupdf))


def read_png(path):
    from importlib.machinery import SourceFileLoader
    return SourceFileLoader('compare', COMPARE).load_module().read_png(path)


def drawn(job, prefix):
    """The job's pages drawn at 100 dpi (the interpreter or Ghostscript), as grey rows."""
    for old in os.listdir(os.path.dirname(prefix)):
        if old.startswith(os.path.basename(prefix) + '-'):
            os.remove(os.path.join(os.path.dirname(prefix), old))
    if job.endswith('pclxl.prn'):
        subprocess.run([interpreter(), job, prefix], stdout=subprocess.DEVNULL)
    else:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pnggray', '-r100',
                        '-o', prefix + '-%03d.png', job], stdout=subprocess.DEVNULL)
    pages, n = [], 1
    while os.path.exists('%s-%03d.png' % (prefix, n)):
        pages.append(read_png('%s-%03d.png' % (prefix, n)))
        n += 1
    return pages


def intent_printed(work):
    """The print intent's marks: each printed where a printer prints it, none where it does not
    (the page is printed at its size on Letter: 100 dpi, y down)."""
    for language in ('pclxl', 'postscript'):
        pages = drawn(os.path.join(work, 'print-intent-%s.prn' % language),
                      os.path.join(work, 'print-intent-%s-100' % language))
        if not pages:
            check(False, 'print-intent %s: no page drawn' % language)
            continue
        _, _, rows = pages[0]
        for cells, inked in ((odd.INTENT_PRINTED, True), (odd.INTENT_LEFT_OUT, False)):
            for x, y in cells:
                grey = rows[(792 - y - 10) * 100 // 72][(x + 10) * 100 // 72]
                check((grey < 160) == inked, 'print-intent %s: the mark at %d,%d is %s' %
                      (language, x, y, 'left out' if inked else 'printed'))


def ink_box(rows):
    """The width and height in pixels of what is inked on a drawn page (0, 0: nothing)."""
    inked = [y for y, row in enumerate(rows) if min(row) < 128]
    if not inked:
        return 0, 0
    columns = [x for x, column in enumerate(zip(*rows[inked[0]:inked[-1] + 1]))
               if min(column) < 128]
    return columns[-1] - columns[0] + 1, inked[-1] - inked[0] + 1


def boxes_cut(velpdf, work):
    """Every page of odd-boxes prints its box and nothing past it, in both languages, however it
    is placed or sized: on the paper velpdf picks, on Letter, at 150 %, and fitted to A4 (its
    box's shape). The frame inside the box's edge marks it: what is inked is the box."""
    pdf = os.path.join(work, 'odd-boxes.pdf')
    for options, scale in (([], 1), (['media=Letter'], 1), (['natural-scaling=150'], 1.5),
                           (['media=A4', 'print-scaling=fit'], None)):
        for language in ('pclxl', 'postscript'):
            label = 'odd-boxes %s %s' % (language, ' '.join(options) or 'plain')
            if options == ['media=Letter']:
                # As MuPDF draws them, centred on the paper; the pages compared are those judged.
                out = os.path.join(work, 'compare-odd-boxes-' + language)
                compared = subprocess.run([COMPARE, '--velpdf', velpdf, '--data', '@' + language,
                                           '--out', out, '--aliased', pdf] + options,
                                          capture_output=True, text=True)
                print('%s: %s' % (label, compared.stdout), end='')
                check(compared.returncode == 0, label + ': as MuPDF draws it')
                pages = [read_png(os.path.join(out, 'printed-%03d.png' % n))
                         for n in range(1, len(odd.ODD_BOXES) + 1)
                         if os.path.exists(os.path.join(out, 'printed-%03d.png' % n))]
            else:
                job = os.path.join(work, 'boxes-%s.prn' % language)
                run = subprocess.run([velpdf, '-q', '--data', '@' + language, '-o', job, pdf] +
                                     options, capture_output=True, text=True)
                check(run.returncode == 0, '%s: exit %d (%s)' % (label, run.returncode, run.stderr))
                pages = drawn(job, os.path.join(work, 'boxes-%s-100' % language))
            check(len(pages) == len(odd.ODD_BOXES), '%s: %d pages' % (label, len(pages)))
            for number, ((_, _, size), (_, _, rows)) in enumerate(zip(odd.ODD_BOXES, pages), 1):
                got = sorted(ink_box(rows))
                want = sorted(side * 100 / 72 for side in size)
                if scale is None:
                    fits = got[0] > 0 and abs(got[1] / got[0] - want[1] / want[0]) < 0.02
                else:
                    fits = all(abs(g - w * scale) <= 3 for g, w in zip(got, want))
                check(fits, '%s page %d: prints %d x %d pixels, not its box of %d x %d%s'
                      % (label, number, got[0], got[1], want[0], want[1],
                         '' if scale is None else ' at %g' % scale))


def main():
    velpdf, work = sys.argv[1], sys.argv[2]
    if not os.access(interpreter(), os.X_OK):
        print('skipped: no PCL XL interpreter at ' + interpreter())
        return 77
    os.makedirs(work, exist_ok=True)
    veldata = os.path.join(os.path.dirname(velpdf), '..', 'veldata', 'veldata')
    for language in ('pclxl', 'postscript'):
        COLOUR_MODELS['@' + language] = os.path.join(work, language + '-colour.dat')
        subprocess.run([veldata, '--colour', '--language', language, '-o',
                        COLOUR_MODELS['@' + language]], check=True)
    for name in CASES:
        if name in odd.NAMES:
            odd.NAMES[name](os.path.join(work, name + '.pdf'))
    cases = [name for name in CASES if name in odd.NAMES]
    if os.path.exists(CUPS_FORM):
        shutil.copy(CUPS_FORM, os.path.join(work, 'form_english.pdf'))
        cases.append('form_english')
    else:
        print('no %s (cups-filters): its case is left out' % CUPS_FORM)
    xlcheck = os.path.join(os.path.dirname(velpdf), '..', 'xlcheck', 'xlcheck')
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        list(pool.map(lambda job: run_case(velpdf, xlcheck, work, *job),
                      [(name, data) for name in cases for data in ('@pclxl', '@postscript')]))
    pages_printed(xlcheck, work)
    bars_printed(work)
    text_inked(work)
    intent_printed(work)
    boxes_cut(velpdf, work)
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
