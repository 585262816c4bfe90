#!/usr/bin/env python3
"""Jobs that cannot print, through a private cupsd over the driver installed under umask 077: a
printer's device that fills up or goes away, and hostile documents. Each job must end as it
happened (its state, the sides counted) with the one message that says why, in the user's words.

    velfilter_failures_test.py BUILD_DIR WORKDIR

Exit 77 (skipped) without cupsd, root or mount namespaces (cupsd_harness.py).
"""
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cupsd_harness import (Cupsd, install_root, skip_without_cupsd,  # noqa: E402
                           skip_without_mounts)
from long_documents import HANDMADE, text  # noqa: E402

FAILURES = []


def check(condition, message):
    print(('ok: ' if condition else 'FAIL: ') + message)
    if not condition:
        FAILURES.append(message)


def text_pdf(path, pages):
    pdf = HANDMADE.Pdf(compress=False)
    resources, content = text(pdf)
    for _ in range(pages):
        pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                                 '/Resources %s /Contents %s >>' % (resources, content)))
    pdf.write(path)
    return path


def nested(path, kind, depth=300):
    """A page whose forms (or whose shading's colour functions) nest `depth` deep."""
    pdf = HANDMADE.Pdf(compress=False)
    if kind == 'forms':
        inner = None
        for _ in range(depth):
            resources = '<< /XObject << /X %s >> >>' % inner if inner else '<< >>'
            body = b'/X Do' if inner else b'0 0 1 rg 72 72 200 200 re f'
            inner = pdf.add('<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] '
                            '/Resources %s >>' % resources, body)
        pdf.page('/X Do', '<< /XObject << /X %s >> >>' % inner)
    else:
        function = pdf.add('<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>')
        for _ in range(depth - 1):
            function = pdf.add('<< /FunctionType 3 /Domain [0 1] /Functions [%s] /Bounds [] '
                               '/Encode [0 1] >>' % function)
        pdf.page('/S sh', '<< /Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB '
                 '/Coords [0 0 612 792] /Function %s >> >> >>' % function)
    pdf.write(path)
    return path


def errors(lines):
    """The filter's ERROR: lines (not the daemon's own line on a job that a filter stopped)."""
    return [line for line in lines
            if line.startswith('ERROR: ') and 'stopped due to filter errors' not in line]


def sides_told(lines):
    return sum(1 for line in lines if line.startswith('PAGE: '))


def closed_pipe(path, take):
    """A named pipe whose reader takes `take` bytes and goes away, as a printer's connection
    that drops; the thread that reads it."""
    os.mkfifo(path, 0o666)

    def read():
        with open(path, 'rb') as pipe:
            pipe.read(take)
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    return reader


