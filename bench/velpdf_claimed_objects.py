#!/usr/bin/env python3
"""Time and peak memory of velpdf on small files whose cross-reference stream claims many objects,
beside MuPDF's own drawing of the same file (mutool draw), for each number of workers.

A file of three pages whose cross-reference stream lists N entries, all but a few of them free:
a few kilobytes (the entries compress) that have the reader build a table of N objects. Each
further opening of the document (a worker's copy) would build it again; a document whose opening
holds more than 16 MB is read by one worker, so memory stays that of one table whatever the
number of workers, and MuPDF's limit of 8,388,607 objects bounds the table.

    cmake --preset release && cmake --build build/release --target velpdf
    python3 bench/velpdf_claimed_objects.py [--build build/release]
                                            [--objects 1000,10000,20000,1000000,8000000]
                                            [--workers 1,2,4] [--runs 1]

For each count and number of workers: the wall time and the peak resident memory (from wait4,
the median of --runs runs), and MuPDF's. The verdict, for tables over the bound (some 44 bytes an
object): memory with the most workers at most 10 % over memory with one; smaller tables are
opened again for each worker by design ("copies").
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# A document whose opening holds more than this is not opened again for the workers.
BOUND = 16 << 20
TABLE_BYTES_AN_OBJECT = 44


def claiming_pdf(path, count, pages=3):
    """Three pages and a cross-reference stream of `count` entries."""
    kids = ' '.join('%d 0 R' % (3 + i) for i in range(pages)).encode()
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [%s] /Count %d >>' % (kids, pages)]
    objects += [b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R >>'
                % (3 + pages)] * pages
    content = b'0 0 1 rg 72 72 200 200 re f'
    objects.append(b'<< /Length %d >>\nstream\n%s\nendstream' % (len(content), content))
    out = bytearray(b'%PDF-1.5\n')
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n%s\nendobj\n' % (number, body)
    xref = len(out)
    listed = len(objects) + 2
    rows = b'\x00\x00\x00\x00\xff' + b''.join(b'\x01' + o.to_bytes(4, 'big') for o in offsets)
    rows += b'\x01' + xref.to_bytes(4, 'big') + b'\x00' * 5 * (count - listed)
    data = zlib.compress(rows, 9)
    out += (b'%d 0 obj\n<< /Type /XRef /Size %d /Index [0 %d] /W [1 4 0] /Root 1 0 R '
            b'/Filter /FlateDecode /Length %d >>\nstream\n' % (listed - 1, count, count, len(data)))
    out += data + b'\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n' % xref
    Path(path).write_bytes(bytes(out))


def measure(command):
    """(wall seconds, peak KB) of the command, its output discarded."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        raise RuntimeError('%s failed (%d)' % (command[0], os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_maxrss


def median_of(runs, command):
    results = [measure(command) for _ in range(runs)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=str(ROOT / 'build' / 'release'))
    parser.add_argument('--objects', default='1000,10000,20000,1000000,8000000')
    parser.add_argument('--workers', default='1,2,4')
    parser.add_argument('--runs', type=int, default=1)
    args = parser.parse_args()
    velpdf = Path(args.build) / 'tools' / 'velpdf' / 'velpdf'
    if not velpdf.exists():
        print('no velpdf at %s (build it first)' % velpdf)
        return 2
    workers = [int(w) for w in args.workers.split(',')]
    failed = False
    print('%10s %8s  %s  %s' % ('objects', 'file', '  '.join('w%-2d s      MB' % w for w in workers),
                                'MuPDF s     MB'))
    with tempfile.TemporaryDirectory(prefix='velpdf-claimed-') as folder:
        for count in (int(c) for c in args.objects.split(',')):
            pdf = os.path.join(folder, 'claims-%d.pdf' % count)
            claiming_pdf(pdf, count)
            cells, peaks = [], []
            for n in workers:
                wall, peak = median_of(args.runs, [str(velpdf), '--workers', str(n), '-q', '-o',
                                                   '/dev/null', pdf])
                cells.append('%6.2f %7.1f' % (wall, peak / 1024))
                peaks.append(peak)
            wall, peak = median_of(args.runs, ['mutool', 'draw', '-q', '-F', 'pnm', '-o',
                                               '/dev/null', pdf])
            judged = count * TABLE_BYTES_AN_OBJECT > BOUND
            verdict = not judged or peaks[-1] <= peaks[0] * 1.10
            failed = failed or not verdict
            print('%10d %7.1fK  %s  %6.2f %7.1f  %s' % (
                count, os.path.getsize(pdf) / 1024, '  '.join(cells), wall, peak / 1024,
                'copies' if not judged else 'ok' if verdict else 'MORE MEMORY WITH WORKERS'))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
