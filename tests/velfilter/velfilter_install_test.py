#!/usr/bin/env python3
"""The driver installed as a package into a private root (under umask 077, as on a strict
server), used from a private cupsd as the README says and as a user would: the models found by
`lpinfo -m`, printers added by `lpadmin -m`, their options as `lpoptions -l` shows them, and jobs
sent with `lp`, checked in the job's bytes.

    velfilter_install_test.py BUILD_DIR XLCHECK WORKDIR

`cmake --install BUILD_DIR --prefix PREFIX` installs; the private cupsd (cupsd_harness.py) runs
the installed filter from its ServerBin (a link to it, as the README says to make) and, in a mount
namespace of its own, sees the prefix's PPD folder as /usr/share/ppd, where the print system lists
models by the names the README gives. Exit 77 (skipped) without cupsd, root or mount namespaces.
"""
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
try:
    from cupsd_harness import Cupsd, install_root, skip_without_cupsd, skip_without_mounts  # noqa
except ImportError:
    # The private cupsd of the filter's contract tests (cupsd_harness.py) comes with them.
    print('SKIPPED: no private cupsd harness (tests/velfilter/cupsd_harness.py)')
    sys.exit(77)

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def check_modes(root):
    """Every folder and program of an install open to all for reading (0755), every data file
    0644, whatever the installing user's umask."""
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            mode = stat.S_IMODE(os.lstat(path).st_mode)
            wanted = 0o755 if (os.path.isdir(path) or name.endswith('.so') or
                               os.access(path, os.X_OK)) else 0o644
            check(mode == wanted, '%s: mode %o, not %o' % (path, mode, wanted))


def check_no_build_path(build, paths):
    """No path of the build in what the installed programs and modules use: their run path and
    their data (the debug information, which names the sources' folders, aside)."""
    build = os.path.abspath(build).encode()
    for path in paths:
        dynamic = subprocess.run(['readelf', '-d', path], capture_output=True, text=True).stdout
        check('$ORIGIN' in dynamic, path + ': finds its libraries relative to itself')
        with tempfile.NamedTemporaryFile() as stripped:
            subprocess.run(['objcopy', '--strip-debug', path, stripped.name], check=True)
            check(build not in open(stripped.name, 'rb').read(),
                  path + ': names no path of the build')


