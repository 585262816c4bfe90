#!/usr/bin/env python3
"""Our queue beside a stock one (Debian's pxlmono PPD, the print system's own filters) in a private
cupsd (cupsd_harness.py): the options the stock queue prints, ours prints alike, each result drawn
by the PCL XL interpreter and read as the pages on each side; IPP finishings through lp and
ipptool; and what the print system counts (PAGE: lines, job-impressions-completed, the page log)
is what reached paper.

    velfilter_stock_test.py VELFILTER PPD_DIR WORKDIR

Exit 77 (skipped) without cupsd and its clients, or where the test cannot run a daemon as root.
"""
import os
import subprocess
import sys
from importlib.machinery import SourceFileLoader

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
sys.path.insert(0, HERE)
from cupsd_harness import Cupsd, skip_without_cupsd, tool  # noqa: E402

HANDMADE = SourceFileLoader('handmade', os.path.join(ROOT, 'tests', 'velpdf', 'handmade.py')).load_module()
COMPARE = SourceFileLoader('compare', os.path.join(ROOT, 'tools', 'velpdf', 'compare')).load_module()
PXL2PNG = COMPARE.interpreter()
STOCK_PPD = '/usr/share/ppd/cupsfilters/pxlmono.ppd'
EVERYTHING = ['OptionDuplex=True', 'OptionStapler=True', 'printer-error-policy=abort-job']
DPI = 50
FAILURES = []


def check(condition, message):
    print(('ok: ' if condition else 'FAIL: ') + message)
    if not condition:
        FAILURES.append(message)


def squares(path, count, unreadable=()):
    """`count` Letter pages; page N holds N small black squares in a row at its top left, so that
    a drawn side shows which pages it holds and where, and which way up. The pages of
    `unreadable` have no usable size (the reader cannot print them)."""
    pdf = HANDMADE.Pdf(compress=False)
    for page in range(1, count + 1):
        content = ''.join('%d 700 24 24 re f\n' % (40 + 34 * k) for k in range(page))
        pdf.page(content, '<< >>', (30000, 30000) if page in unreadable else (612, 792))
    pdf.write(path)
    os.chmod(path, 0o644)
    return path


