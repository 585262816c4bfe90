#!/usr/bin/env python3
"""A queue made from each of our PPDs inside a real cupsd (cupsd_harness.py) prints every name it
advertises: each value of its media-source-supported, media-type-supported and output-bin-supported,
and every number-up-layout (the queue's number-up-layout-supported, else the eight of IPP), each
job read back by its state; the layouts' sheets drawn (the PCL XL interpreter, Ghostscript) and
their cells read. Retained jobs carry their user; refusals name the options the user wrote.

    velfilter_queues_test.py VELFILTER PPD_DIR WORKDIR

Exit 77 (skipped) without cupsd and its clients, or where the test cannot run a daemon as root.
"""
import os
import subprocess
import sys
from importlib.machinery import SourceFileLoader

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
sys.path.insert(0, HERE)
from cupsd_harness import Cupsd, skip_without_cupsd  # noqa: E402

COMPARE = SourceFileLoader('compare', os.path.join(ROOT, 'tools', 'velpdf', 'compare')).load_module()
PXL2PNG = COMPARE.interpreter()
FAILURES = []
LAYOUTS = ['lrtb', 'lrbt', 'rltb', 'rlbt', 'tblr', 'tbrl', 'btlr', 'btrl']
# The page (its count of squares) in each quarter of a 4-up sheet of four portrait pages, read
# top left, top right, bottom left, bottom right.
QUARTERS = {'lrtb': [1, 2, 3, 4], 'lrbt': [3, 4, 1, 2], 'rltb': [2, 1, 4, 3],
            'rlbt': [4, 3, 2, 1], 'tblr': [1, 3, 2, 4], 'tbrl': [3, 1, 4, 2],
            'btlr': [2, 4, 1, 3], 'btrl': [4, 2, 3, 1]}
# Every accessory, so that every tray, bin and mode the PPD lists is the printer's.
EVERYTHING = ['OptionDuplex=True', 'OptionEnvelopeFeeder=True', 'OptionInputTower=True',
              'OptionStapler=True', 'OptionDisk=True']
DPI = 30


def check(condition, message):
    print(('ok: ' if condition else 'FAIL: ') + message)
    if not condition:
        FAILURES.append(message)


def squares_document(work):
    """Four Letter pages; page N holds N black squares in a row across its middle."""
    source = os.path.join(work, 'squares.ps')
    with open(source, 'w') as out:
        out.write('%!PS\n')
        for page in range(1, 5):
            out.write('<< /PageSize [612 792] >> setpagedevice\n')
            for square in range(page):
                out.write('%d 350 80 80 rectfill\n' % (60 + square * 125))
            out.write('showpage\n')
    target = os.path.join(work, 'squares.pdf')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', '-o',
                    target, source], check=True)
    os.chmod(target, 0o644)
    return target