def readme_cups_commands():
    """The README's commands that add the printer and print, as written (continued lines joined)."""
    text = open(os.path.join(HERE, '..', '..', 'README.md')).read()
    block = next(b for b in re.findall(r'```sh\n(.*?)```', text, re.S) if 'lpadmin' in b)
    return [line for line in block.replace('\\\n', ' ').splitlines() if line.strip()]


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
    skip_without_mounts()
    subprocess.run(['rm', '-rf', work])
    os.makedirs(work)
    os.chmod(work, 0o755)

    # A package's staged install: everything under DESTDIR, at its prefix's folders.
    staged = os.path.join(work, 'staged')
    run = install_root(build, '/usr', destdir=staged)
    check(run.returncode == 0, 'DESTDIR install: %s' % run.stderr)
    for path in ('usr/lib/cups/filter/velfilter', 'usr/share/ppd/vel/vel-laser-pclxl.ppd',
                 'usr/share/ppd/vel/vel-laser-postscript.ppd', 'usr/share/vel/models/pclxl.dat'):
        check(os.path.exists(os.path.join(staged, path)), 'DESTDIR install: ' + path)
    check(any(os.path.exists(os.path.join(staged, 'usr', lib, 'vel', 'velgr.so'))
              for lib in ('lib', 'lib/x86_64-linux-gnu', 'lib64')), 'DESTDIR install: the modules')
    check_modes(staged)

    prefix = os.path.join(work, 'prefix')
    run = install_root(build, prefix)
    check(run.returncode == 0, 'install: %s' % run.stderr)
    check_modes(prefix)
    velfilter = os.path.join(prefix, 'lib', 'cups', 'filter', 'velfilter')
    modules = next(os.path.join(prefix, lib, 'vel') for lib in ('lib', 'lib/x86_64-linux-gnu',
                                                               'lib64')
                   if os.path.isdir(os.path.join(prefix, lib, 'vel')))
    check_no_build_path(build, [velfilter, os.path.join(prefix, 'bin', 'velpdf')] +
                        [os.path.join(modules, name) for name in sorted(os.listdir(modules))])
    ppds = os.path.join(prefix, 'share', 'ppd', 'vel')
    for name in os.listdir(ppds):
        check(os.path.abspath(build) not in open(os.path.join(ppds, name), encoding='latin-1').read(),
              name + ': no path of the build')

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

    with Cupsd(work, filters={'velfilter': velfilter},
               binds={'/usr/share/ppd': os.path.join(prefix, 'share', 'ppd')}) as cups:
        # The README's commands as written, the printer's address a file of the test's.
        readme_out = os.path.join(cups._path('out'), 'readme.prn')
        shutil.copy(document, os.path.join(work, 'doc.pdf'))
        os.chmod(os.path.join(work, 'doc.pdf'), 0o644)
        for command in readme_cups_commands():
            command = command.replace('sudo ', '').replace('socket://PRINTER-ADDRESS',
                                                           'file:' + readme_out)
            run = subprocess.run(command, shell=True, cwd=work, env=cups.env, capture_output=True,
                                 text=True, timeout=60)
            check(run.returncode == 0, 'README: %s: %s%s' % (command, run.stdout, run.stderr))
            if command.startswith('lpinfo'):
                for model in ('pclxl', 'postscript'):
                    check('lsb/usr/vel/vel-laser-%s.ppd ' % model in run.stdout,
                          'README: %s lists lsb/usr/vel/vel-laser-%s.ppd: %s'
                          % (command, model, run.stdout))
            if command.startswith('lp '):
                number = int(run.stdout.split('request id is ')[1].split()[0].rsplit('-', 1)[1])
                state = cups.wait(number)
                sides = subprocess.run([xlcheck, readme_out, '--dump'], capture_output=True,
                                       text=True).stdout.count('BeginPage')
                check(state == 'completed' and sides == 3,
                      'README: %s: %s, %d sides (%s)' % (command, state, sides,
                                                         cups.job_lines(number)[-5:]))
        outputs = {}
        for model in ('pclxl', 'postscript'):
            for installed in (False, True):
                name = model + ('-full' if installed else '')
                outputs[name] = os.path.join(cups._path('out'), name + '.prn')
                args = ['lpadmin', '-p', name, '-E', '-v', 'file:' + outputs[name],
                        '-m', 'lsb/usr/vel/vel-laser-%s.ppd' % model,
                        '-o', 'printer-error-policy=abort-job']
                if installed:
                    args += ['-o', 'OptionDuplex=True', '-o', 'OptionInputTower=True',
                             '-o', 'OptionDisk=True']
                run = cups.run(*args, check=False)
                check(run.returncode == 0, 'lpadmin -m lsb/usr/vel/vel-laser-%s.ppd: %s'
                      % (model, run.stderr))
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
            # Every other side; reverse portrait prints, as stock queues print it; a finishing
            # the printer does not do is refused in words.
            state, lines, text = job(model, document, ['page-set=even'])
            check(state == 'completed' and text.count(page) == 3,
                  model + ' page-set=even: 3 sides, not %d (%s)' % (text.count(page), state))
            state, lines, text = job(model, document, ['orientation-requested=6'])
            check(state == 'completed' and text.count(page) == 6,
                  model + ' orientation-requested=6: prints (%s %s)' % (state, lines[-3:]))
            state, lines, text = job(model, document, ['finishings=5'])
            check(state in ('aborted', 'stopped') and any('punching (finishings=5)' in l
                                                          for l in lines),
                  model + ' finishings=5: refused in words (%s %s)' % (state, lines[-3:]))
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