def sides(job, prefix):
    """The sides of a PCL XL job as they read: for each, the pages on it as (page, column,
    row) (the page by its count of squares, where its squares lie in halves of the side), in
    order. None without the interpreter."""
    if PXL2PNG is None:
        return None
    folder = os.path.dirname(prefix)
    for name in os.listdir(folder):
        if name.startswith(os.path.basename(prefix) + '-') and name.endswith('.png'):
            os.remove(os.path.join(folder, name))
    subprocess.run([PXL2PNG, '-r', str(DPI), job, prefix], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    out = []
    number = 1
    while os.path.exists('%s-%03d.png' % (prefix, number)):
        out.append(pages_on('%s-%03d.png' % (prefix, number)))
        number += 1
    return out


def pages_on(png):
    width, height, rows = COMPARE.read_png(png)
    dark = [bytearray(1 if v < 100 else 0 for v in row[:width]) for row in rows]
    blobs = []
    for y in range(height):
        for x in range(width):
            if not dark[y][x]:
                continue
            stack, points = [(x, y)], []
            dark[y][x] = 0
            while stack:
                px, py = stack.pop()
                points.append((px, py))
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < width and 0 <= ny < height and dark[ny][nx]:
                        dark[ny][nx] = 0
                        stack.append((nx, ny))
            xs = [p[0] for p in points]
            ys = [p[1] for p in points]
            blobs.append((sum(xs) / len(xs), sum(ys) / len(ys), max(xs) - min(xs) + 1))
    # A page's squares lie close together, a square and a half apart centre to centre: blobs
    # that near each other are one page's.
    group = list(range(len(blobs)))

    def root(k):
        while group[k] != k:
            k = group[k]
        return k
    for i, (x, y, size) in enumerate(blobs):
        for j in range(i):
            near = 2.2 * max(size, blobs[j][2])
            if abs(x - blobs[j][0]) <= near and abs(y - blobs[j][1]) <= near:
                group[root(i)] = root(j)
    pages = {}
    for i, blob in enumerate(blobs):
        pages.setdefault(root(i), []).append(blob)
    return sorted((len(members), int(2 * sum(b[0] for b in members) / len(members) / width),
                   int(2 * sum(b[1] for b in members) / len(members) / height))
                  for members in pages.values())


def told(lines):
    """The sides and copies the PAGE: lines tell: (lines, sum of copies)."""
    pages = [line.split() for line in lines if line.startswith('PAGE: ')]
    return len(pages), sum(int(words[2]) for words in pages if len(words) == 3)


def ipp_print(cups, printer, document, attributes, work):
    """A Print-Job of `document` with job attributes (ipptool's ATTR lines), as an IPP client
    sends it; the job's id (0 when the request failed)."""
    test = os.path.join(work, 'print-job.test')
    with open(test, 'w') as out:
        out.write('{\n OPERATION Print-Job\n GROUP operation-attributes-tag\n'
                  ' ATTR charset attributes-charset utf-8\n'
                  ' ATTR naturalLanguage attributes-natural-language en\n'
                  ' ATTR uri printer-uri $uri\n ATTR name requesting-user-name root\n'
                  ' ATTR mimeMediaType document-format application/pdf\n'
                  ' GROUP job-attributes-tag\n%s\n FILE $filename\n'
                  ' STATUS successful-ok\n EXPECT job-id\n}\n'
                  % '\n'.join(' ATTR ' + a for a in attributes))
    run = subprocess.run([tool('ipptool'), '-v', '-t', '-f', document,
                          'ipp://127.0.0.1:%d/printers/%s' % (cups.port, printer), test],
                         capture_output=True, text=True, env=cups.env, timeout=60)
    for line in run.stdout.splitlines():
        if line.strip().startswith('job-id (integer) = '):
            return int(line.split('=')[1])
    print(run.stdout, run.stderr)
    return 0


def main():
    velfilter, ppds, work = sys.argv[1:4]
    skip_without_cupsd()
    if not os.path.exists(STOCK_PPD):
        print('SKIPPED: no stock PPD %s (cups-filters)' % STOCK_PPD)
        return 77
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)
    four = squares(os.path.join(work, 'four.pdf'), 4)
    five = squares(os.path.join(work, 'five.pdf'), 5)
    six = squares(os.path.join(work, 'six.pdf'), 6)
    damaged = squares(os.path.join(work, 'page-2-unreadable.pdf'), 3, unreadable={2})
    with Cupsd(work, filters={'velfilter': velfilter}) as cups:
        # Options the stock queue prints: each job on both queues, its sides read and compared.
        cases = [
            (six, ['orientation-requested=6']),
            (six, ['orientation-requested=6', 'number-up=4']),
            (six, ['mirror']),
            (six, ['mirror', 'number-up=4']),
            (five, ['outputorder=reverse', 'sides=two-sided-long-edge']),
            (five, ['outputorder=reverse', 'sides=two-sided-long-edge', 'number-up=2']),
            (six, ['outputorder=reverse', 'sides=two-sided-long-edge']),
            (five, ['page-set=odd', 'sides=two-sided-long-edge']),
            (five, ['page-set=even', 'sides=two-sided-long-edge', 'outputorder=reverse']),
            (five, ['outputorder=reverse', 'number-up=4']),
            (five, ['outputorder=reverse', 'number-up=2']),
        ]
        jobs = []
        for index, (document, options) in enumerate(cases):
            ours = cups.add_printer('vel-%d' % index, os.path.join(ppds, 'pclxl.ppd'),
                                    options=EVERYTHING)
            stock = cups.add_printer('stock-%d' % index, STOCK_PPD,
                                     options=['OptionDuplex=True'])
            jobs.append((options, cups.lp('vel-%d' % index, document, options=options), ours,
                         cups.lp('stock-%d' % index, document, options=options), stock))
        # A booklet reversed: the booklet's sheets, last first.
        booklets = []
        for reverse in (False, True):
            queue = 'booklet-%d' % reverse
            out = cups.add_printer(queue, os.path.join(ppds, 'pclxl.ppd'), options=EVERYTHING)
            options = ['Booklet=Left'] + (['outputorder=reverse'] if reverse else [])
            booklets.append((cups.lp(queue, six, options=options), out))

        # Page borders around the pages only: a short last side laid out from the bottom has
        # its empty cells at the top, blank.
        bordered = []
        for layout in ('lrbt', 'rlbt'):
            queue = 'border-' + layout
            out = cups.add_printer(queue, os.path.join(ppds, 'pclxl.ppd'), options=EVERYTHING)
            bordered.append((layout, cups.lp(queue, six, options=[
                'number-up=4', 'number-up-layout=' + layout, 'page-border=single']), out))

        # Counts: what reached paper, the pages that cannot be read left out.
        counted = []
        for name, document, options, copies, expected in (
                ('page 2 unreadable', damaged, [], 1, 2),
                ('page 2 unreadable, 2-up', damaged, ['number-up=2'], 1, 1),
                ('page 2 unreadable, 2 collated two-sided copies', damaged,
                 ['sides=two-sided-long-edge', 'collate=true'], 2, 4),
                ('4 pages 6-up lrbt', four, ['number-up=6', 'number-up-layout=lrbt'], 1, 1),
                ('5 pages 4-up reversed', five, ['number-up=4', 'outputorder=reverse'], 1, 2)):
            queue = 'count-%d' % len(counted)
            cups.add_printer(queue, os.path.join(ppds, 'pclxl.ppd'), options=EVERYTHING)
            counted.append((name, cups.lp(queue, document, options=options, copies=copies),
                            expected, document == damaged))

        # Finishings through IPP: advertised, done (lp and ipptool), or refused in words.
        staple_out = cups.add_printer('staple', os.path.join(ppds, 'pclxl.ppd'),
                                      options=EVERYTHING)
        advertised = cups.printer_attributes('staple').get('finishings-supported', [])
        advertised = advertised if isinstance(advertised, list) else [advertised]
        check(4 in advertised and 20 in advertised,
              'the queue advertises staple (4) and staple-top-left (20): %s' % advertised)
        stapled = cups.lp('staple', six, options=['finishings=4'])
        check(cups.wait(stapled) == 'completed' and
              b'@PJL SET FINISH=STAPLE' in open(staple_out, 'rb').read(8192),
              'lp -o finishings=4 staples (%s)' % cups.job_lines(stapled)[-3:])
        ipp_out = cups.add_printer('staple-ipp', os.path.join(ppds, 'pclxl.ppd'),
                                   options=EVERYTHING)
        ipp_job = ipp_print(cups, 'staple-ipp', six, ['enum finishings 20'], work)
        check(ipp_job > 0 and cups.wait(ipp_job) == 'completed' and
              b'@PJL SET FINISH=STAPLE' in open(ipp_out, 'rb').read(8192),
              'an IPP job with finishings staple-top-left (20) staples')
        cups.add_printer('punch', os.path.join(ppds, 'pclxl.ppd'), options=EVERYTHING)
        punched = cups.lp('punch', six, options=['finishings=4,5'])
        state = cups.wait(punched)
        errors = [l for l in cups.job_lines(punched) if l.startswith('ERROR: ')]
        check(state != 'completed' and
              any('punching (finishings=5) is not done by this printer' in l for l in errors),
              'finishings=4,5 is refused naming the punch (%s, %s)' % (state, errors))

        for options, job, ours, stock_job, stock in jobs:
            name = ' '.join(options)
            state, stock_state = cups.wait(job), cups.wait(stock_job)
            check(state == 'completed' and stock_state == 'completed',
                  '%s: prints on both queues (%s, stock %s; %s)'
                  % (name, state, stock_state,
                     [l for l in cups.job_lines(job) if l.startswith('ERROR: ')]))
            if state != 'completed' or stock_state != 'completed':
                continue
            ours_sides = sides(ours, os.path.join(work, 'ours'))
            stock_sides = sides(stock, os.path.join(work, 'stock'))
            check(ours_sides == stock_sides,
                  '%s: the sides hold the pages the stock queue prints, where it prints them '
                  '(%s; stock %s)' % (name, ours_sides, stock_sides))
            impressions = cups.attributes(job).get('job-impressions-completed')
            check(ours_sides is None or impressions == len(ours_sides),
                  '%s: %s impressions counted, %d sides printed'
                  % (name, impressions, len(ours_sides or [])))
        (normal, normal_out), (reverse, reverse_out) = booklets
        check(cups.wait(normal) == 'completed' and cups.wait(reverse) == 'completed',
              'a booklet prints reversed')
        normal_sides = sides(normal_out, os.path.join(work, 'booklet'))
        reverse_sides = sides(reverse_out, os.path.join(work, 'booklet-reversed'))
        if normal_sides is not None:
            sheets = [normal_sides[k:k + 2] for k in range(0, len(normal_sides), 2)]
            check(reverse_sides == [s for sheet in reversed(sheets) for s in sheet],
                  'Booklet=Left outputorder=reverse: the booklet\'s sheets last first (%s; in '
                  'order %s)' % (reverse_sides, normal_sides))

        for layout, job, out in bordered:
            check(cups.wait(job) == 'completed', 'page-border=single %s prints' % layout)
            drawn = sides(out, os.path.join(work, 'border'))
            if drawn is None:
                continue
            width, height, rows = COMPARE.read_png(os.path.join(work, 'border-002.png'))
            top = sum(1 for row in rows[:height // 2] for v in row[:width] if v < 100)
            bottom = sum(1 for row in rows[height // 2:] for v in row[:width] if v < 100)
            check(top == 0 and bottom > width,
                  'page-border=single %s of six pages: the last side\'s empty cells blank, its '
                  'pages framed (%d dark pixels above, %d below)' % (layout, top, bottom))

        for name, job, expected, failing in counted:
            state = cups.wait(job)
            lines = cups.job_lines(job)
            attributes = cups.attributes(job)
            check(state in (('aborted', 'stopped') if failing else ('completed',)),
                  '%s: %s' % (name, state))
            check(told(lines)[1] == expected and
                  attributes.get('job-impressions-completed') == expected and
                  cups.page_log_total(job) == expected,
                  '%s: %d sides counted (PAGE: %s, job-impressions-completed %s, page log %d)'
                  % (name, expected, told(lines), attributes.get('job-impressions-completed'),
                     cups.page_log_total(job)))
            if failing:
                check(any(l.startswith('ERROR: ') and 'page 2 of the document could not print'
                          in l for l in lines), name + ': the job fails naming page 2')
    if PXL2PNG is None:
        print('NOTE: no PCL XL interpreter: the sides were not drawn')
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
