"""vel-printer-app as IPP clients meet it: what a printer advertises with its accessories (and how
that changes when they change), jobs of every format with media-col, sides, finishings and colour,
the PDF's bytes beside velpdf's for the same request, five jobs at once, a cancel mid-job, a
damaged PDF, a reader that crashes or hangs, a device that fails, and a restart that keeps printers, defaults and accessories.

    printerapp_test.py VEL_PRINTER_APP VELPDF WORK
"""
import glob
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_harness import (CANCEL_JOB, PrinterApp, gs_document, pdf_pages,  # noqa: E402
                         require)

PROGRAM, VELPDF, WORK = (sys.argv[1:4] + ["", "", ""])[:3]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL: ' + what)


PICTURE_PS = """%!PS
<< /PageSize [288 432] >> setpagedevice
0.2 setgray 36 36 216 360 rectfill
1 0 0 setrgbcolor 72 72 144 144 rectfill
showpage
"""


def documents(folder):
    ps = os.path.join(folder, 'picture.ps')
    with open(ps, 'w') as f:
        f.write(PICTURE_PS)
    docs = {
        'application/pdf': pdf_pages(os.path.join(folder, 'three.pdf'), 3),
        'image/jpeg': gs_document(ps, os.path.join(folder, 'picture.jpg'), 'jpeg', ['-r72']),
        'image/png': gs_document(ps, os.path.join(folder, 'picture.png'), 'png16m', ['-r72']),
        'image/pwg-raster': gs_document(ps, os.path.join(folder, 'picture.pwg'), 'pwgraster',
                                        ['-r150', '-dcupsColorSpace=18', '-dcupsBitsPerColor=8']),
        'image/urf': gs_document(ps, os.path.join(folder, 'picture.urf'), 'appleraster',
                                 ['-r150', '-dcupsColorSpace=18', '-dcupsBitsPerColor=8']),
    }
    return docs


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def job_output(out, name, timeout=30):
    path = os.path.join(out, name + '.prn')
    deadline = time.time() + timeout
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.2)
    return read(path) if os.path.exists(path) else b''


def velpdf(document, out, options, installed='', name='job'):
    args = [VELPDF, '--data', '@pclxl', '--job-name', name, '--user', 'tester', '-o', out]
    if installed:
        args += ['--installed', installed]
    subprocess.run(args + options + [document], check=True, capture_output=True, timeout=300)
    return read(out)


def job_process(server):
    """The pid of the server's job process (the program again, with --job-process), or None."""
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                parent = int(f.read().rsplit(')', 1)[1].split()[1])
            with open('/proc/%s/cmdline' % entry, 'rb') as f:
                words = f.read().split(b'\0')
        except (OSError, ValueError, IndexError):
            continue
        if parent == server and b'--job-process' in words:
            return int(entry)
    return None


def left_behind(app):
    """Files a job left: the job folders in the server's TMPDIR, documents in its spool."""
    spool = os.path.join(app.home, '.config', 'vel-printer-app', 'spool')
    return (glob.glob(os.path.join(app.tmp, 'vel-job-*')) +
            [p for p in glob.glob(os.path.join(spool, '*')) if not p.endswith('.sock')])


