#!/usr/bin/env python3
"""Peak memory of velpdf and velfilter against the number of pages: memory stays flat in pages.

Makes the long documents of tests/velfilter/long_documents.py (text: a page of Helvetica lines;
shaded: every page filled by an axial shading, a full-page image for the printer) at each page
count, and prints each with `velpdf -o /dev/null`, with `velfilter` writing to a pipe that this
script drains (as the print system's backend does) and, as tool `booklet`, with velpdf printing
it as a booklet (which keeps every page on disk until the document's end). For each run: the
peak resident memory of the process tree (the largest of the process and the children it waited
for, from wait4), the time to the first byte of output (velfilter) and the wall time. The verdict compares each
count's memory with the smallest count's: the target is at most 10 % more.

    cmake --preset release && cmake --build build/release --target velpdf velfilter
    python3 bench/velpdf_memory.py [--build build/release] [--pages 10,100,1000]
                                   [--kinds text,shaded] [--tools velpdf,velfilter,booklet]
                                   [--runs 1] [--cpus 2-7] [--data @pclxl]

Memory of a run is the median over --runs runs. The documents are made in a temporary folder
and removed afterwards; the output goes to /dev/null or the pipe, never to a file (a shaded page
is about 12 MB of printer bytes).
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TARGET = 0.10


def cpu_list(text):
    cpus = set()
    for part in text.split(','):
        first, _, last = part.partition('-')
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def measure(command, env, cpus):
    """Runs `command` with its output drained from a pipe: (peak KB, first byte s, wall s)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                               preexec_fn=(lambda: os.sched_setaffinity(0, cpus)) if cpus else None)
    first = None
    fd = process.stdout.fileno()
    while True:
        select.select([fd], [], [])
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            break
        if first is None:
            first = time.perf_counter() - start
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit('failed (%d): %s' % (code, ' '.join(command)))
    return usage.ru_maxrss, first, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default=str(ROOT / 'build' / 'release'))
    parser.add_argument('--pages', default='10,100,1000')
    parser.add_argument('--kinds', default='text,shaded')
    parser.add_argument('--tools', default='velpdf,velfilter')
    parser.add_argument('--runs', type=int, default=1)
    parser.add_argument('--cpus', default='')
    parser.add_argument('--data', default='@pclxl')
    args = parser.parse_args()
    build = Path(args.build)
    velpdf = build / 'tools' / 'velpdf' / 'velpdf'
    velfilter = build / 'tools' / 'velfilter' / 'velfilter'
    ppd = build / 'tools' / 'velprint' / 'ppd' / (
        'postscript.ppd' if args.data == '@postscript' else 'pclxl.ppd')
    counts = [int(n) for n in args.pages.split(',')]
    cpus = cpu_list(args.cpus) if args.cpus else None
    env = dict(os.environ, PPD=str(ppd))
    tools = {
        'velpdf': lambda pdf: [str(velpdf), '-q', '--data', args.data, '-o', '/dev/null', pdf],
        # velfilter writes to standard output, here the pipe.
        'velfilter': lambda pdf: [str(velfilter), '1', 'user', 'memory', '1', '', pdf],
        # velpdf printing a booklet: every page recorded on disk, all of them replayed at the end.
        'booklet': lambda pdf: [str(velpdf), '-q', '--data', args.data, '--installed', 'duplex',
                                'booklet=left', '-o', '/dev/null', pdf],
    }
    print('%s, %d run(s), processors %s, load %.1f %.1f %.1f'
          % (args.data, args.runs, args.cpus or 'all', *os.getloadavg()))
    print('%-7s %-9s %6s %10s %8s %9s %9s' % ('kind', 'tool', 'pages', 'peak MB', 'growth',
                                             'first s', 'wall s'))
    missed = []
    with tempfile.TemporaryDirectory(dir=build) as folder:
        for kind in args.kinds.split(','):
            pdfs = {}
            for n in counts:
                pdfs[n] = os.path.join(folder, '%s%d.pdf' % (kind, n))
                subprocess.run([sys.executable, str(ROOT / 'tests' / 'velfilter' /
                                                    'long_documents.py'), kind, str(n), pdfs[n]],
                               check=True)
            for tool in args.tools.split(','):
                base = None
                for n in counts:
                    runs = [measure(tools[tool](pdfs[n]), env, cpus) for _ in range(args.runs)]
                    peak = statistics.median(r[0] for r in runs) / 1024
                    first = statistics.median(r[1] or 0 for r in runs)
                    wall = statistics.median(r[2] for r in runs)
                    base = base or peak
                    growth = peak / base - 1
                    if growth > TARGET:
                        missed.append('%s %s %d pages' % (kind, tool, n))
                    print('%-7s %-9s %6d %10.1f %7.1f%% %9.2f %9.2f'
                          % (kind, tool, n, peak, growth * 100, first, wall), flush=True)
    print('target: at most %d %% over the smallest count: %s'
          % (TARGET * 100, 'met' if not missed else 'missed by ' + ', '.join(missed)))
    return 0 if not missed else 1


if __name__ == '__main__':
    sys.exit(main())
