"""vel-printer-app behind the print system's own driverless queue: a private cupsd whose queue is
made with `lpadmin -m everywhere` pointing at the application's printer. lp of a PDF, a JPEG and a
PNG print; a tray, a bin (the stapler's, which staples) and two-sided asked with lp -o reach the
printer's job (its PJL and PCL XL read back, beside what velpdf writes for the same choices).

    cupsd_test.py VEL_PRINTER_APP VELPDF XLCHECK WORK
"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'velfilter'))
from app_harness import PrinterApp, gs_document, pdf_pages, require  # noqa: E402
from cupsd_harness import Cupsd, skip_without_cupsd  # noqa: E402

PROGRAM, VELPDF, XLCHECK, WORK = (sys.argv[1:5] + [''] * 4)[:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL: ' + what)


def output(folder, title, timeout=120):
    path = os.path.join(folder, title + '.prn')
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.5)
            with open(path, 'rb') as f:
                return f.read(), path
        time.sleep(0.3)
    return b'', path


def media_sources(path):
    dump = subprocess.run([XLCHECK, path, '--dump'], capture_output=True, text=True).stdout
    return set(re.findall(r'MediaSource=ubyte:(\d+)', dump))


def main():
    skip_without_cupsd()
    require('ipptool', 'gs')
    os.makedirs(WORK, exist_ok=True)
    with PrinterApp(PROGRAM, WORK) as app:
        out = app.add('vel', 'vel-laser-pclxl')
        app.set_accessories('vel', ['OptionDuplex', 'OptionStapler', 'OptionTray3'])
        pdf = pdf_pages(os.path.join(app.work, 'four.pdf'), 4)
        ps = os.path.join(app.work, 'picture.ps')
        with open(ps, 'w') as f:
            f.write('%!PS\n<< /PageSize [288 432] >> setpagedevice\n'
                    '0.3 setgray 36 36 216 360 rectfill showpage\n')
        jpeg = gs_document(ps, os.path.join(app.work, 'picture.jpg'), 'jpeg', ['-r72'])
        png = gs_document(ps, os.path.join(app.work, 'picture.png'), 'png16m', ['-r72'])
        # The files cupsd reads (as lp) must be open to others.
        for path in (app.work, pdf, jpeg, png):
            os.chmod(path, 0o755 if os.path.isdir(path) else 0o644)

        # What velpdf writes for tray 3: its PCL XL media source.
        tray_pxl = os.path.join(app.work, 'tray3.pxl')
        subprocess.run([VELPDF, '--data', '@pclxl', '--installed', 'tray3', '-o', tray_pxl,
                        'InputSlot=Tray3', pdf], check=True, capture_output=True, timeout=300)
        tray3 = media_sources(tray_pxl)

        with Cupsd(os.path.join(app.work, 'cups')) as cups:
            cups.run('lpadmin', '-p', 'everywhere', '-E', '-v', app.uri('vel'), '-m',
                     'everywhere')
            for name, document in (('pdf', pdf), ('jpeg', jpeg), ('png', png)):
                job = cups.lp('everywhere', document, title='lp-' + name)
                state = cups.wait(job, timeout=240)
                data, _ = output(out, 'lp-' + name)
                check(state == 'completed', 'lp of a %s: %s' % (name, state))
                check(data.startswith(b'\x1b%-12345X@PJL'), 'lp of a %s printed a job' % name)

            # The queue's own names of the choices (its PPD, made from what the printer
            # advertised): CUPS 2.4 passes a tray and a bin on by them. It makes no option of
            # the plain staple finishing; the stapler bin staples.
            options = cups.run('lpoptions', '-p', 'everywhere', '-l').stdout
            check('Tray3' in options and 'Stapler' in options and 'DuplexNoTumble' in options,
                  'the queue offers the accessories\' choices:\n' + options)
            job = cups.lp('everywhere', pdf, title='lp-asked',
                          options=['sides=two-sided-long-edge', 'InputSlot=Tray3',
                                   'OutputBin=Stapler'])
            state = cups.wait(job, timeout=240)
            data, path = output(out, 'lp-asked')
            check(state == 'completed', 'lp -o ...: %s' % state)
            head = data[:2000]
            check(b'DUPLEX=ON' in head and b'BINDING=LONGEDGE' in head, 'two-sided reached the PJL')
            check(b'FINISH=STAPLE' in head, 'the stapler bin staples (PJL)')
            check(b'OUTBIN=UPPER' not in head and b'OUTBIN=' in head, 'the bin reached the PJL')
            check(tray3 and media_sources(path) == tray3,
                  'tray 3 reached the PCL XL (%s, velpdf %s)' % (media_sources(path), tray3))

    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