def main():
    require('ipptool', 'gs')
    os.makedirs(WORK, exist_ok=True)
    with PrinterApp(PROGRAM, WORK) as app:
        docs = documents(app.work)
        out = app.add('vel', 'vel-laser-pclxl')

        # A printer with no accessories offers one side, no finishing, the standard trays.
        names = ['sides-supported', 'finishings-supported', 'media-source-supported',
                 'output-bin-supported', 'print-color-mode-supported',
                 'document-format-supported', 'media-size-supported']
        bare = app.attributes('vel', names)
        check(bare.get('sides-supported') == ['one-sided'], 'bare sides: %s' % bare)
        check(bare.get('finishings-supported') == ['none'], 'bare finishings: %s' % bare)
        check('tray-3' not in bare.get('media-source-supported', []), 'bare trays: %s' % bare)
        check('stapler' not in bare.get('output-bin-supported', []), 'bare bins: %s' % bare)
        check('color' not in bare.get('print-color-mode-supported', []), 'grey model: %s' % bare)
        for fmt in docs:
            check(fmt in bare.get('document-format-supported', []), 'format %s advertised' % fmt)

        # The accessories page changes what is advertised at once.
        app.set_accessories('vel', ['OptionDuplex', 'OptionStapler', 'OptionTray3'])
        full = app.attributes('vel', names)
        check('two-sided-long-edge' in full.get('sides-supported', []), 'duplex: %s' % full)
        check('staple' in full.get('finishings-supported', []), 'stapler: %s' % full)
        check('tray-3' in full.get('media-source-supported', []), 'tray 3: %s' % full)
        check('stapler' in full.get('output-bin-supported', []), 'stapler bin: %s' % full)

        # Every format prints.
        for fmt, document in docs.items():
            name = 'format-' + fmt.split('/')[1]
            job = app.print_job('vel', document, fmt, job_name=name)
            state, message = app.job_state('vel', job)
            check(state == 'completed', '%s job: %s (%s)' % (fmt, state, message))
            data = job_output(out, name)
            check(data.startswith(b'\x1b%-12345X@PJL'), '%s job wrote a PJL job' % fmt)

        # A PDF with media-col, sides, finishings, a bin, colour, n-up and a watermark: the bytes
        # velpdf writes for the same request, and the PJL says so.
        job_attributes = [
            'MEMBER collection media-col {\n'
            '\t\tMEMBER collection media-size {\n'
            '\t\t\tMEMBER integer x-dimension 21000\n'
            '\t\t\tMEMBER integer y-dimension 29700\n'
            '\t\t}\n'
            '\t\tMEMBER keyword media-source tray-3\n'
            '\t}'.replace('MEMBER collection media-col', 'ATTR collection media-col', 1),
            'ATTR keyword sides two-sided-long-edge',
            'ATTR enum finishings 4',
            'ATTR keyword output-bin stapler',
            'ATTR keyword print-color-mode monochrome',
            # The driver's own choices, as the printer's vendor attributes.
            'ATTR integer number-up 2',
            'ATTR keyword watermark confidential',
        ]
        job = app.print_job('vel', docs['application/pdf'], 'application/pdf', job_attributes,
                            job_name='asked')
        state, message = app.job_state('vel', job)
        check(state == 'completed', 'asked job: %s (%s)' % (state, message))
        served = job_output(out, 'asked')
        direct = velpdf(docs['application/pdf'], os.path.join(app.work, 'asked.pxl'),
                        ['media=A4', 'InputSlot=Tray3', 'sides=two-sided-long-edge',
                         'staple=true', 'OutputBin=Stapler', 'print-color-mode=monochrome',
                         'number-up=2', 'watermark=Confidential'],
                        installed='duplex,stapler,tray3', name='asked')
        check(served == direct, 'the served PDF job is velpdf\'s bytes (%d and %d bytes)'
              % (len(served), len(direct)))
        head = served[:2000]
        check(b'DUPLEX=ON' in head, 'two-sided reaches the PJL')
        check(b'STAPLE' in head.upper() or b'FINISH' in head.upper(), 'staple reaches the PJL')

        # What the printer lacks is refused with the reason; the server goes on.
        app.set_accessories('vel', [])
        job = app.print_job('vel', docs['application/pdf'], 'application/pdf',
                            ['ATTR enum finishings 4'], job_name='nostaple')
        state, message = app.job_state('vel', job)
        check(state == 'aborted' and 'stapl' in message.lower(),
              'staple without a stapler: %s (%s)' % (state, message))

        # A damaged PDF: aborted with the reason, nothing left on disk.
        damaged = os.path.join(app.work, 'damaged.pdf')
        with open(damaged, 'wb') as f:
            f.write(b'%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\n%%EOF\n' +
                    os.urandom(300))
        job = app.print_job('vel', damaged, 'application/pdf', job_name='damaged')
        state, message = app.job_state('vel', job)
        check(state == 'aborted' and message, 'damaged PDF: %s (%s)' % (state, message))

        # Five jobs at once, from five clients.
        results = []

        def one(k):
            job = app.print_job('vel', docs['application/pdf'], 'application/pdf',
                                job_name='many-%d' % k)
            results.append(app.job_state('vel', job, timeout=300))
        threads = [threading.Thread(target=one, args=(k,)) for k in range(5)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        check(len(results) == 5 and all(s == 'completed' for s, _ in results),
              'five at once: %s' % results)

        # A cancel mid-job ends it, and its child, at once.
        long_pdf = pdf_pages(os.path.join(app.work, 'long.pdf'), 400)
        job = app.print_job('vel', long_pdf, 'application/pdf', job_name='long')
        deadline = time.time() + 60
        while not os.path.exists(os.path.join(out, 'long.prn')) and time.time() < deadline:
            time.sleep(0.1)
        app.ipptool('vel', CANCEL_JOB, defines={'job_id': job})
        state, message = app.job_state('vel', job, timeout=60)
        check(state == 'canceled', 'cancel mid-job: %s (%s)' % (state, message))

        # A reader that crashes (its process killed mid-job: a signal no handler of the reader's
        # catches, as the sanitizers catch SIGSEGV) fails its job only, with the reason; the
        # next job prints.
        job = app.print_job('vel', long_pdf, 'application/pdf', job_name='crash')
        child = None
        deadline = time.time() + 60
        while child is None and time.time() < deadline:
            child = job_process(app.process.pid)
            time.sleep(0.1)
        if child is not None:
            os.kill(child, signal.SIGKILL)
        state, message = app.job_state('vel', job, timeout=60)
        check(child is not None and state == 'aborted' and 'unexpectedly (signal 9)' in message,
              'a crashed reader: %s (%s)' % (state, message))

        # A device that fails: the job aborts with the reason, the server serves the next job.
        app.add('full', 'vel-laser-pclxl', device='file:///dev/full')
        # A job larger than the device's buffer: PAPPL reports a failed write of what it buffers
        # only when the buffer is written.
        job = app.print_job('full', pdf_pages(os.path.join(app.work, 'forty.pdf'), 40),
                            'application/pdf', job_name='full')
        state, message = app.job_state('full', job)
        check(state == 'aborted', 'failing device: %s (%s)' % (state, message))
        job = app.print_job('vel', docs['application/pdf'], 'application/pdf', job_name='after')
        state, message = app.job_state('vel', job)
        check(state == 'completed', 'a job after the failures: %s (%s)' % (state, message))
        time.sleep(1)
        check(not left_behind(app), 'jobs left files: %s' % left_behind(app))

        # The model's other language: a PostScript printer prints the PDF as PostScript.
        ps_out = app.add('ps', 'vel-laser-postscript')
        job = app.print_job('ps', docs['application/pdf'], 'application/pdf', job_name='ps')
        state, message = app.job_state('ps', job)
        check(state == 'completed' and b'%!PS' in job_output(ps_out, 'ps')[:4000],
              'PostScript printer: %s (%s)' % (state, message))

        # A restart keeps the printers, their defaults and their accessories.
        app.set_accessories('vel', ['OptionDuplex'])
        app.ipptool('vel', SET_DEFAULTS)
        app.restart()
        kept = app.attributes('vel', ['sides-supported', 'print-quality-default', 'printer-name'])
        check(kept.get('printer-name') == ['vel'], 'printer kept: %s' % kept)
        check('two-sided-long-edge' in kept.get('sides-supported', []),
              'accessories kept: %s' % kept)
        check(kept.get('print-quality-default') == ['high'], 'default kept: %s' % kept)
        status = app.stop()
        check(status == 0, 'the server ends cleanly on SIGTERM (status %s)' % status)

    # A reader that hangs (its process stopped) is ended once it has been silent for the
    # server's limit; the job fails saying so.
    with PrinterApp(PROGRAM, WORK, name='hang',
                    environment={'VEL_PRINTER_APP_JOB_IDLE': '3'}) as app:
        app.add('vel', 'vel-laser-pclxl')
        job = app.print_job('vel', pdf_pages(os.path.join(app.work, 'long.pdf'), 400),
                            'application/pdf', job_name='hang')
        child = None
        deadline = time.time() + 60
        while child is None and time.time() < deadline:
            child = job_process(app.process.pid)
            time.sleep(0.1)
        if child is not None:
            os.kill(child, signal.SIGSTOP)
        state, message = app.job_state('vel', job, timeout=60)
        check(child is not None and state == 'aborted' and 'too long' in message,
              'a hung reader: %s (%s)' % (state, message))

    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('all checks passed')
    return 0


SET_DEFAULTS = """{
\tOPERATION Set-Printer-Attributes
\tGROUP operation-attributes-tag
\tATTR charset attributes-charset utf-8
\tATTR naturalLanguage attributes-natural-language en
\tATTR uri printer-uri $uri
\tGROUP printer-attributes-tag
\tATTR enum print-quality-default 5
\tSTATUS successful-ok
}
"""

if __name__ == '__main__':
    sys.exit(main())
