#!/usr/bin/env python3
"""Time and peak memory of velpdf against the number of distinct small images on one page: time
stays linear in the images.

Makes a one-page PDF of N distinct 4 x 4 RGB images, each an image object of its own drawn once
(as a map's or a catalogue's markers are), at each count, and prints it with `velpdf -o
/dev/null`, beside MuPDF drawing the same page (`mutool draw` at 600 dpi, grey, to /dev/null).
For each run: the wall time, the peak resident memory (from wait4) and the time per thousand
images over the step from the count before. The verdict compares the time per image of the
largest count's step with the smallest count's: the target is at most twice.

    cmake --preset release && cmake --build build/release --target velpdf
    python3 bench/velpdf_images.py [--build build/release] [--counts 1000,10000,20000]
                                   [--runs 1] [--data @pclxl]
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
TARGET = 2.0


def images_page(count, path):
    """One page of `count` distinct 4 x 4 RGB images in a grid, each its own object."""
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               None, None]
    columns = max(1, int(count ** 0.5 * 1.3))
    rows = count // columns + 1
    width, height = 570.0 / columns, 750.0 / rows
    names, content = [], []
    for i in range(count):
        pixels = bytes(((i * 7 + k * 31) & 255, (i >> 3) & 255, (i * 13 + k) & 255)[c]
                       for k in range(16) for c in range(3))
        objects.append(b'<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace '
                       b'/DeviceRGB /BitsPerComponent 8 /Length %d >>\nstream\n' % len(pixels)
                       + pixels + b'\nendstream')
        names.append(b'/I%d %d 0 R' % (i, len(objects)))
        content.append(b'q %.2f 0 0 %.2f %.2f %.2f cm /I%d Do Q'
                       % (width * 0.8, height * 0.8, 20 + (i % columns) * width,
                          20 + (i // columns) * height, i))
    stream = b'\n'.join(content)
    objects[2] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject '
                  b'<< ' + b' '.join(names) + b' >> >> /Contents 4 0 R >>')
    objects[3] = b'<< /Length %d >>\nstream\n' % len(stream) + stream + b'\nendstream'
    parts, offsets, size = [b'%PDF-1.7\n'], [], 9
    for number, body in enumerate(objects, 1):
        offsets.append(size)
        part = b'%d 0 obj\n' % number + body + b'\nendobj\n'
        parts.append(part)
        size += len(part)
    parts.append(b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1))
    parts.extend(b'%010d 00000 n \n' % offset for offset in offsets)
    parts.append(b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n'
                 % (len(objects) + 1, size))
    Path(path).write_bytes(b''.join(parts))


def measure(command):
    """Runs `command`: (wall s, processor s, peak KB), of the process and the children it waited
    for."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit('failed: ' + ' '.join(command))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default=str(ROOT / 'build' / 'release'))
    parser.add_argument('--counts', default='1000,10000,20000')
    parser.add_argument('--runs', type=int, default=1)
    parser.add_argument('--data', default='@pclxl')
    parser.add_argument('--make', nargs=2, metavar=('COUNT', 'PDF'), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.make:
        images_page(int(args.make[0]), args.make[1])
        return
    velpdf = Path(args.build) / 'tools' / 'velpdf' / 'velpdf'
    tools = {
        'velpdf': lambda pdf: [str(velpdf), '-q', '--data', args.data, '-o', '/dev/null', pdf],
        'mupdf': lambda pdf: ['mutool', 'draw', '-q', '-r', '600', '-c', 'gray', '-o',
                              '/dev/null', '-F', 'pgm', pdf],
    }
    counts = [int(n) for n in args.counts.split(',')]
    print('%s, %d run(s), load %.1f %.1f %.1f' % (args.data, args.runs, *os.getloadavg()))
    print('%-7s %7s %9s %9s %9s %14s' % ('tool', 'images', 'wall s', 'cpu s', 'peak MB',
                                         'cpu ms / 1000'))
    verdict = {}
    with tempfile.TemporaryDirectory() as folder:
        pdfs = {}
        for n in counts:
            pdfs[n] = os.path.join(folder, 'images%d.pdf' % n)
            # Made by a process of its own: a child forked from a large process starts with its
            # size as its peak.
            subprocess.run([sys.executable, __file__, '--make', str(n), pdfs[n]], check=True)
        for tool, command in tools.items():
            before = None
            steps = []
            for n in counts:
                runs = [measure(command(pdfs[n])) for _ in range(args.runs)]
                wall = statistics.median(r[0] for r in runs)
                cpu = statistics.median(r[1] for r in runs)
                peak = statistics.median(r[2] for r in runs) / 1024
                step = ''
                if before is not None:
                    per = (cpu - before[1]) / (n - before[0]) * 1e6
                    steps.append(per)
                    step = '%.0f' % per
                before = (n, cpu)
                print('%-7s %7d %9.2f %9.2f %9.1f %14s' % (tool, n, wall, cpu, peak, step),
                      flush=True)
            verdict[tool] = steps
    steps = verdict['velpdf']
    if len(steps) >= 2:
        ratio = steps[-1] / max(steps[0], 1e-9)
        print('target: the last step at most %.0f times the first per image: %.2f, %s'
              % (TARGET, ratio, 'met' if ratio <= TARGET else 'missed'))


if __name__ == '__main__':
    main()
