#!/usr/bin/env python3
"""velpdf beside Ghostscript on real documents: time per page, bytes and peak memory.

Makes the test suite's 100-page text PDF (50 lines of DejaVu Sans a page, through Ghostscript's
PDF writer) and, with --corpus, the documents of bench/velpdf_corpus.py, and prints the first
quarter and all of each with velpdf to PCL XL and to PostScript, and with Ghostscript at 600 dpi
to pxlmono, pxlcolor and ps2write.

Each run times a whole process from outside (start-up included), wall and CPU (user + system of
the finished child); the peak resident memory is /usr/bin/time's. Every racer runs on the same
processors (--cpus, default: all this script may use), and the racers take turns run by run, so
a change in the machine's load falls on all of them alike. A run that fails stops the race; only
velpdf's exit 1 on a document it names damaged (printed in part) is accepted. Figures are
medians of --runs runs: the time per page, wall and CPU, is the slope between the two page
counts (start-up drops out; "no slope" where the noise hides it); bytes of the whole document;
peak resident memory at both counts (flat memory: the two are close). The load average and the
processors are printed with each table. Targets: velpdf to PCL XL at least 3 times faster per
page than pxlcolor, with no more bytes (the office and vector documents); the TeX paper within
1.5 times pxlmono's bytes; PostScript no more bytes than ps2write; memory flat in pages.

    cmake --preset release && cmake --build --preset release --target velpdf
    python3 bench/velpdf_race.py [--velpdf build/release/tools/velpdf/velpdf] [--runs 3] [--corpus]
                                 [--only tex-paper,office] [--cpus 2,3]

With --real DIR it races instead the documents of bench/velpdf_real_corpus.py (fetched into DIR
and checked by checksum): each document whole, velpdf to PCL XL beside Ghostscript's pxlcolor and
velpdf to PostScript beside ps2write, every racer in turn, --runs times; the table gives each
document's best wall time and its bytes, velpdf's peak memory at a quarter of the pages and at
all of them (flat memory: the two are close), and the verdict against the targets: on every
document no more bytes and no more time than the peer, over the corpus at least 5 times faster
and at most a quarter of the peer's bytes. --memory names the languages whose peak memory is
measured (pclxl, postscript or both, the default). --pages also compares every page that velpdf
prints with MuPDF's rendering (tools/velpdf/compare, limit 2 %), which MuPDF draws without
antialiasing, as the interpreters that draw the printed pages do.

    python3 bench/velpdf_race.py --real /tmp/corpus --cpus 2,3,4,5,6,7 [--pages]
                                 [--memory pclxl|postscript|both]
"""
import argparse
import os
import re
import resource
import statistics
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


# velpdf's own word for a document it printed in part (its exit 1 says so, among other things).
DAMAGED = re.compile(r'^velpdf: .* is damaged[;:]', re.MULTILINE)


