#!/usr/bin/env python3
"""The driver installed as a package into a private prefix, used from a private cupsd as a user
would: the models found by `lpinfo -m`, printers added by `lpadmin -m`, their options as
`lpoptions -l` shows them, and jobs sent with `lp`, checked in the job's bytes.

    velfilter_install_test.py BUILD_DIR XLCHECK WORKDIR

`cmake --install BUILD_DIR --prefix PREFIX` installs; the private cupsd (cupsd_harness.py) runs
the installed filter from its ServerBin and lists the installed PPDs as its own models (its data
folder mirrors Debian's, with the prefix's PPD folder as a model folder). Exit 77 (skipped)
without cupsd or root.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    from cupsd_harness import Cupsd, skip_without_cupsd  # noqa: E402
except ImportError:
    # The private cupsd of the filter's contract tests (cupsd_harness.py) comes with them.
    print('SKIPPED: no private cupsd harness (tests/velfilter/cupsd_harness.py)')
    sys.exit(77)

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


class ModelCupsd(Cupsd):
    """The harness's cupsd whose data folder lists the PPDs of `ppd_folder` as models."""

    def __init__(self, work, ppd_folder, **kwargs):
        super().__init__(work, **kwargs)
        self.ppd_folder = ppd_folder

    def _write_configuration(self):
        super()._write_configuration()
        data = self._path('data')
        os.makedirs(data, exist_ok=True)
        for name in os.listdir('/usr/share/cups'):
            if name != 'model':
                os.symlink(os.path.join('/usr/share/cups', name), os.path.join(data, name))
        # The PPDs as a model folder of the data folder, by their folder's name (vel/...), as
        # CUPS lists the same folder under /usr/share/ppd. cups-driverd reads files, not links.
        shutil.copytree(self.ppd_folder,
                        os.path.join(data, 'model', os.path.basename(self.ppd_folder)))
        files = self._path('etc', 'cups-files.conf')
        text = open(files).read().replace('DataDir /usr/share/cups', 'DataDir ' + data)
        open(files, 'w').write(text)


