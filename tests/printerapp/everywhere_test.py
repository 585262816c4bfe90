"""CUPS's IPP Everywhere conformance files (ipp-everywhere.test, which includes ipp-2.0.test and
ipp-1.1.test) against a printer of vel-printer-app:

    ipptool -V 2.0 -tf DOC ipp://127.0.0.1:PORT/ipp/print/NAME ipp-everywhere.test

Every test passes, except those KNOWN names (the README lists each with its reason). The files
run from a folder of their own that holds what they print: the document, its gzip copy, and the
PWG Raster samples they name (made by Ghostscript at the resolution and in the colours the
printer advertises; the others, which the files skip, are empty).

    everywhere_test.py VEL_PRINTER_APP WORK
"""
import gzip
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_harness import PrinterApp, gs_document, pdf_pages, require  # noqa: E402

PROGRAM, WORK = (sys.argv[1:3] + ['', ''])[:2]
TESTS = '/usr/share/cups/ipptool'

# Tests that cannot pass, by name, each with its reason (the README's list).
KNOWN = {
    'Print-Job with job-hold-until':
        'PAPPL 1.3 answers a Print-Job whose job it holds without job-state-reasons',
}

SAMPLE_PS = """%%!PS
<< /PageSize [%(width)d %(height)d] >> setpagedevice
%(pages)d {
0.5 setgray 36 36 %(inner_w)d %(inner_h)d rectfill
1 0 0 setrgbcolor 72 72 72 72 rectfill
showpage
} repeat
"""


def sample_ps(path, width, height, pages):
    with open(path, 'w') as f:
        f.write(SAMPLE_PS % {'width': width, 'height': height, 'inner_w': width - 72,
                             'inner_h': height - 72, 'pages': pages})
    return path

# The page sizes of the samples, in points, by the start of their names.
SIZES = {'color.jpg-4x6': (288, 432), 'gray.jpg-4x6': (288, 432),
         'document-a4': (595, 842), 'onepage-a4': (595, 842),
         'document-letter': (612, 792), 'onepage-letter': (612, 792)}


def samples(folder, advertised_types, advertised_resolutions):
    names = set()
    for test in ('ipp-1.1.test', 'ipp-2.0.test', 'ipp-everywhere.test'):
        with open(os.path.join(TESTS, test)) as f:
            names.update(re.findall(r'FILE (pwg-raster-samples-\S+)', f.read()))
    made = 0
    for name in sorted(names):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        m = re.match(r'pwg-raster-samples-(\d+)dpi/([a-z0-9-]+)/(.*)-\2-\1dpi\.pwg$', name)
        kind = m.group(2).replace('-', '_') if m else ''
        if not m or kind not in advertised_types or m.group(1) + 'dpi' not in advertised_resolutions:
            open(path, 'wb').close()  # skipped by the files: only read
            continue
        width, height = SIZES[m.group(3)]
        ps = sample_ps(path + '.ps', width, height, 2 if m.group(3).startswith('document') else 1)
        space = {'sgray_8': '18', 'srgb_8': '19'}[kind]
        gs_document(ps, path, 'pwgraster', ['-r' + m.group(1), '-dcupsColorSpace=' + space,
                                            '-dcupsBitsPerColor=8'])
        os.remove(ps)
        made += 1
    return made


def main():
    require('ipptool', 'gs')
    if not os.path.isdir(TESTS):
        print('SKIPPED: CUPS\'s ipptool files are not installed (cups-ipp-utils)')
        return 77
    os.makedirs(WORK, exist_ok=True)
    with PrinterApp(PROGRAM, WORK) as app:
        app.add('vel', 'vel-laser-pclxl')
        folder = os.path.join(app.work, 'everywhere')
        os.makedirs(folder)
        for test in ('ipp-1.1.test', 'ipp-2.0.test', 'ipp-everywhere.test'):
            shutil.copy(os.path.join(TESTS, test), folder)
        # The documents the files name: pictures and two-page documents of both papers.
        for name, (width, height) in (('color', (288, 432)), ('document-a4', (595, 842)),
                                      ('document-letter', (612, 792))):
            sample_ps(os.path.join(folder, name + '.ps'), width, height,
                      1 if name == 'color' else 2)
        gs_document(os.path.join(folder, 'color.ps'), os.path.join(folder, 'color.jpg'), 'jpeg',
                    ['-r100'])
        gs_document(os.path.join(folder, 'color.ps'), os.path.join(folder, 'gray.jpg'),
                    'jpeggray', ['-r100'])
        for name in ('document-a4', 'document-letter'):
            gs_document(os.path.join(folder, name + '.ps'), os.path.join(folder, name + '.pdf'),
                        'pdfwrite')
        document = pdf_pages(os.path.join(folder, 'document.pdf'), 2)
        with open(document, 'rb') as f, gzip.open(document + '.gz', 'wb') as z:
            z.write(f.read())
        advertised = app.attributes('vel', ['pwg-raster-document-type-supported',
                                            'pwg-raster-document-resolution-supported'])
        made = samples(folder, advertised.get('pwg-raster-document-type-supported', []),
                       advertised.get('pwg-raster-document-resolution-supported', []))
        print('%d raster samples made' % made)
        run = subprocess.run(['ipptool', '-V', '2.0', '-T', '300', '-tvf', document,
                              app.uri('vel'), 'ipp-everywhere.test'],
                             capture_output=True, text=True, timeout=1800, cwd=folder)
        with open(os.path.join(app.work, 'ipptool.log'), 'w') as f:
            f.write(run.stdout + run.stderr)
        print(run.stdout[-20000:])
        print(run.stderr[-4000:])
        results = re.findall(r'^\s{4}(.*?)\s+\[(PASS|FAIL|SKIP)\]$', run.stdout, re.M)
        failed = [name for name, result in results if result == 'FAIL']
        unexpected = [name for name in failed if name not in KNOWN]
        passed = sum(1 for _, result in results if result == 'PASS')
        print('%d passed, %d failed (%d known), %d skipped' %
              (passed, len(failed), len(failed) - len(unexpected),
               sum(1 for _, result in results if result == 'SKIP')))
        if 'cannot be read' in run.stderr or not results:
            print('FAIL: ipptool did not run the files through')
            return 1
        if unexpected:
            print('FAIL: ' + '; '.join(unexpected))
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
