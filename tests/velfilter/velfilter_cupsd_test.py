#!/usr/bin/env python3
"""velfilter inside a real cupsd that the test starts (see cupsd_harness.py): jobs sent with lp,
cancelled with cancel, and the job's state, lines and page log read back.

    velfilter_cupsd_test.py VELFILTER PPD_DIR XLCHECK WORKDIR

Exit 77 (skipped) without cupsd and its clients, or where the test cannot run a daemon as root.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cupsd_harness import Cupsd, skip_without_cupsd  # noqa: E402
from long_documents import HANDMADE, shaded, text  # noqa: E402

FAILURES = []


def check(condition, message):
    print(('ok: ' if condition else 'FAIL: ') + message)
    if not condition:
        FAILURES.append(message)


def document(path, kind, pages):
    pdf = HANDMADE.Pdf(compress=False)
    resources, content = {'text': text, 'shaded': shaded}[kind](pdf)
    for _ in range(pages):
        pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                                 '/Resources %s /Contents %s >>' % (resources, content)))
    pdf.write(path)
    return path


def sides(xlcheck, job):
    """The sides (BeginPage operators) of a PCL XL job."""
    dump = subprocess.run([xlcheck, job, '--dump'], capture_output=True, text=True).stdout
    return dump.count('BeginPage')


def page_lines(lines):
    """The sides and copies the PAGE: lines tell: (lines, sum of copies)."""
    told = [line.split() for line in lines if line.startswith('PAGE: ')]
    return len(told), sum(int(words[2]) for words in told if len(words) == 3)


def main():
    velfilter, ppds, xlcheck, work = sys.argv[1:5]
    skip_without_cupsd()
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)
    six = document(os.path.join(work, 'six.pdf'), 'text', 6)
    long_job = document(os.path.join(work, 'long.pdf'), 'shaded', 300)
    one = document(os.path.join(work, 'one.pdf'), 'text', 1)
    with open(six, 'rb') as whole, open(os.path.join(work, 'damaged.pdf'), 'wb') as cut:
        # The cross-reference table is not where the trailer says: the reader rebuilds it.
        body = whole.read()
        at = body.rindex(b'startxref\n') + len(b'startxref\n')
        cut.write(body[:at] + b'17' + body[body.index(b'\n', at):])
    damaged = os.path.join(work, 'damaged.pdf')
    ps_error = os.path.join(work, 'error-on-3.ps')
    with open(ps_error, 'w') as out:
        out.write('%!PS\n/Helvetica findfont 20 scalefont setfont\n'
                  '1 1 2 { 72 700 moveto (page) show showpage } for\n'
                  '72 700 moveto nosuchoperator showpage\n')
    ps_forever = os.path.join(work, 'forever.ps')
    with open(ps_forever, 'w') as out:
        out.write('%!PS\n{ 1 pop } loop\n')
    for name in os.listdir(work):
        os.chmod(os.path.join(work, name), 0o644)

    ppd = os.path.join(ppds, 'pclxl.ppd')
    with Cupsd(work, filters={'velfilter': velfilter}) as cups:
        out = cups.add_printer('vel', ppd)

        # Options, copies and a title that looks like an option: every argument by its position.
        job = cups.lp('vel', six, options=['number-up=2'], copies=2,
                      title='https://example.com/view?id=5')
        state = cups.wait(job)
        lines = cups.job_lines(job)
        check(state == 'completed', 'a 2-up job of two copies completes (%s)' % state)
        check(sides(xlcheck, out) == 3, 'six pages 2-up: three sides (%d)' % sides(xlcheck, out))
        check(page_lines(lines) == (3, 6), 'a PAGE: line a side with its copies (%s)'
              % (page_lines(lines),))
        attributes = cups.attributes(job)
        check(attributes.get('job-impressions-completed') == 6,
              'the print system counts six impressions (%s)'
              % attributes.get('job-impressions-completed'))
        check(cups.page_log_total(job) == 6, 'the page log holds six (%s)' % cups.page_log())
        check(b'JOB NAME="https:' in open(out, 'rb').read(4096),
              'the job is named by its title')

        # More copies than the printer takes a document (999) print in two passes, each counted
        # with its copies; the page's placement options are the filter's to do (none is left to
        # the print system), and colour asked of this grey printer prints grey, with a warning.
        job = cups.lp('vel', one, copies=1500,
                      options=['print-color-mode=color', 'landscape', 'natural-scaling=150',
                               'position=top-left', 'fitplot', 'page-left=36'])
        state = cups.wait(job)
        lines = cups.job_lines(job)
        dump = subprocess.run([xlcheck, out, '--dump'], capture_output=True, text=True).stdout
        check(state == 'completed', '1,500 copies complete (%s)' % state)
        check(page_lines(lines) == (2, 1500), '1,500 copies: a side told with 999, then with 501 '
              '(%s)' % (page_lines(lines),))
        check(dump.count('PageCopies=uint16:999') == 1 and dump.count('PageCopies=uint16:501') == 1,
              '1,500 copies: the job carries 999 and 501')
        check(cups.attributes(job).get('job-impressions-completed') == 1500,
              'the print system counts 1,500 impressions (%s)'
              % cups.attributes(job).get('job-impressions-completed'))
        placement = ('landscape', 'natural-scaling', 'position', 'fitplot', 'page-left')
        left = [line for line in lines if 'left to the print system' in line and
                any('option %s ' % name in line for name in placement)]
        check(not left, 'no placement option is left to the print system (%s)' % left)
        check('ColorSpace=ubyte:2' not in dump and
              any(line.startswith('WARNING: ') and 'no colour' in line for line in lines),
              'colour asked of the grey printer prints grey, with a warning')

        # An open page range, as lp -P writes it: pages 2 to the end.
        job = cups.lp('vel', six, options=['page-ranges=2-'])
        run = cups.run('lp', '-d', 'vel', '-P', '4-', '--', six)
        open_job = int(run.stdout.split('request id is ')[1].split()[0].rsplit('-', 1)[1])
        check(cups.wait(job) == 'completed' and page_lines(cups.job_lines(job))[0] == 5,
              'page-ranges=2- prints five pages (%s)' % cups.job_lines(job)[-5:])
        check(cups.wait(open_job) == 'completed' and sides(xlcheck, out) == 3,
              'lp -P 4- prints pages 4 to 6 (%d sides)' % sides(xlcheck, out))

        # Two-sided and 4-up: impressions are sides, not sheets.
        job = cups.lp('vel', six, options=['OptionDuplex=True', 'sides=two-sided-long-edge'])
        check(cups.wait(job) == 'completed' and page_lines(cups.job_lines(job)) == (6, 6),
              'six pages two-sided: six impressions (%s)' % (page_lines(cups.job_lines(job)),))

        # A damaged PDF whose every page printed is a completed job with a WARNING: line.
        job = cups.lp('vel', damaged)
        state = cups.wait(job)
        lines = cups.job_lines(job)
        check(state == 'completed' and any(l.startswith('WARNING: ') for l in lines)
              and page_lines(lines)[0] == 6,
              'a damaged PDF that printed whole completes with a WARNING: (%s %s)'
              % (state, [l for l in lines if l.startswith(('WARNING', 'ERROR'))]))

        # A cancelled long job ends at once and leaves nothing behind.
        null = cups.add_printer('null', ppd, output='/dev/null')
        job = cups.lp('null', long_job)
        deadline = time.time() + 120
        while time.time() < deadline and not any(l.startswith('PAGE: ')
                                                 for l in cups.job_lines(job)):
            time.sleep(0.2)
        check(any(l.startswith('PAGE: ') for l in cups.job_lines(job)),
              'the long job tells its first side while it prints')
        started = time.time()
        cups.cancel(job)
        state = cups.wait(job, timeout=10, until=('canceled', 'aborted', 'completed'))
        # Under a second in a release build; a sanitizer's check at the filter's exit takes more.
        left = cups.wait_for_no_descendants()
        took = time.time() - started
        check(state == 'canceled' and not left and took < 3,
              'a cancelled job ends within a moment (%s, %.1f s, processes %s)' % (state, took, left))
        check(cups.temp_files() == [], 'a cancelled job leaves no file (%s)' % cups.temp_files())

        # PostScript: what Ghostscript wrote before an error prints, with an ERROR: line; a
        # program that never ends is ended by a cancel. A printer of its own: a failed job stops
        # its printer.
        ps_out = cups.add_printer('ps', ppd)
        job = cups.lp('ps', ps_error)
        state = cups.wait(job)
        lines = cups.job_lines(job)
        check(sides(xlcheck, ps_out) == 2 and any(l.startswith('ERROR: ') for l in lines),
              'PostScript with an error on page 3 prints pages 1 and 2 with an ERROR: (%s, %d sides)'
              % (state, sides(xlcheck, ps_out)))
        cups.run('cupsenable', 'ps', check=False)
        cups.run('cancel', '-a', 'ps', check=False)
        forever = cups.add_printer('forever', ppd, output='/dev/null')
        job = cups.lp('forever', ps_forever)
        cups.wait(job, timeout=20, until=('processing',))
        time.sleep(1.5)
        started = time.time()
        cups.cancel(job)
        state = cups.wait(job, timeout=10, until=('canceled', 'aborted', 'completed'))
        left = cups.wait_for_no_descendants()
        check(state == 'canceled' and not left and time.time() - started < 3,
              'a PostScript program that never ends is ended by a cancel (%s, processes %s)'
              % (state, left))
        check(cups.temp_files() == [], 'nothing left of the PostScript job (%s)'
              % cups.temp_files())
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
