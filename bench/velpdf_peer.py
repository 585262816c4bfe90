#!/usr/bin/env python3
"""velpdf beside Ghostscript in one run: time, CPU, peak memory and bytes for every document.

The documents: the project's own corpus (bench/velpdf_corpus.py: a TeX paper, an office report,
a scanned document, a technical drawing, a presentation with transparency) and synthetic long
documents at each of --counts pages (1,000 and 10,000 by default): text (a page of Helvetica
lines, tests/velfilter/long_documents.py), pictures (a 2400 x 3200 JPEG photograph filling each
page, at --picture-counts pages) and the text document printed as a booklet (booklet=left with
the duplex unit).

Every document is printed by velpdf to PCL XL and to PostScript, and by Ghostscript 10 at
600 dpi to pxlmono, pxlcolor and ps2write (a booklet by velpdf only: Ghostscript has none; its
rows set the booklet beside velpdf's plain job of the same pages, the text rows beside
Ghostscript). Each run is one whole process
timed from outside, start-up included: wall time, CPU time (user + system of the process and the
children it waited for), peak resident memory (the largest of those) and the job's bytes, from
wait4; for velpdf also the bytes it wrote to the file system (the kernel's write accounting: the
booklet's page recordings on disk). The racers take turns, run by run (--runs, best of), so the
load of the moment falls on all of them alike; the load average is printed. The ratio column is
velpdf's figure over the peer's (below 1: velpdf is faster or smaller), for PCL XL against pxlmono
and pxlcolor and for PostScript against ps2write.

    cmake --preset release && cmake --build --preset release --target velpdf velgr
    python3 bench/velpdf_peer.py [--velpdf build/release/tools/velpdf/velpdf] [--runs 1]
                                 [--counts 1000,10000] [--picture-counts 100,1000]
                                 [--only corpus,text,picture,booklet] [--cpus 2-7] [--no-gs]

Ghostscript takes about a second a picture page at 600 dpi: 1,000 picture pages cost it a
quarter of an hour, so the picture counts are lower by default. The documents are made in a
temporary folder and removed afterwards.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / 'tests' / 'velpdf'))
import handmade  # noqa: E402

# A photograph of 3 x 4 inches drawn at 600 dpi: gradients, discs and a line of type.
PICTURE_PS = '''%!PS
<< /PageSize [288 384] >> setpagedevice
0 1 383 { /y exch def 0 4 287 { /x exch def x 288 div y 384 div x y add 672 div setrgbcolor
  x y 4 1 rectfill } for } for
1 1 40 { pop rand 288 mod rand 384 mod rand 60 mod 5 add 0 360 arc
  rand 100 mod 100 div rand 100 mod 100 div rand 100 mod 100 div setrgbcolor fill } for
/Times-Roman findfont 30 scalefont setfont 0 setgray 20 200 moveto (A photograph) show
showpage
'''


def cpu_list(text):
    cpus = set()
    for part in text.split(','):
        first, _, last = part.partition('-')
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def picture_pdf(folder, pages):
    """`pages` Letter pages, each the same 2400 x 3200 JPEG (one image object) on the page."""
    jpeg = folder / 'picture.jpg'
    if not jpeg.exists():
        source = folder / 'picture.ps'
        source.write_text(PICTURE_PS)
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=jpeg', '-r600',
                        '-dJPEGQ=85', '-o', str(jpeg), str(source)], check=True)
    pdf = handmade.Pdf(compress=False)
    image = pdf.add('<< /Type /XObject /Subtype /Image /Width 2400 /Height 3200 '
                    '/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>',
                    jpeg.read_bytes())
    content = pdf.add('<< >>', b'q 576 0 0 768 18 12 cm /Im1 Do Q\n')
    for _ in range(pages):
        pdf.pages.append(pdf.add('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                                 '/Resources << /XObject << /Im1 %s >> >> /Contents %s >>'
                                 % (image, content)))
    path = folder / ('picture%d.pdf' % pages)
    pdf.write(str(path))
    return path


def text_pdf(folder, pages):
    path = folder / ('text%d.pdf' % pages)
    subprocess.run([sys.executable, str(ROOT / 'tests' / 'velfilter' / 'long_documents.py'),
                    'text', str(pages), str(path)], check=True)
    return path


def run_process(command, output, cpus):
    """One whole process: (wall s, CPU s, peak KB, job bytes, bytes written to the file system)."""
    if os.path.exists(output):
        os.remove(output)
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors,
                                   preexec_fn=(lambda: os.sched_setaffinity(0, cpus))
                                   if cpus else None)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        wall = time.perf_counter() - start
        if process.returncode != 0:
            errors.seek(0)
            sys.exit('failed (%d): %s\n%s' % (process.returncode, ' '.join(map(str, command)),
                                              errors.read().decode(errors='replace')[-2000:]))
    return (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
            os.path.getsize(output), usage.ru_oublock * 512)


def racers(velpdf, out, with_gs):
    def gs(device):
        return lambda pdf: ['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-r600',
                            '-sDEVICE=' + device, '-o', out, str(pdf)]
    table = {
        'velpdf pclxl': lambda pdf: [velpdf, '-q', '--data', '@pclxl', '-o', out, str(pdf)],
        'velpdf postscript': lambda pdf: [velpdf, '-q', '--data', '@postscript', '-o', out,
                                          str(pdf)],
    }
    if with_gs:
        table.update({'gs pxlmono': gs('pxlmono'), 'gs pxlcolor': gs('pxlcolor'),
                      'gs ps2write': gs('ps2write')})
    return table


BOOKLET = ['--installed', 'duplex', 'booklet=left']
# velpdf's racer and the peers its ratio is taken against.
PEERS = {'velpdf pclxl': ('gs pxlmono', 'gs pxlcolor'), 'velpdf postscript': ('gs ps2write',),
         'velpdf booklet pclxl': ('velpdf pclxl',), 'velpdf booklet postscript': ('velpdf postscript',)}


def race(name, pdf, table, out, runs, cpus):
    best = {}
    for _ in range(runs):
        for racer, command in table.items():
            figures = run_process(command(pdf), out, cpus)
            old = best.get(racer)
            best[racer] = figures if old is None or figures[0] < old[0] else old
    rows = []
    for racer, (wall, cpu, peak, size, written) in best.items():
        ratios = []
        for peer in PEERS.get(racer, ()):
            if peer in best:
                p = best[peer]
                ratios.append('%s %.2f/%.2f/%.2f' % (peer.replace('gs ', '').replace('velpdf ', ''),
                                                     wall / p[0], cpu / max(p[1], 1e-9),
                                                     size / max(p[3], 1)))
        rows.append((name, racer, wall, cpu, peak / 1024, size, written, '; '.join(ratios)))
        print('%-18s %-26s %9.2f %9.2f %9.1f %12d %12d  %s' % rows[-1], flush=True)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--velpdf', default=str(ROOT / 'build/release/tools/velpdf/velpdf'))
    parser.add_argument('--runs', type=int, default=1)
    parser.add_argument('--counts', default='1000,10000')
    parser.add_argument('--picture-counts', default='100,1000')
    parser.add_argument('--only', default='corpus,text,picture,booklet')
    parser.add_argument('--cpus', default='')
    parser.add_argument('--no-gs', action='store_true', help='velpdf only')
    args = parser.parse_args()
    cpus = cpu_list(args.cpus) if args.cpus else None
    kinds = set(args.only.split(','))
    print('processors %s, best of %d run(s), load %.1f %.1f %.1f'
          % (args.cpus or 'all', args.runs, *os.getloadavg()))
    print('ratio: velpdf over the peer, wall/CPU/bytes (below 1: velpdf faster or smaller); '
          'written: bytes velpdf wrote to the file system')
    print('%-18s %-26s %9s %9s %9s %12s %12s  %s' % ('document', 'racer', 'wall s', 'CPU s',
                                                      'peak MB', 'bytes', 'written', 'ratio'))
    with tempfile.TemporaryDirectory(prefix='velpdf-peer-') as folder:
        folder = Path(folder)
        out = str(folder / 'job.out')
        table = racers(args.velpdf, out, not args.no_gs)
        documents = []
        if 'corpus' in kinds:
            subprocess.run([sys.executable, str(ROOT / 'bench' / 'velpdf_corpus.py'), str(folder)],
                           check=True, stdout=subprocess.DEVNULL)
            for name in ('tex-paper', 'office', 'scanned', 'vector', 'transparency'):
                documents.append((name, folder / (name + '.pdf'), table))
        counts = [int(n) for n in args.counts.split(',') if n]
        for n in counts:
            if 'text' in kinds or 'booklet' in kinds:
                pdf = text_pdf(folder, n)
                if 'text' in kinds:
                    documents.append(('text %d' % n, pdf, table))
                if 'booklet' in kinds:
                    # Beside velpdf's plain job of the same pages (Ghostscript's are in the text
                    # rows).
                    booklet = {
                        'velpdf pclxl': table['velpdf pclxl'],
                        'velpdf booklet pclxl': lambda p: [
                            args.velpdf, '-q', '--data', '@pclxl', *BOOKLET, '-o', out, str(p)],
                        'velpdf postscript': table['velpdf postscript'],
                        'velpdf booklet postscript': lambda p: [
                            args.velpdf, '-q', '--data', '@postscript', *BOOKLET, '-o', out,
                            str(p)],
                    }
                    documents.append(('booklet %d' % n, pdf, booklet))
        if 'picture' in kinds:
            for n in [int(n) for n in args.picture_counts.split(',') if n]:
                documents.append(('picture %d' % n, picture_pdf(folder, n), table))
        for name, pdf, racing in documents:
            race(name, pdf, racing, out, args.runs, cpus)


if __name__ == '__main__':
    main()