def quarters(png):
    """The black squares in each quarter of a sheet: top left, top right, bottom left, bottom
    right."""
    width, height, rows = COMPARE.read_png(png)
    dark = [bytearray(1 if v < 60 else 0 for v in row) for row in rows]
    counts = [0, 0, 0, 0]
    for y in range(height):
        for x in range(width):
            if not dark[y][x]:
                continue
            size, stack = 0, [(x, y)]
            dark[y][x] = 0
            while stack:
                px, py = stack.pop()
                size += 1
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < width and 0 <= ny < height and dark[ny][nx]:
                        dark[ny][nx] = 0
                        stack.append((nx, ny))
            if size >= 4:
                counts[(2 if y >= height // 2 else 0) + (1 if x >= width // 2 else 0)] += 1
    return counts


def first_sheet(job, model, prefix):
    """The job's first side as a PNG; None without a PCL XL interpreter."""
    if model == 'postscript':
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pnggray',
                        '-r%d' % DPI, '-dFirstPage=1', '-dLastPage=1', '-o', prefix + '-001.png',
                        job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elif PXL2PNG is not None:
        subprocess.run([PXL2PNG, '-r', str(DPI), job, prefix], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    else:
        return None
    path = prefix + '-001.png'
    return path if os.path.exists(path) else None


def values(attributes, name):
    value = attributes.get(name, [])
    return value if isinstance(value, list) else [value]


def main():
    velfilter, ppds, work = sys.argv[1:4]
    skip_without_cupsd()
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)
    pdf = squares_document(work)
    with Cupsd(work, filters={'velfilter': velfilter}) as cups:
        jobs = []  # (printer, job, what it asks, the state it must end in)
        layout_jobs = []
        for model in ('pclxl', 'postscript'):
            ppd = os.path.join(ppds, model + '.ppd')
            cups.add_printer(model, ppd, options=EVERYTHING)
            advertised = cups.printer_attributes(model)
            for name in ('media-source-supported', 'media-type-supported',
                         'output-bin-supported'):
                check(len(values(advertised, name)) > 1,
                      '%s advertises %s (%s)' % (model, name, values(advertised, name)))
            # Each kind on a queue of its own, so that the queues print side by side.
            for kind in ('media-source', 'media-type', 'output-bin'):
                queue = '%s-%s' % (model, kind)
                cups.add_printer(queue, ppd, output='/dev/null', options=EVERYTHING)
                for value in values(advertised, kind + '-supported'):
                    options = [kind + '=' + value]
                    # The envelope feeder takes envelopes only.
                    if value == 'envelope-feeder':
                        options.append('media=na_number-10_4.125x9.5in')
                    jobs.append((queue, cups.lp(queue, pdf, options=options), ' '.join(options),
                                 'completed'))
            for layout in values(advertised, 'number-up-layout-supported') or LAYOUTS:
                queue = '%s-%s' % (model, layout)
                out = cups.add_printer(queue, ppd)
                job = cups.lp(queue, pdf, options=['number-up=4', 'number-up-layout=' + layout])
                layout_jobs.append((model, layout, queue, job, out))
        # Retained jobs carry the job's user in printable ASCII; a private job without its PIN
        # and a booklet of several pages to a sheet are refused in the options the user wrote.
        retained = cups.add_printer('retained', os.path.join(ppds, 'pclxl.ppd'),
                                    options=EVERYTHING)
        stored = cups.lp('retained', pdf, options=['JobRetention=Stored'], user='j\u00fcrgen')
        refused = cups.add_printer('refused', os.path.join(ppds, 'pclxl.ppd'), output='/dev/null',
                                   options=EVERYTHING)
        private = cups.lp('refused', pdf, options=['JobRetention=Private'])

        for queue, job, asked, expected in jobs:
            state = cups.wait(job)
            errors = [l for l in cups.job_lines(job) if l.startswith('ERROR: ')]
            check(state == expected, '%s %s: %s (%s)' % (queue, asked, state, errors))
        for model, layout, queue, job, out in layout_jobs:
            state = cups.wait(job)
            check(state == 'completed', '%s number-up-layout=%s prints (%s)' % (model, layout, state))
            if state != 'completed' or model != 'pclxl' and layout not in ('lrbt', 'btrl'):
                continue
            png = first_sheet(out, model, os.path.join(work, queue))
            if png is None:
                continue
            check(quarters(png) == QUARTERS[layout],
                  '%s number-up-layout=%s: the pages in their cells (%s, not %s)'
                  % (model, layout, quarters(png), QUARTERS[layout]))
        check(cups.wait(stored) == 'completed' and
              b'@PJL SET USERNAME="JUERGEN"' in open(retained, 'rb').read(8192),
              'a retained job of lp -U j\u00fcrgen carries USERNAME="JUERGEN"')
        cups.wait(private)
        lines = cups.job_lines(private)
        check(any('a private job (JobRetention=Private) needs a four-digit PIN' in l
                  for l in lines if l.startswith('ERROR: ')),
              'a private job without a PIN is refused (%s)'
              % [l for l in lines if l.startswith('ERROR: ')])
        cups.run('cupsenable', 'refused', check=False)
        cups.run('cancel', '-a', 'refused', check=False)
        booklet = cups.lp('refused', pdf, options=['Booklet=Left', 'number-up=2'])
        cups.wait(booklet)
        errors = [l for l in cups.job_lines(booklet) if l.startswith('ERROR: ')]
        check(any('booklet printing (Booklet=Left) cannot be combined with 2 pages to a sheet '
                  '(number-up=2)' in l for l in errors) and
              not any('Finishing' in l for l in errors),
              'a booklet of two pages to a sheet is refused in the user\'s options (%s)' % errors)
        # The PPD keeps a paper source and a paper it does not feed apart, as the sheets do.
        ppd_text = open(os.path.join(ppds, 'pclxl.ppd'), encoding='latin-1').read()
        check('*UIConstraints: *InputSlot EnvelopeFeeder *PageSize Letter' in ppd_text,
              'the PPD keeps the envelope feeder and Letter apart')
        cups.run('cupsenable', 'refused', check=False)
        cups.run('cancel', '-a', 'refused', check=False)
        envelope = cups.lp('refused', pdf, options=['media=Letter', 'media-source=envelope-feeder'])
        cups.wait(envelope)
        errors = [l for l in cups.job_lines(envelope) if l.startswith('ERROR: ')]
        check(any('paper from Envelope Feeder cannot be combined with the paper Letter' in l
                  for l in errors),
              'the envelope feeder with Letter is refused by the PPD\'s rule (%s)' % errors)
    if PXL2PNG is None:
        print('NOTE: no PCL XL interpreter: the PCL XL sheets were not drawn')
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