def install(build, prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env['DESTDIR'] = destdir
    return subprocess.run(['cmake', '--install', build, '--prefix', prefix], env=env,
                          capture_output=True, text=True)


def png(path, width=200, height=150):
    """A grey PNG of about 10 KB: a pattern of greys with a black square."""
    rows = b''
    for y in range(height):
        rows += b'\0' + bytes(0 if 60 <= x < 140 and 30 <= y < 120 else
                              (x * 7 + y * 13 + (x * y) % 17) % 256 for x in range(width))
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 0,
                                                                  0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


# What `lpoptions -l` shows of each model: the option, its text, and its choices (the default
# starred), as the PPD declares them and a user sets them.
EXPECTED_OPTIONS = {
    'OptionDuplex/Duplex Unit': 'True *False',
    'OptionTray3/Tray 3': 'True *False',
    'OptionEnvelopeFeeder/Envelope Feeder': 'True *False',
    'OptionInputTower/Input Tower': 'True *False',
    'OptionStapler/Stapler': 'True *False',
    'OptionDisk/Printer Hard Disk': 'True *False',
    'InputSlot/Paper Source': '*Auto Tray1 Tray2 Tray3 EnvelopeFeeder MiddleTray ManualFeed Tray4 '
                              'Tray5 Tray6 Tray7 Tray8 Tray9',
    'OutputBin/Destination Bin': '*Top Left Stapler',
    'Duplex/Print on Both Sides': '*None DuplexNoTumble DuplexTumble',
    'cupsPrintQuality/Print Quality': 'Draft *Normal High',
    'Booklet/Booklet Printing': '*None Left Right',
    'Watermark/Watermark': '*None Confidential Draft',
    'Staple/Staple': 'True *False',
    'JobRetention/Job Retention': '*Off QuickCopy ProofAndHold Stored Private',
    'RetainedJobName/Job Name': '*None Custom.STRING',
    'RetainedJobPIN/PIN': '*None Custom.PASSCODE',
}


def options_of(cups, printer):
    run = cups.run('lpoptions', '-p', printer, '-l')
    return dict(line.split(': ', 1) for line in run.stdout.splitlines() if ': ' in line)


def job_text(path, xlcheck, postscript):
    if postscript:
        return open(path, 'rb').read().decode('latin-1')
    data = open(path, 'rb').read().decode('latin-1')
    return data + subprocess.run([xlcheck, path, '--dump'], capture_output=True, text=True).stdout


def main():
    build, xlcheck, work = sys.argv[1:4]
    skip_without_cupsd()
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.chmod(work, 0o755)

    # A package's staged install: everything under DESTDIR, at its prefix's folders.
    staged = os.path.join(work, 'staged')
    run = install(build, '/usr', destdir=staged)
    check(run.returncode == 0, 'DESTDIR install: %s' % run.stderr)
    for path in ('usr/lib/cups/filter/velfilter', 'usr/share/ppd/vel/vel-laser-pclxl.ppd',
                 'usr/share/ppd/vel/vel-laser-postscript.ppd', 'usr/share/vel/models/pclxl.dat'):
        check(os.path.exists(os.path.join(staged, path)), 'DESTDIR install: ' + path)
    check(any(os.path.exists(os.path.join(staged, 'usr', lib, 'vel', 'velgr.so'))
              for lib in ('lib', 'lib/x86_64-linux-gnu', 'lib64')), 'DESTDIR install: the modules')

    prefix = os.path.join(work, 'prefix')
    run = install(build, prefix)
    check(run.returncode == 0, 'install: %s' % run.stderr)
    velfilter = os.path.join(prefix, 'lib', 'cups', 'filter', 'velfilter')
    runpath = subprocess.run(['readelf', '-d', velfilter], capture_output=True, text=True).stdout
    check('$ORIGIN' in runpath and os.path.abspath(build) not in runpath,
          'the installed filter finds its libraries beside it, not in the build')
    ppds = os.path.join(prefix, 'share', 'ppd', 'vel')
    for name in os.listdir(ppds):
        check(os.path.abspath(build) not in open(os.path.join(ppds, name), encoding='latin-1').read(),
              name + ': no path of the build')
    for root, folders, files in os.walk(work):
        for name in folders + files:
            os.chmod(os.path.join(root, name), 0o755)

    document = os.path.join(work, 'pages.pdf')
    source = os.path.join(work, 'pages.ps')
    with open(source, 'w') as out:
        out.write('%!PS\n')
        for page in range(1, 7):
            out.write('<< /PageSize [612 792] >> setpagedevice\n')
            for square in range(page):
                out.write('%d 710 28 28 rectfill\n' % (40 + square * 45))
            out.write('showpage\n')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', '-o',
                    document, source], check=True)
    picture = os.path.join(work, 'picture.png')
    png(picture)
    text_file = os.path.join(work, 'letter.txt')
    with open(text_file, 'w') as out:
        out.write('A letter in plain text.\n' * 20)

    with ModelCupsd(work, ppds, filters={'velfilter': velfilter}) as cups:
        models = cups.run('lpinfo', '-m').stdout
        for model in ('pclxl', 'postscript'):
            check('vel/vel-laser-%s.ppd ' % model in models,
                  'lpinfo -m lists vel/vel-laser-%s.ppd: %s' % (model, models[-500:]))
        outputs = {}
        for model in ('pclxl', 'postscript'):
            for installed in (False, True):
                name = model + ('-full' if installed else '')
                outputs[name] = os.path.join(cups._path('out'), name + '.prn')
                args = ['lpadmin', '-p', name, '-E', '-v', 'file:' + outputs[name],
                        '-m', 'vel/vel-laser-%s.ppd' % model,
                        '-o', 'printer-error-policy=abort-job']
                if installed:
                    args += ['-o', 'OptionDuplex=True', '-o', 'OptionInputTower=True',
                             '-o', 'OptionDisk=True']
                run = cups.run(*args, check=False)
                check(run.returncode == 0, 'lpadmin -m vel/vel-laser-%s.ppd: %s' % (model, run.stderr))
            shown = options_of(cups, model)
            for option, choices in EXPECTED_OPTIONS.items():
                check(shown.get(option) == choices,
                      '%s: lpoptions -l shows %s: %s, not %s' % (model, option, choices,
                                                                  shown.get(option)))
            check(shown.get('OptionInputTower/Input Tower') == 'True *False' and
                  options_of(cups, model + '-full').get('OptionInputTower/Input Tower') ==
                  '*True False', model + ': lpadmin -o OptionInputTower=True is the default')

        def job(printer, document, options=(), title=None):
            """(state, the filters' lines, the job's text)."""
            out = outputs[printer]
            if os.path.exists(out):
                os.remove(out)
            started = time.time()
            number = cups.lp(printer, document, options=options, title=title)
            state = cups.wait(number)
            if document == picture:
                print('%s: a %d-byte PNG: %d bytes in %.1f s' % (
                    printer, os.path.getsize(picture),
                    os.path.getsize(out) if os.path.exists(out) else 0, time.time() - started))
            text = ''
            if os.path.exists(out) and os.path.getsize(out) > 0:
                text = job_text(out, xlcheck, printer.startswith('postscript'))
            return state, cups.job_lines(number), text

        for model in ('pclxl', 'postscript'):
            ps = model == 'postscript'
            page = 'showpage' if ps else 'BeginPage'
            # IPP paper sources; a title's Latin letters in the PJL job name.
            state, lines, text = job(model, document, ['media-source=tray-2', 'page-ranges=1'],
                                     title='Rechnung f\u00fcr M\u00fcller')
            check(state == 'completed' and
                  ('/MediaPosition 4' if ps else 'MediaSource=ubyte:4') in text,
                  model + ' media-source=tray-2: Tray 2 (%s)' % state)
            check('@PJL JOB NAME="Rechnung fuer Mueller"' in text,
                  model + ': the PJL job name keeps its letters: %s' %
                  re.findall(r'@PJL JOB NAME="[^"]*"', text))
            # Tray 3 with the input tower installed (and not without it, in the user's words).
            state, lines, text = job(model + '-full', document, ['InputSlot=Tray3', 'page-ranges=1'])
            check(state == 'completed' and
                  ('/MediaPosition 5' if ps else 'MediaSource=ubyte:5') in text,
                  model + ' InputSlot=Tray3 with the input tower: Tray 3 (%s %s)' % (state, lines[-3:]))
            state, lines, text = job(model, document, ['InputSlot=Tray3'])
            check(state in ('aborted', 'stopped') and any(
                'paper from Tray 3 needs the Tray 3 or the input tower' in l and
                'set OptionTray3=True or OptionInputTower=True with lpadmin' in l for l in lines),
                model + ' InputSlot=Tray3 without: refused in words (%s %s)' % (state, lines[-5:]))
            if ps:
                # The PostScript model: the same PPD rules and mapping; its own jobs above and
                # the picture below.
                state, lines, text = job(model + '-full', document,
                                         ['JobRetention=Private', 'RetainedJobName=Custom.REPORT',
                                          'RetainedJobPIN=Custom.0123', 'page-ranges=1'])
                check(state == 'completed' and '@PJL SET HOLDKEY="0123"' in text,
                      model + ' private job with name and PIN (%s %s)' % (state, lines[-3:]))
                state, lines, text = job(model, picture)
                check(state == 'completed' and text.count(page) == 1 and
                      not any(f in l for l in lines
                              for f in ('pdftoraster', 'rastertopdf', 'gstoraster')),
                      model + ' picture: no raster (%s)' % state)
                continue
            # Two-sided without the duplex unit: one-sided, with a warning.
            state, lines, text = job(model, document, ['sides=two-sided-long-edge', 'page-ranges=1-2'])
            check(state == 'completed' and text.count(page) == 2 and
                  ('@PJL SET DUPLEX=ON' not in text) and any(
                      l.startswith('WARNING: two-sided printing needs the duplex unit') and
                      'OptionDuplex=True' in l for l in lines),
                  model + ' two-sided without the duplex unit: one-sided with a warning (%s %s)'
                  % (state, lines[-5:]))
            # Job retention with its name and PIN.
            state, lines, text = job(model + '-full', document,
                                     ['JobRetention=Private', 'RetainedJobName=Custom.REPORT',
                                      'RetainedJobPIN=Custom.0123', 'page-ranges=1'])
            check(state == 'completed' and '@PJL SET HOLDTYPE=PRIVATE' in text and
                  '@PJL SET HOLDKEY="0123"' in text and '@PJL SET USERNAME="REPORT"' in text,
                  model + ' private job with name and PIN (%s %s)' % (state, lines[-3:]))
            state, lines, text = job(model + '-full', document,
                                     ['JobRetention=QuickCopy', 'page-ranges=1'])
            check(state == 'completed' and '@PJL SET HOLD=ON' in text,
                  model + ' quick copy (%s %s)' % (state, lines[-3:]))
            # Every other side; the last side first; reverse portrait refused in words.
            state, lines, text = job(model, document, ['page-set=even'])
            check(state == 'completed' and text.count(page) == 3,
                  model + ' page-set=even: 3 sides, not %d (%s)' % (text.count(page), state))
            state, lines, text = job(model, document, ['orientation-requested=6'])
            check(state in ('aborted', 'stopped') and any('reverse portrait' in l for l in lines),
                  model + ' orientation-requested=6: refused in words (%s %s)' % (state, lines[-3:]))
            # A picture and a text reach the filter as the print system's PDF, without raster.
            for path, maker in ((picture, 'imagetopdf'), (text_file, 'texttopdf')):
                state, lines, text = job(model, path)
                started = [l for l in lines if 'Started filter' in l or 'started.' in l]
                check(state == 'completed' and text.count(page) >= 1 and
                      not any('pdftoraster' in l or 'rastertopdf' in l or 'gstoraster' in l
                              for l in lines) and any(maker in l for l in lines) and
                      any('velfilter' in l for l in lines),
                      model + ' %s: %s then velfilter, no raster (%s %s)'
                      % (os.path.basename(path), maker, state, started))
    print('%d failures' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
