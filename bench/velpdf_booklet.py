#!/usr/bin/env python3
"""A booklet's cost per page beside the same pages printed one to a side, through velpdf.

A booklet records every page into a file of its own in the driver's temporary folder and prints
them in booklet order at the end, so its cost per page must not grow with the pages already
spooled. Writes blank Letter PDFs of --small and --large pages (2,000 and 4,000 by default),
prints each with velpdf to PCL XL as a booklet (booklet=left, with the duplex unit) and as it
comes, --runs times in turn, and prints the median wall time of each, the time per page as the
slope between the two counts (start-up drops out), and the booklet's slope over the plain one.
A cost that grows with the square of the pages shows as a slope well above the total over the
pages at the larger count; a linear one keeps the two close.

    cmake --preset release && cmake --build --preset release --target velpdf velgr
    python3 bench/velpdf_booklet.py [--velpdf build/release/tools/velpdf/velpdf] [--runs 3]
                                    [--small 2000] [--large 4000] [--cpus 4,5,6,7]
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


def write_blank_pdf(path, pages):
    """A PDF of `pages` empty Letter pages, one content stream shared by all."""
    objects = ['<< /Type /Catalog /Pages 2 0 R >>', None, '<< /Length 0 >>\nstream\n\nendstream']
    kids = []
    for _ in range(pages):
        kids.append('%d 0 R' % (len(objects) + 1))
        objects.append('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>')
    objects[1] = '<< /Type /Pages /Count %d /Kids [%s] >>' % (pages, ' '.join(kids))
    out = bytearray(b'%PDF-1.4\n')
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n%s\nendobj\n' % (number, body.encode())
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    path.write_bytes(bytes(out))


def timed(command, cpus):
    start = time.monotonic()
    run = subprocess.run(command, capture_output=True, preexec_fn=(
        (lambda: os.sched_setaffinity(0, cpus)) if cpus else None))
    elapsed = time.monotonic() - start
    if run.returncode != 0:
        sys.exit('%s failed (%d): %s' % (' '.join(command), run.returncode,
                                         run.stderr.decode(errors='replace')[-400:]))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--velpdf', default=str(ROOT / 'build/release/tools/velpdf/velpdf'))
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--small', type=int, default=2000)
    parser.add_argument('--large', type=int, default=4000)
    parser.add_argument('--cpus', default='', help='processors to run on, e.g. 4,5,6,7')
    args = parser.parse_args()
    cpus = {int(c) for c in args.cpus.split(',')} if args.cpus else None
    kinds = {'booklet': ['--installed', 'duplex', 'booklet=left'], 'plain': []}
    with tempfile.TemporaryDirectory(prefix='velpdf_booklet_') as folder:
        folder = Path(folder)
        times = {}
        for pages in (args.small, args.large):
            pdf = folder / ('blank%d.pdf' % pages)
            write_blank_pdf(pdf, pages)
            if pages == args.small:
                # A first run, not counted, brings the program and the fonts into the cache.
                timed([args.velpdf, '-q', '-o', str(folder / 'out.pxl'), str(pdf)], cpus)
            for _ in range(args.runs):
                for kind, options in kinds.items():
                    command = [args.velpdf, '-q', *options, '-o', str(folder / 'out.pxl'), str(pdf)]
                    times.setdefault((kind, pages), []).append(timed(command, cpus))
    print('%-8s %12s %12s %16s %18s' % ('', '%d pages' % args.small, '%d pages' % args.large,
                                         'ms/page (slope)', 'ms/page (at large)'))
    slopes = {}
    for kind in kinds:
        small = statistics.median(times[(kind, args.small)])
        large = statistics.median(times[(kind, args.large)])
        slopes[kind] = (large - small) / (args.large - args.small)
        print('%-8s %11.2fs %11.2fs %16.3f %18.3f' % (kind, small, large, slopes[kind] * 1e3,
                                                      large / args.large * 1e3))
    if slopes['plain'] > 0:
        print('booklet slope / plain slope: %.1f' % (slopes['booklet'] / slopes['plain']))


if __name__ == '__main__':
    main()