def run_once(command, output, cpus, damaged_ok):
    """One whole process: wall seconds, CPU seconds, peak resident kilobytes, output bytes.
    A non-zero exit stops the race, but for velpdf's exit 1 on a document it names damaged
    (`damaged_ok`)."""
    if os.path.exists(output):
        os.remove(output)
    # getrusage counts CPU time in microseconds; os.times only in clock ticks (10 ms), too coarse
    # beside a page's few milliseconds.
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    run = subprocess.run(['/usr/bin/time', '-f', '%M'] + command, capture_output=True, text=True,
                         preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if run.returncode != 0 and not (damaged_ok and run.returncode == 1
                                    and DAMAGED.search(run.stderr)):
        sys.exit('failed (%d): %s\n%s' % (run.returncode, ' '.join(command), run.stderr))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    kilobytes = int(run.stderr.strip().splitlines()[-1])
    return wall, cpu, kilobytes, os.path.getsize(output)


def per_page(value):
    """A slope in ms per page, or "no slope" where it is not positive."""
    return '%.2f' % value if 0 < value < float('inf') else 'no slope'


def race(pdf, first, last, out, velpdf, runs, cpus):
    """Each racer on pages 1..first and 1..last of `pdf`: {name: (wall ms per page, CPU ms per
    page, bytes at last, KB at first, KB at last)}."""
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
    samples = {(name, n): [] for name in racers for n in (first, last)}
    # Every racer's runs in turn, so that the load of the moment falls on all of them.
    for _ in range(runs):
        for name, command in racers.items():
            for n in (first, last):
                samples[(name, n)].append(run_once(command(n), out, cpus,
                                                   name.startswith('velpdf ')))

    def median(name, n, field):
        return statistics.median(s[field] for s in samples[(name, n)])

    print('processors %s, %d runs, load %.1f %.1f %.1f' % (','.join(map(str, sorted(cpus))), runs,
                                                            *os.getloadavg()))
    print('%-18s %10s %10s %9s %12s %10s %10s' % ('', 'ms/page', 'cpu ms/pg', 's@%d' % last,
                                                  'bytes@%d' % last, 'KB@%d' % first,
                                                  'KB@%d' % last))
    results = {}
    for name in racers:
        wall = (median(name, last, 0) - median(name, first, 0)) / (last - first) * 1000
        cpu = (median(name, last, 1) - median(name, first, 1)) / (last - first) * 1000
        b_last = samples[(name, last)][-1][3]
        m_first, m_last = median(name, first, 2), median(name, last, 2)
        results[name] = (wall, cpu, b_last, m_first, m_last)
        print('%-18s %10s %10s %9.2f %12d %10d %10d' % (name, per_page(wall), per_page(cpu),
                                                        median(name, last, 0), b_last, m_first,
                                                        m_last))
    return results


def verdict(name, results):
    velpdf, pxlcolor, pxlmono = results['velpdf pclxl'], results['gs pxlcolor'], results['gs pxlmono']
    ps, ps2write = results['velpdf postscript'], results['gs ps2write']
    speeds = []
    for field, what in ((0, 'wall'), (1, 'CPU')):
        if velpdf[field] > 0 and pxlcolor[field] > 0:
            speeds.append('%s %.1f times as fast as pxlcolor'
                          % (what, pxlcolor[field] / velpdf[field]))
        else:
            speeds.append('%s no slope (too noisy: more --runs)' % what)
    print('%s: PCL XL per page %s (target >= 3); bytes %d beside '
          'pxlcolor %d (target: no more), %.2f times pxlmono\'s %d (TeX paper: target <= 1.5); '
          'PostScript bytes %d beside ps2write %d; memory %d KB at the first pages, %d KB at all '
          '(target: flat)' % (name, ', '.join(speeds), velpdf[2], pxlcolor[2],
                              velpdf[2] / max(1, pxlmono[2]), pxlmono[2], ps[2], ps2write[2],
                              velpdf[3], velpdf[4]))


def real_race(folder, velpdf, runs, cpus, pages_check, only, memory_languages=('pclxl', 'postscript')):
    """The real corpus, document by document, against the targets; False when one is missed."""
    sys.path.insert(0, str(ROOT / 'bench'))
    import velpdf_real_corpus  # noqa: E402
    documents = velpdf_real_corpus.fetch(folder)
    out = str(Path(folder) / 'race.out')
    racers = [
        ('pclxl', lambda pdf, n: [velpdf, '-q', '--data', '@pclxl', '-o', out,
                                  'page-ranges=1-%d' % n, pdf]),
        ('pxlcolor', lambda pdf, n: ['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-r600',
                                     '-sDEVICE=pxlcolor', '-dLastPage=%d' % n, '-o', out, pdf]),
        ('postscript', lambda pdf, n: [velpdf, '-q', '--data', '@postscript', '-o', out,
                                       'page-ranges=1-%d' % n, pdf]),
        ('ps2write', lambda pdf, n: ['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH',
                                     '-sDEVICE=ps2write', '-dLastPage=%d' % n, '-o', out, pdf]),
    ]
    print('processors %s, best of %d runs, load %.1f %.1f %.1f'
          % (','.join(map(str, sorted(cpus))), runs, *os.getloadavg()))
    # Peak memory at a quarter of the pages and at all of them, for each language measured.
    short = {'pclxl': 'xl', 'postscript': 'ps'}
    memory_heads = ''.join(' %9s %9s |' % (short[language] + ' KB@1/4', short[language] + ' KB@all')
                           for language in memory_languages)
    print('%-16s %5s | %9s %9s %10s %10s | %9s %9s %10s %10s |%s %s'
          % ('document', 'pages', 'xl s', 'pxl s', 'xl bytes', 'pxl bytes', 'ps s', 'ps2w s',
             'ps bytes', 'ps2w bytes', memory_heads, 'verdict'))
    totals = {name: [0.0, 0] for name, _ in racers}
    missed = []
    for name, pdf in documents.items():
        if only and name not in only:
            continue
        pages = int(re.search(r'^Pages:\s+(\d+)', subprocess.run(
            ['pdfinfo', pdf], capture_output=True, text=True).stdout, re.MULTILINE).group(1))
        best = {racer: [float('inf'), 0] for racer, _ in racers}
        for _ in range(runs):
            for racer, command in racers:
                wall, _, _, size = run_once(command(pdf, pages), out, cpus,
                                            racer in ('pclxl', 'postscript'))
                best[racer][0] = min(best[racer][0], wall)
                best[racer][1] = size
        quarter = max(1, pages // 4)
        commands = dict(racers)
        memory = [run_once(commands[language](pdf, n), out, cpus, True)[2]
                  for language in memory_languages for n in (quarter, pages)]
        lost = []
        for ours, peer in (('pclxl', 'pxlcolor'), ('postscript', 'ps2write')):
            if best[ours][1] > best[peer][1]:
                lost.append('%s bytes' % ours)
            if best[ours][0] > best[peer][0]:
                lost.append('%s time' % ours)
        if pages_check:
            for data in ('@pclxl', '@postscript'):
                check = subprocess.run([str(ROOT / 'tools' / 'velpdf' / 'compare'), '--velpdf',
                                        velpdf, '--data', data, '--limit', '2', '--aliased', '--out',
                                        str(Path(folder) / ('compare-' + name + data[1:])), pdf],
                                       capture_output=True, text=True)
                if check.returncode != 0:
                    failing = [line for line in check.stdout.splitlines() if 'FAILS' in line]
                    lost.append('%s pages: %s' % (data[1:], '; '.join(failing[:3]) or
                                                  check.stderr.strip()[-200:]))
        for racer, _ in racers:
            totals[racer][0] += best[racer][0]
            totals[racer][1] += best[racer][1]
        print('%-16s %5d | %9.3f %9.3f %10d %10d | %9.3f %9.3f %10d %10d |%s %s'
              % (name, pages, best['pclxl'][0], best['pxlcolor'][0], best['pclxl'][1],
                 best['pxlcolor'][1], best['postscript'][0], best['ps2write'][0],
                 best['postscript'][1], best['ps2write'][1],
                 ''.join(' %9d %9d |' % tuple(memory[i:i + 2]) for i in range(0, len(memory), 2)),
                 'wins' if not lost else 'loses: ' + ', '.join(lost)))
        sys.stdout.flush()
        if lost:
            missed.append(name)
    print('%-16s %5s | %9.3f %9.3f %10d %10d | %9.3f %9.3f %10d %10d |'
          % ('all', '', totals['pclxl'][0], totals['pxlcolor'][0], totals['pclxl'][1],
             totals['pxlcolor'][1], totals['postscript'][0], totals['ps2write'][0],
             totals['postscript'][1], totals['ps2write'][1]))
    ok = not missed
    for ours, peer in (('pclxl', 'pxlcolor'), ('postscript', 'ps2write')):
        speed = totals[peer][0] / max(totals[ours][0], 1e-9)
        share = totals[ours][1] / max(totals[peer][1], 1)
        ok = ok and speed >= 5 and share <= 0.25
        print('%s over the corpus: %.1f times as fast as %s (target >= 5), %.3f of its bytes '
              '(target <= 0.25)' % (ours, speed, peer, share))
    print('documents that lose: %s' % (', '.join(missed) if missed else 'none'))
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--velpdf', default=str(ROOT / 'build' / 'release' / 'tools' / 'velpdf' / 'velpdf'))
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--cpus', default=None,
                        help='processors every racer runs on, such as 2 or 2,3 (default: all that '
                             'this script may use)')
    parser.add_argument('--corpus', action='store_true',
                        help='also race the corpus of bench/velpdf_corpus.py (a TeX paper, an '
                             'office document, a scanned document, a vector drawing, '
                             'transparency)')
    parser.add_argument('--only', default='', help='race only these documents (comma-separated '
                        'names: hundred, tex-paper, office, scanned, vector, transparency)')
    parser.add_argument('--real', metavar='DIR', default=None,
                        help='race the real documents of bench/velpdf_real_corpus.py, fetched '
                             'into DIR, against pxlcolor and ps2write')
    parser.add_argument('--memory', choices=('pclxl', 'postscript', 'both'), default='both',
                        help='with --real, the languages whose peak memory is measured')
    parser.add_argument('--pages', action='store_true',
                        help='with --real, also compare every printed page with MuPDF\'s')
    args = parser.parse_args()
    if args.cpus is None:
        cpus = set(os.sched_getaffinity(0))
    else:
        cpus = {int(c) for c in args.cpus.split(',')}
    if args.real:
        only = set(args.only.split(',')) if args.only else set()
        languages = ('pclxl', 'postscript') if args.memory == 'both' else (args.memory,)
        sys.exit(0 if real_race(args.real, args.velpdf, args.runs, cpus, args.pages, only,
                                languages) else 1)
    folder = Path(tempfile.mkdtemp(prefix='velpdf-race-'))
    out = str(folder / 'out')
    documents = [('hundred', make_pdf(folder), 25, 100)]
    if args.corpus or args.only:
        subprocess.run([sys.executable, str(ROOT / 'bench' / 'velpdf_corpus.py'), str(folder)],
                       check=True, stdout=subprocess.DEVNULL)
        # Per-page time is the slope between the first quarter of the pages and all of them.
        for name, first, last in (('tex-paper', 9, 36), ('office', 20, 80), ('scanned', 2, 10),
                                  ('vector', 10, 40), ('transparency', 1, 3)):
            # Ghostscript takes tens of seconds a page of transparency at 600 dpi: three pages.
            documents.append((name, folder / (name + '.pdf'), first, last))
    chosen = [d for d in documents if not args.only or d[0] in args.only.split(',')]
    verdicts = []
    for name, pdf, first, last in chosen:
        print('== %s (%d and %d pages)' % (name, first, last))
        verdicts.append((name, race(pdf, first, last, out, args.velpdf, args.runs, cpus)))
    print()
    for name, results in verdicts:
        verdict(name, results)


if __name__ == '__main__':
    main()
