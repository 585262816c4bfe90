#!/usr/bin/env python3
"""velpdf beside Ghostscript on real documents: time per page, bytes and peak memory.

Makes the test suite's 100-page text PDF (50 lines of DejaVu Sans a page, through Ghostscript's
PDF writer) and, with --corpus, the documents of bench/velpdf_corpus.py, and prints the first
quarter and all of each with velpdf to PCL XL and to PostScript, and with Ghostscript at 600 dpi
to pxlmono, pxlcolor and ps2write, one after the other on the same cores.

Figures: the time per page is the slope between the two page counts (start-up excluded); bytes
of the whole document; peak resident memory from /usr/bin/time at both counts (flat memory: the
two are close). Targets: velpdf to PCL XL at least 3 times faster per page than pxlcolor, with
no more bytes (the office and vector documents); the TeX paper within 1.5 times pxlmono's bytes;
PostScript no more bytes than ps2write; memory flat in pages.

    cmake --preset release && cmake --build --preset release --target velpdf
    python3 bench/velpdf_race.py [--velpdf build/release/tools/velpdf/velpdf] [--runs 3] [--corpus]
                                 [--only tex-paper,office]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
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
        # The wall time to the microsecond (time's own figure has hundredths of a second only).
        start = time.perf_counter()
        run = subprocess.run(['/usr/bin/time', '-f', '%e %M'] + command, capture_output=True,
                             text=True)
        seconds = time.perf_counter() - start
        if run.returncode not in (0, 1):
            sys.exit('failed: ' + ' '.join(command) + '\n' + run.stderr)
        kilobytes = run.stderr.strip().splitlines()[-1].split()[1]
        best = seconds if best is None else min(best, seconds)
        peak = max(peak, int(kilobytes))
    return best, peak, os.path.getsize(output)


def race(pdf, first, last, out, velpdf, runs):
    """Each racer on pages 1..first and 1..last of `pdf`: {name: (ms per page, bytes at last,
    KB at first, KB at last)}."""
    racers = {
        'velpdf pclxl': lambda n: [velpdf, '-q', '--data', '@pclxl', '-o', out,
                                   'page-ranges=1-%d' % n, str(pdf)],
        'velpdf postscript': lambda n: [velpdf, '-q', '--data', '@postscript', '-o', out,
                                        'page-ranges=1-%d' % n, str(pdf)],
    }
    for device in ('pxlmono', 'pxlcolor', 'ps2write'):
        racers['gs ' + device] = (lambda d: lambda n: [
            'gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-r600', '-sDEVICE=' + d,
            '-dFirstPage=1', '-dLastPage=%d' % n, '-o', out, str(pdf)])(device)
    results = {}
    print('%-18s %12s %10s %12s %10s %10s' % ('', 'ms/page', 's@%d' % last, 'bytes@%d' % last,
                                              'KB@%d' % first, 'KB@%d' % last))
    for name, command in racers.items():
        t_first, m_first, _ = measure(command(first), out, runs)
        t_last, m_last, b_last = measure(command(last), out, runs)
        slope = (t_last - t_first) / (last - first) * 1000
        results[name] = (slope, b_last, m_first, m_last)
        print('%-18s %12.2f %10.2f %12d %10d %10d' % (name, slope, t_last, b_last, m_first, m_last))
    return results


def verdict(name, results):
    velpdf, pxlcolor, pxlmono = results['velpdf pclxl'], results['gs pxlcolor'], results['gs pxlmono']
    ps, ps2write = results['velpdf postscript'], results['gs ps2write']
    speed = pxlcolor[0] / velpdf[0] if velpdf[0] > 0 else float('inf')
    print('%s: PCL XL per page %.1f times as fast as pxlcolor (target >= 3); bytes %d beside '
          'pxlcolor %d (target: no more), %.2f times pxlmono\'s %d (TeX paper: target <= 1.5); '
          'PostScript bytes %d beside ps2write %d; memory %d KB at the first pages, %d KB at all '
          '(target: flat)' % (name, speed, velpdf[1], pxlcolor[1], velpdf[1] / max(1, pxlmono[1]),
                              pxlmono[1], ps[1], ps2write[1], velpdf[2], velpdf[3]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--velpdf', default=str(ROOT / 'build' / 'release' / 'tools' / 'velpdf' / 'velpdf'))
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--corpus', action='store_true',
                        help='also race the corpus of bench/velpdf_corpus.py (a TeX paper, an '
                             'office document, a scanned document, a vector drawing, '
                             'transparency)')
    parser.add_argument('--only', default='', help='race only these documents (comma-separated '
                        'names: hundred, tex-paper, office, scanned, vector, transparency)')
    args = parser.parse_args()
    folder = Path(tempfile.mkdtemp(prefix='velpdf-race-'))
    out = str(folder / 'out')
    documents = [('hundred', make_pdf(folder), 25, 100)]
    if args.corpus or args.only:
        subprocess.run([sys.executable, str(ROOT / 'bench' / 'velpdf_corpus.py'), str(folder)],
                       check=True, stdout=subprocess.DEVNULL)
        # Per-page time is the slope between the first quarter of the pages and all of them.
        for name, first, last in (('tex-paper', 9, 36), ('office', 5, 20), ('scanned', 2, 10),
                                  ('vector', 2, 10), ('transparency', 1, 3)):
            # Ghostscript takes tens of seconds a page of transparency at 600 dpi: three pages.
            documents.append((name, folder / (name + '.pdf'), first, last))
    chosen = [d for d in documents if not args.only or d[0] in args.only.split(',')]
    verdicts = []
    for name, pdf, first, last in chosen:
        print('== %s (%d and %d pages)' % (name, first, last))
        verdicts.append((name, race(pdf, first, last, out, args.velpdf, args.runs)))
    print()
    for name, results in verdicts:
        verdict(name, results)


if __name__ == '__main__':
    main()
