#!/usr/bin/env python3
"""velpdf beside Ghostscript on a PDF of TrueType text: time per page, bytes and peak memory.

Makes the test suite's 100-page text PDF (50 lines of DejaVu Sans a page, through Ghostscript's
PDF writer) and prints its first 20 and all 100 pages with velpdf to PCL XL and to PostScript, and
with Ghostscript at 600 dpi to pxlmono, pxlcolor and ps2write.

Each run times a whole process from outside (start-up included), wall and CPU (user + system of
the finished child); the peak resident memory is /usr/bin/time's. Every racer runs on the same
processors (--cpus, default: all this script may use), and the racers take turns run
by run, so a change in the machine's load falls on all of them alike. Figures are medians of
--runs runs: the time per page is the slope between 20 and 100 pages (start-up drops out);
bytes at 100 pages; peak memory at 20 and 100 pages (flat memory: the two are close). Targets:
velpdf to PCL XL at least 3 times faster per page than pxlcolor, with no more bytes; its memory
flat in pages.

    cmake --preset release && cmake --build --preset release -j3 --target velpdf
    python3 bench/velpdf_race.py [--velpdf build/release/tools/velpdf/velpdf] [--runs 5]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FEW, MANY = 20, 100


def make_pdf(folder):
    source = folder / 'hundred.ps'
    with open(source, 'w') as out:
        out.write('%!PS\n/DejaVuSans findfont 11 scalefont setfont\n')
        for page in range(1, 101):
            out.write('<< /PageSize [612 792] >> setpagedevice\n')
            for line in range(50):
                out.write('72 %d moveto (Page %d, line %d: the quick brown fox jumps over the lazy dog.) show\n'
                          % (740 - line * 13, page, line + 1))
            out.write('showpage\n')
    pdf = folder / 'hundred.pdf'
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH',
                    '-sFONTPATH=/usr/share/fonts/truetype/dejavu', '-sDEVICE=pdfwrite', '-o', str(pdf),
                    str(source)], check=True)
    return pdf


def run_once(command, output, cpus):
    """One whole process: wall seconds, CPU seconds, peak resident kilobytes, output bytes."""
    if os.path.exists(output):
        os.remove(output)
    before = os.times()
    start = time.perf_counter()
    run = subprocess.run(['/usr/bin/time', '-f', '%M'] + command, capture_output=True, text=True,
                         preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    wall = time.perf_counter() - start
    after = os.times()
    if run.returncode != 0:
        sys.exit('failed (%d): %s\n%s' % (run.returncode, ' '.join(command), run.stderr))
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    kilobytes = int(run.stderr.strip().splitlines()[-1])
    return wall, cpu, kilobytes, os.path.getsize(output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--velpdf', default=str(ROOT / 'build' / 'release' / 'tools' / 'velpdf' / 'velpdf'))
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--cpus', default=None,
                        help='processors every racer runs on, such as 2 or 2,3 (default: all that '
                             'this script may use)')
    parser.add_argument('--only', default=None, help='racers to run, comma-separated names')
    args = parser.parse_args()
    if args.cpus is None:
        cpus = set(os.sched_getaffinity(0))
    else:
        cpus = {int(c) for c in args.cpus.split(',')}
    folder = Path(tempfile.mkdtemp(prefix='velpdf-race-'))
    pdf = make_pdf(folder)
    out = str(folder / 'out')
    racers = {
        'velpdf pclxl': lambda n: [args.velpdf, '-q', '--data', '@pclxl', '-o', out,
                                   'page-ranges=1-%d' % n, str(pdf)],
        'velpdf postscript': lambda n: [args.velpdf, '-q', '--data', '@postscript', '-o', out,
                                        'page-ranges=1-%d' % n, str(pdf)],
    }
    for device in ('pxlmono', 'pxlcolor', 'ps2write'):
        racers['gs ' + device] = (lambda d: lambda n: [
            'gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-r600', '-sDEVICE=' + d,
            '-dFirstPage=1', '-dLastPage=%d' % n, '-o', out, str(pdf)])(device)
    if args.only:
        racers = {name: racers[name] for name in args.only.split(',')}
    samples = {(name, n): [] for name in racers for n in (FEW, MANY)}
    # Every racer's runs in turn, so that the load of the moment falls on all of them.
    for _ in range(args.runs):
        for name, command in racers.items():
            for n in (FEW, MANY):
                samples[(name, n)].append(run_once(command(n), out, cpus))

    def median(name, n, field):
        return statistics.median(s[field] for s in samples[(name, n)])

    load = os.getloadavg()
    print('processors %s, %d runs, load %.1f %.1f %.1f' % (','.join(map(str, sorted(cpus))),
                                                            args.runs, *load))
    print('%-18s %9s %9s %9s %11s %9s %9s' % ('', 'ms/page', 'cpu ms/pg', 's@100', 'bytes@100',
                                              'KB@%d' % FEW, 'KB@%d' % MANY))
    results = {}
    for name in racers:
        wall = (median(name, MANY, 0) - median(name, FEW, 0)) / (MANY - FEW) * 1000
        cpu = (median(name, MANY, 1) - median(name, FEW, 1)) / (MANY - FEW) * 1000
        results[name] = (wall, cpu, samples[(name, MANY)][-1][3], median(name, FEW, 2),
                         median(name, MANY, 2))
        print('%-18s %9.2f %9.2f %9.2f %11d %9d %9d' % (name, wall, cpu, median(name, MANY, 0),
                                                        results[name][2], results[name][3],
                                                        results[name][4]))
    if 'velpdf pclxl' in results and 'gs pxlcolor' in results:
        velpdf, pxlcolor = results['velpdf pclxl'], results['gs pxlcolor']
        for field, what in ((0, 'wall'), (1, 'cpu')):
            if velpdf[field] <= 0 or pxlcolor[field] <= 0:
                print('velpdf to PCL XL per page (%s): no slope (the machine is too noisy: more --runs)'
                      % what)
                continue
            print('velpdf to PCL XL per page (%s): %.1f times as fast as pxlcolor (target >= 3)'
                  % (what, pxlcolor[field] / velpdf[field]))
        print('bytes: %d beside pxlcolor %d (target: no more)' % (velpdf[2], pxlcolor[2]))
        print('memory: %d KB at %d pages, %d KB at %d (target: flat)' % (velpdf[3], FEW, velpdf[4],
                                                                        MANY))


if __name__ == '__main__':
    main()
