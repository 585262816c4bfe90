#!/usr/bin/env python3
"""velpdf beside Ghostscript on a PDF of TrueType text: time per page, bytes and peak memory.

Makes the test suite's 100-page text PDF (50 lines of DejaVu Sans a page, through Ghostscript's
PDF writer) and prints its first 25 and all 100 pages with velpdf to PCL XL and to PostScript, and
with Ghostscript at 600 dpi to pxlmono, pxlcolor and ps2write.

Figures: the time per page is the slope between 25 and 100 pages (start-up excluded); bytes at
100 pages; peak resident memory from /usr/bin/time at 25 and 100 pages (flat memory: the two
are close). Targets: velpdf to PCL XL at least 3 times faster per page than pxlcolor, with no
more bytes; its memory flat in pages.

    cmake --preset release && cmake --build --preset release --target velpdf
    python3 bench/velpdf_race.py [--velpdf build/release/tools/velpdf/velpdf] [--runs 3]
"""
import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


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


def measure(command, output, runs):
    """The best wall time of `runs`, the peak resident kilobytes, and the output's bytes."""
    best, peak = None, 0
    for _ in range(runs):
        run = subprocess.run(['/usr/bin/time', '-f', '%e %M'] + command, capture_output=True,
                             text=True)
        if run.returncode not in (0, 1):
            sys.exit('failed: ' + ' '.join(command) + '\n' + run.stderr)
        seconds, kilobytes = run.stderr.strip().splitlines()[-1].split()
        best = float(seconds) if best is None else min(best, float(seconds))
        peak = max(peak, int(kilobytes))
    return best, peak, os.path.getsize(output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--velpdf', default=str(ROOT / 'build' / 'release' / 'tools' / 'velpdf' / 'velpdf'))
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()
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
    results = {}
    print('%-18s %12s %10s %12s %10s %10s' % ('', 'ms/page', 's@100', 'bytes@100', 'KB@25', 'KB@100'))
    for name, command in racers.items():
        t25, m25, _ = measure(command(25), out, args.runs)
        t100, m100, b100 = measure(command(100), out, args.runs)
        slope = (t100 - t25) / 75 * 1000
        results[name] = (slope, b100, m25, m100)
        print('%-18s %12.2f %10.2f %12d %10d %10d' % (name, slope, t100, b100, m25, m100))
    velpdf, pxlcolor = results['velpdf pclxl'], results['gs pxlcolor']
    speed = pxlcolor[0] / velpdf[0] if velpdf[0] > 0 else float('inf')
    print('velpdf to PCL XL per page: %.1f times as fast as pxlcolor (target >= 3)' % speed)
    print('bytes: %d beside pxlcolor %d (target: no more)' % (velpdf[1], pxlcolor[1]))
    print('memory: %d KB at 25 pages, %d KB at 100 (target: flat)' % (velpdf[2], velpdf[3]))


if __name__ == '__main__':
    main()