def main():
    build, work = sys.argv[1:3]
    skip_without_cupsd()
    skip_without_mounts()
    subprocess.run(['rm', '-rf', work])
    os.makedirs(work)
    os.chmod(work, 0o755)
    prefix = os.path.join(work, 'prefix')
    run = install_root(build, prefix)
    if run.returncode != 0:
        print('FAIL: install: ' + run.stderr)
        return 1
    velfilter = os.path.join(prefix, 'lib', 'cups', 'filter', 'velfilter')
    ppd = os.path.join(prefix, 'share', 'ppd', 'vel', 'vel-laser-pclxl.ppd')
    # Forty pages of text: some 400 KB for the printer, more than the small file system holds.
    forty = text_pdf(os.path.join(work, 'forty.pdf'), 40)
    zeros = os.path.join(work, 'zeros.pdf')
    with open(zeros, 'wb') as out:
        out.truncate(200 << 20)  # 200 MB of zeros, sparse on disk
    six = text_pdf(os.path.join(work, 'six.pdf'), 6)
    damaged = os.path.join(work, 'damaged.pdf')
    with open(six, 'rb') as whole, open(damaged, 'wb') as cut:
        # The cross-reference table is not where the trailer says: the reader rebuilds it.
        body = whole.read()
        at = body.rindex(b'startxref\n') + len(b'startxref\n')
        cut.write(body[:at] + b'17' + body[body.index(b'\n', at):])
    forms = nested(os.path.join(work, 'forms.pdf'), 'forms')
    functions = nested(os.path.join(work, 'functions.pdf'), 'functions')
    for name in os.listdir(work):
        os.chmod(os.path.join(work, name), 0o755 if os.path.isdir(os.path.join(work, name))
                 else 0o644)

    # Endless standard input (as a filter after another hears it) is judged by its first bytes
    # and refused at once, never read to its end.
    with open('/dev/zero', 'rb') as endless:
        run = subprocess.run([velfilter, '1', 'user', 'Endless', '1', ''], stdin=endless,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             env=dict(os.environ, PPD=ppd, TMPDIR=work), timeout=120)
    check(run.returncode == 1 and
          'ERROR: Endless: the file is not a PDF (nor PostScript)' in run.stderr.splitlines(),
          'endless standard input: refused at once (%d: %s)' % (run.returncode, run.stderr))

    with Cupsd(work, filters={'velfilter': velfilter}, small_folders={'small': 120}) as cups:
        # A device that fills up, and one that goes away after its first bytes: the job fails
        # with the system's reason, once, and counts only the sides whose bytes left. The small
        # file system holds well under half of the forty pages' job (about 280 KB), so it fills
        # however compact the job's text becomes.
        full = os.path.join(cups.small_folder('small'), 'full.prn')
        pipe = os.path.join(cups._path('out'), 'dropped')
        reader = closed_pipe(pipe, 40000)
        for printer, device, reason in (('full', full, 'No space left on device'),
                                        ('dropped', pipe, 'Broken pipe')):
            cups.add_printer(printer, ppd, output=device,
                             options=['printer-error-policy=abort-job'])
            job = cups.lp(printer, forty, title='Forty pages')
            state = cups.wait(job)
            lines = cups.job_lines(job)
            told = sides_told(lines)
            impressions = cups.attributes(job).get('job-impressions-completed')
            check(state in ('aborted', 'stopped') and
                  errors(lines) == ['ERROR: cannot write to the printer: ' + reason],
                  '%s: the job fails with one line of the reason (%s %s)'
                  % (printer, state, errors(lines)))
            check(told < 40 and impressions == told and cups.page_log_total(job) == told,
                  '%s: only the sides that left are counted (%d told, %s impressions, %d logged)'
                  % (printer, told, impressions, cups.page_log_total(job)))
        reader.join(timeout=10)

        # Hostile documents and refused options, each with the lines that say what happened in
        # the user's words, the document named by the job's title (the reader's own words only on
        # a DEBUG: line); a document of zeros is refused at once, judged by its first bytes.
        cups.add_printer('vel', ppd, options=['printer-error-policy=abort-job'])
        deep = 'deep, deeper than the reader follows'
        for title, document, options, printed, told, reader in (
                ('Zeros', zeros, ['document-format=application/pdf'], False,
                 ['ERROR: Zeros: the file is not a PDF (nor PostScript)'], None),
                ('Forms', forms, [], True,
                 ['WARNING: page 1 is damaged; what could be read printed (its forms nest 300 '
                  + deep + ')'], 'exception stack overflow'),
                ('Functions', functions, [], True,
                 ['WARNING: page 1 is damaged; what could be read printed (its colour functions '
                  'nest 300 ' + deep + ')'], 'exception stack overflow'),
                ('Rebuilt', damaged, [], True,
                 ['WARNING: Rebuilt is damaged: its cross-reference table was rebuilt'], None),
                ('Past the end', six, ['page-ranges=10-20'], True,
                 ["WARNING: Past the end: page-ranges 10-20 names no page of the document's 6; "
                  'nothing is printed'], None),
                ('Punch', six, ['finishings=5'], False,
                 ['ERROR: punching (finishings=5) is not done by this printer: it staples '
                  '(finishings=4) and nothing else'], None),
        ):
            job = cups.lp('vel', document, options=options, title=title)
            state = cups.wait(job)
            lines = [line.replace("\\'", "'") for line in cups.job_lines(job)]
            said = errors(lines) + [line for line in lines if line.startswith('WARNING: ')]
            check(state == 'completed' if printed else state in ('aborted', 'stopped'),
                  '%s: the job is %s' % (title, state))
            check(said == told, '%s: says %s, not %s' % (title, told, said))
            check(reader is None or any(line.startswith('page 1: the PDF reader says: ') and
                                        reader in line for line in lines),
                  '%s: the reader\'s words on a DEBUG: line' % title)
            if not printed:
                cups.run('cupsenable', 'vel', check=False)
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
