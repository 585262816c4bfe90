#!/usr/bin/env python3
"""One job through both doors prints the same bytes: velpdf's command line, and the filter as the
print system runs it (job-id user title copies options file, the queue's PPD in $PPD).

    doors_test.py VELPDF VELFILTER PPD_DIR WORKDIR

Each case names a job's options as a print-system user writes them and as velpdf's command line
does; both are read by the one reader into one request, so the printer gets the same bytes.
"""
import concurrent.futures
import os
import subprocess
import sys

FAILURES = []

# (options as the print system passes them, velpdf's arguments, copies)
CASES = [
    ('', [], 1),
    # A page at its size on the paper named, and a page covering it: never another scaling.
    ('media=Letter print-scaling=none', ['media=Letter', 'print-scaling=none'], 1),
    ('print-scaling=fill', ['print-scaling=fill'], 1),
    ('print-scaling=fit media=A4', ['print-scaling=fit', 'media=A4'], 1),
    ('number-up=2 number-up-layout=tblr page-border=single',
     ['number-up=2', 'number-up-layout=tblr', 'page-border=single'], 1),
    ('sides=two-sided-long-edge OptionDuplex=True',
     ['--installed', 'duplex', 'sides=two-sided-long-edge'], 1),
    ('Duplex=DuplexTumble OptionDuplex=True',
     ['--installed', 'duplex', 'sides=two-sided-short-edge'], 1),
    ('media-source=tray-2 output-bin=face-up', ['InputSlot=Tray2', 'OutputBin=Left'], 1),
    ('media-type=transparency', ['MediaType=Transparency'], 1),
    ('cupsPrintQuality=High', ['print-quality=5'], 1),
    ('page-ranges=2 outputorder=reverse', ['page-ranges=2', 'outputorder=reverse'], 1),
    ('collate=false', ['-n', '2', 'collate=false'], 2),
    # The page's placement by the print system's own names; copies past the printer's limit.
    ('media=A4 natural-scaling=150 position=top', ['media=A4', 'natural-scaling=150',
                                                   'position=top'], 1),
    ('fitplot page-left=72 page-top=100 media=Legal',
     ['fitplot=true', 'page-left=72', 'page-top=100', 'media=Legal'], 1),
    ('landscape', ['orientation-requested=4'], 1),
    ('print-color-mode=monochrome', [], 1),
    ('', ['-n', '1200'], 1200),
    ('JobRetention=Stored OptionDisk=True RetainedJobName=Custom.Q4',
     ['--installed', 'disk', 'job-retention=stored', 'job-retention-name=Q4'], 1),
    ('JobRetention=Private OptionDisk=True RetainedJobPIN=Custom.1234',
     ['--installed', 'disk', 'job-retention=private', 'job-retention-pin=1234'], 1),
]


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def document(work):
    """Two Letter pages."""
    source = os.path.join(work, 'two.ps')
    with open(source, 'w') as out:
        out.write('%!PS\n')
        for page in (1, 2):
            out.write('<< /PageSize [612 792] >> setpagedevice\n')
            out.write('%d 700 100 50 rectfill showpage\n' % (50 * page))
    target = os.path.join(work, 'two.pdf')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', '-o',
                    target, source], check=True)
    return target


def main():
    velpdf, velfilter, ppds, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    pdf = document(work)
    def run(job):
        model, (options, args, copies) = job
        ppd = os.path.join(ppds, model + '.ppd')
        environment = dict(os.environ, PPD=ppd, TMPDIR=work)
        name = '%s %r' % (model, options)
        filtered = subprocess.run([velfilter, '7', 'ann', 'Quarterly', str(copies), options, pdf],
                                  capture_output=True, env=environment)
        direct = subprocess.run([velpdf, '--data', '@' + model, '--job-name', 'Quarterly',
                                 '--user', 'ann', '-q'] + args + [pdf],
                                capture_output=True, env=environment)
        check(filtered.returncode == 0, name + ': the filter prints (%s)' %
              filtered.stderr.decode(errors='replace')[-300:])
        check(direct.returncode == 0, name + ': velpdf prints (%s)' %
              direct.stderr.decode(errors='replace')[-300:])
        check(filtered.stdout and filtered.stdout == direct.stdout,
              name + ': the same bytes through both doors (%d and %d bytes)' %
              (len(filtered.stdout), len(direct.stdout)))

    jobs = [(model, case) for model in ('pclxl', 'postscript') for case in CASES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        list(pool.map(run, jobs))
    if FAILURES:
        print('%d failures' % len(FAILURES))
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
