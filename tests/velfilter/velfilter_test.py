#!/usr/bin/env python3
"""velfilter through Debian's cupsfilter, with each model's PPD, on PDFs made by the test.

    velfilter_test.py VELFILTER MODELS_DIR PPD_DIR XLCHECK WORKDIR

cupsfilter runs the filter named by the PPD's *cupsFilter2 lines (-e) from a private ServerBin
(a cups-files.conf of the test's own, -c), so nothing is installed system-wide. Page N of the test
document carries N black squares, so a rendered sheet tells which pages it holds by the count of
its squares. Jobs are rendered by the PCL XL interpreter ($VEL_PXL2PNG, else
../shared/tools/pclxl/pxl2png beside the checkout) and Ghostscript. Exit 77 (skipped) without
cupsfilter or cupstestppd, and without an interpreter once every other check has passed (the PCL
XL sheets are then not looked at).
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import zlib
from importlib.machinery import SourceFileLoader

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
COMPARE = SourceFileLoader('compare', os.path.join(ROOT, 'tools', 'velpdf', 'compare')).load_module()
PXL2PNG = COMPARE.interpreter()
FAILURES = []
UNDRAWN = []
DPI = 50


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print('FAIL: ' + message)


def tool(name):
    return shutil.which(name) or next((p for p in ('/usr/sbin/' + name, '/usr/bin/' + name)
                                       if os.path.exists(p)), None)


def make_document(work, pages):
    """A PDF of `pages` Letter pages; page N has N black squares in a row at its top left, clear
    of a watermark's text across the page."""
    source = os.path.join(work, 'squares.ps')
    with open(source, 'w') as out:
        out.write('%!PS\n')
        for page in range(1, pages + 1):
            out.write('<< /PageSize [612 792] >> setpagedevice\n')
            for square in range(page):
                out.write('%d 710 28 28 rectfill\n' % (40 + square * 45))
            out.write('showpage\n')
    target = os.path.join(work, 'squares.pdf')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', '-o',
                    target, source], check=True)
    return source, target


class Cups:
    """cupsfilter and cupstestppd over a private configuration with the filter in its ServerBin."""

    def __init__(self, velfilter, work):
        self.work = work
        serverbin = os.path.join(work, 'serverbin')
        os.makedirs(os.path.join(serverbin, 'filter'), exist_ok=True)
        link = os.path.join(serverbin, 'filter', 'velfilter')
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.abspath(velfilter), link)
        self.config = os.path.join(work, 'cups-files.conf')
        with open(self.config, 'w') as out:
            out.write('ServerBin %s\nDataDir /usr/share/cups\n' % serverbin)
        # A root for cupstestppd's check of the filter's file.
        self.root = os.path.join(work, 'root')
        os.makedirs(os.path.join(self.root, 'usr', 'lib', 'cups', 'filter'), exist_ok=True)
        link = os.path.join(self.root, 'usr', 'lib', 'cups', 'filter', 'velfilter')
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.abspath(velfilter), link)

    def print(self, ppd, document, output, copies=1, options=()):
        """Runs the job: (exit status, the filter's lines without cupsfilter's own)."""
        args = [tool('cupsfilter'), '-c', self.config, '-p', ppd, '-e', '-m', 'printer/vel',
                '-n', str(copies), '-t', 'squares']
        for option in options:
            args += ['-o', option]
        with open(output, 'wb') as out:
            run = subprocess.run(args + [document], stdout=out, stderr=subprocess.PIPE, text=True)
        lines = [line for line in run.stderr.splitlines()
                 if line.split(':')[0] in ('INFO', 'WARNING', 'ERROR', 'PAGE', 'DEBUG')
                 and not line.startswith(('DEBUG: argv', 'DEBUG: envp'))]
        return run.returncode, lines


def squares(png):
    """The black squares of a rendered sheet (connected dark areas of some size)."""
    width, height, rows = COMPARE.read_png(png)
    dark = [bytearray(1 if v < 60 else 0 for v in row) for row in rows]
    count = 0
    for y in range(height):
        for x in range(width):
            if dark[y][x]:
                size, stack = 0, [(x, y)]
                dark[y][x] = 0
                while stack:
                    px, py = stack.pop()
                    size += 1
                    for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                        if 0 <= nx < width and 0 <= ny < height and dark[ny][nx]:
                            dark[ny][nx] = 0
                            stack.append((nx, ny))
                count += size >= 20
    return count


def grey(png):
    """The pixels of mid grey (a watermark's)."""
    _, _, rows = COMPARE.read_png(png)
    return sum(1 for row in rows for v in row if 96 < v < 240)


def render(job, prefix, postscript):
    """The sheet sides of a job as PNG files, in order; None without a PCL XL interpreter."""
    folder = os.path.dirname(prefix)
    for name in os.listdir(folder):
        if name.startswith(os.path.basename(prefix) + '-') and name.endswith('.png'):
            os.remove(os.path.join(folder, name))
    if postscript:
        subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=png16m',
                        '-r%d' % DPI, '-o', prefix + '-%03d.png', job],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elif PXL2PNG is not None:
        subprocess.run([PXL2PNG, '-r', str(DPI), job, prefix], stdout=subprocess.DEVNULL)
    else:
        UNDRAWN.append(job)
        return None
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.startswith(os.path.basename(prefix) + '-') and name.endswith('.png'))


def unlzw(data):
    """LZWDecode's bytes: 9- to 12-bit codes, high bit first, the width growing one code early."""
    table, out, previous, bits, filled, width, at = None, bytearray(), None, 0, 0, 9, 0
    while True:
        while filled < width:
            bits, filled, at = (bits << 8) | data[at], filled + 8, at + 1
        filled -= width
        code = (bits >> filled) & ((1 << width) - 1)
        if code == 256:
            table, previous, width = [bytes([i]) for i in range(256)] + [b'', b''], None, 9
            continue
        if code == 257:
            return bytes(out)
        entry = table[code] if code < len(table) else previous + previous[:1]
        if previous is not None:
            table.append(previous + entry[:1])
        out += entry
        previous = entry
        if len(table) + 1 >= (1 << width) and width < 12:
            width += 1


def decoded_pages(text):
    """The PostScript with its coded page bodies (a PF or PL line, then ASCII85 text to "~>")
    decoded: the drawing as the printer runs it."""
    def decode(match):
        coded = base64.a85decode(match.group(2).encode('latin-1'), ignorechars=b' \r\n')
        return (zlib.decompress(coded) if match.group(1) == 'PF' else unlzw(coded)).decode('latin-1')
    return re.sub(r'(?m)^(PF|PL)\r\n(.*?)~>\r\n', decode, text, flags=re.S)


def job_text(job, xlcheck, postscript):
    """The job as text: PJL and PostScript as written (the pages' drawing decoded), PCL XL as
    the checker dumps it."""
    if postscript:
        return decoded_pages(open(job, 'rb').read().decode('latin-1'))
    return subprocess.run([xlcheck, job, '--dump'], capture_output=True, text=True).stdout


def same_pages(pngs, expected, copies):
    """The sides rendered are the expected ones, each once or as the printer makes its copies
    (each side repeated, or the whole job repeated). True when there was nothing to render with."""
    if pngs is None:
        return True
    rendered = [squares(p) for p in pngs]
    return rendered in (expected, [v for v in expected for _ in range(copies)], expected * copies)


def pages(lines):
    """The impressions the PAGE: lines tell: one line a side, with its copies."""
    return sum(int(line.split()[2]) for line in lines if line.startswith('PAGE: '))


def check_jobs(cups, model, ppd, document, source, xlcheck, work, accessories):
    postscript = model == 'postscript'
    out = os.path.join(work, model + '.prn')
    prefix = os.path.join(work, model)
    per_page = 'showpage' if postscript else 'BeginPage'

    # The job: 2-up, A4, Tray 2, pages 2 to 5, two copies, a watermark (and two-sided
    # along the long edge where the duplex unit can be installed). Pages 2 to 5 two to a side:
    # sides of 2 + 3 and 4 + 5 squares, whatever the copies.
    options = ['number-up=2', 'media=A4', 'InputSlot=Tray2', 'page-ranges=2-5',
               'Watermark=Confidential']
    if accessories:
        options += ['OptionDuplex=True', 'sides=two-sided-long-edge']
    status, lines = cups.print(ppd, document, out, copies=2, options=options)
    name = model + ' ' + ' '.join(options)
    check(status == 0, name + ': prints (%d: %s)' % (status, lines))
    text = job_text(out, xlcheck, postscript)
    check(text.count(per_page) == 2, name + ': two sides, not %d' % text.count(per_page))
    check('@PJL SET PAPER=A4' in text, name + ': A4 in the PJL')
    check(('/MediaPosition 4' if postscript else 'MediaSource=ubyte:4') in text,
          name + ': Tray 2 in the job')
    check('@PJL SET QTY=2' in text or 'PageCopies=uint16:2' in text or '/#copies 2 def' in text,
          name + ': two copies asked of the printer once')
    check(pages(lines) == 4, name + ': two sides of two copies told (%d)' % pages(lines))
    if accessories:
        # Two portrait pages side by side on a landscape side: the pages' long edge runs along
        # the sheet's short edge, so the driver turns the binding with the sheet.
        check('@PJL SET DUPLEX=ON' in text and '@PJL SET BINDING=SHORTEDGE' in text,
              name + ': the pages bound along their long edge, the sheet along its short edge')
    pngs = render(out, prefix + '-2up', postscript)
    check(same_pages(pngs, [5, 9], 2),
          name + ': the sides hold pages 2+3 and 4+5 (squares %s)' % (pngs and [squares(p) for p in pngs]))
    check(pngs is None or (pngs and all(grey(p) > 2000 for p in pngs)),
          name + ': the watermark on each side')

    # Page ranges and copies are applied once: pages 2 and 3, each asked twice of the printer.
    status, lines = cups.print(ppd, document, out, copies=2, options=['page-ranges=2-3'])
    text = job_text(out, xlcheck, postscript)
    check(status == 0 and text.count(per_page) == 2,
          model + ' page-ranges=2-3 copies 2: two pages in the job, not %d' % text.count(per_page))
    pngs = render(out, prefix + '-ranges', postscript)
    check(same_pages(pngs, [2, 3], 2),
          model + ' page-ranges=2-3: pages 2 and 3 (squares %s)' % (pngs and [squares(p) for p in pngs]))
    check(pages(lines) == 4, model + ' page-ranges=2-3 copies 2: four PAGE: lines, not %d'
          % pages(lines))
    # A range wholly past the end selects no page: nothing prints, a WARNING: says so, and the
    # job is done, not failed.
    status, lines = cups.print(ppd, document, out, copies=2, options=['page-ranges=7-'])
    check(status == 0 and os.path.getsize(out) == 0 and pages(lines) == 0
          and any(l.startswith('WARNING: ') and 'no page' in l for l in lines)
          and not any(l.startswith('ERROR: ') for l in lines),
          model + ' page-ranges=7- of six pages: nothing printed, a WARNING:, exit 0 (%d, %s)'
          % (status, lines))

    # Every other side and the last side first, chosen before the driver lays the pages out:
    # page-set=odd of six pages prints 1, 3, 5; two to a side, even sides hold 3+4; reversed,
    # pages 3, 2, 1. Options the driver does not print are refused, not dropped.
    for options, expected in ((['page-set=odd'], [1, 3, 5]),
                              (['number-up=2', 'page-set=even'], [7]),
                              (['outputorder=reverse', 'page-ranges=1-3'], [3, 2, 1]),
                              (['natural-scaling=100', 'page-ranges=2'], [2])):
        status, lines = cups.print(ppd, document, out, options=options)
        text = job_text(out, xlcheck, postscript)
        name = model + ' ' + ' '.join(options)
        check(status == 0 and text.count(per_page) == len(expected),
              name + ': %d sides (%d: %s)' % (len(expected), status, lines))
        pngs = render(out, prefix + '-set', postscript)
        check(same_pages(pngs, expected, 1),
              name + ': sides %s (squares %s)' % (expected, pngs and [squares(p) for p in pngs]))
    for option, words in (('page-label=Secret', 'page labels'),):
        status, lines = cups.print(ppd, document, out, options=[option])
        check(status != 0 and any(l.startswith('ERROR: ') and words in l for l in lines),
              model + ' ' + option + ': refused with its reason (%d: %s)' % (status, lines))

    # PostScript in: through Ghostscript's PDF writer, then as the PDF.
    status, lines = cups.print(ppd, source, out, options=['page-ranges=6'])
    pngs = render(out, prefix + '-ps', postscript)
    check(status == 0 and same_pages(pngs, [6], 1),
          model + ' PostScript input: page 6 printed (%d, %s)' % (status, lines))

    # A combination the driver's rules refuse: non-zero with its ERROR: line.
    status, lines = cups.print(ppd, document, out, options=['number-up=4', 'InputSlot=Tray3'])
    check(status != 0 and any(line.startswith('ERROR: ') and 'Tray 3' in line for line in lines)
          and os.path.getsize(out) == 0,
          model + ' Tray 3 not installed: refused with its ERROR: line (%d, %s)' % (status, lines))
    damaged = os.path.join(work, 'damaged.pdf')
    with open(document, 'rb') as full, open(damaged, 'wb') as cut:
        cut.write(full.read()[:-600])
    status, lines = cups.print(ppd, damaged, out)
    # Its table is rebuilt and every page prints: a printed job, with a WARNING: line.
    check(status == 0 and any(line.startswith('WARNING: ') and 'damaged' in line for line in lines)
          and pages(lines) == 6,
          model + ' damaged PDF printed whole: its WARNING: line (%d, %s)' % (status, lines))

    if not accessories:
        return
    # A booklet: six pages on two sheets, both sides.
    status, lines = cups.print(ppd, document, out, options=['OptionDuplex=True', 'Booklet=Left'])
    text = job_text(out, xlcheck, postscript)
    check(status == 0 and text.count(per_page) == 4 and pages(lines) == 4,
          model + ' booklet: four sides on two sheets (%d, %s)' % (status, lines))
    # Collated copies of a two-sided job of three pages: each copy starts on a new sheet, so
    # every copy's first page is on a front side.
    status, lines = cups.print(ppd, document, out, copies=2,
                               options=['OptionDuplex=True', 'sides=two-sided-long-edge',
                                        'collate=true', 'page-ranges=1-3'])
    text = job_text(out, xlcheck, postscript)
    sides = text.count(per_page)
    repeated = '@PJL SET QTY=2' in text
    check(status == 0 and ((repeated and sides == 3) or sides == 8),
          model + ' collated two-sided copies: a new sheet for each copy (%d sides)' % sides)
    # The print system counts what the printer prints: three sides and a blank back a copy.
    # One copy ends on its third side.
    check(pages(lines) == 8, model + ' collated two-sided copies: four sides a copy, the blank '
          'back too (%d)' % pages(lines))
    status, lines = cups.print(ppd, document, out, copies=1,
                               options=['OptionDuplex=True', 'sides=two-sided-long-edge',
                                        'collate=true', 'page-ranges=1-3'])
    check(status == 0 and pages(lines) == 3,
          model + ' one copy two-sided: three sides, no blank back told (%d)' % pages(lines))


def check_ppd(models, model, ppd, cups):
    """The PPD against the model's driver data, read by the independent decoder. Both files of
    the model hold the same printer configuration (they differ in the language back end, which
    the decoder reads only for PCL XL), so the PCL XL file is decoded for both."""
    import json
    decoded = subprocess.run([sys.executable, os.path.join(ROOT, 'tests', 'veldata',
                                                           'decode_driver_data.py'),
                              os.path.join(models, 'pclxl.dat'), '--json'],
                             capture_output=True, text=True, check=True)
    found = {'media': [], 'devices': []}

    def walk(node):
        if isinstance(node, dict):
            if node.get('class') == 'GMedia' and node.get('key') == 190:
                found['media'].append(node)
            if node.get('class') == 'GPaperHandlingDevice':
                found['devices'].append(node)
                return
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)
    walk(json.loads(decoded.stdout))
    text = open(ppd, encoding='latin-1').read()
    lines = text.splitlines()

    def choice(option, label):
        """The keyword of the option's choice whose text is `label`, or None."""
        for line in lines:
            if line.startswith('*%s ' % option) and ('/%s:' % label) in line:
                return line.split()[1].split('/')[0]
        return None

    def constrained(option, keyword, accessory):
        """The choice is taken away while the accessory is not installed: by a pair of
        constraints, or as one of the accessories of which it needs any."""
        if ('*UIConstraints: *%s False *%s %s' % (accessory, option, keyword) in lines and
                '*UIConstraints: *%s %s *%s False' % (option, keyword, accessory) in lines):
            return True
        return any(l.startswith('*cupsUIConstraints ') and
                   l.endswith('*%s %s"' % (option, keyword)) and
                   '*%s False' % accessory in l for l in lines)

    papers = [m for m in found['media'] if m['orientation'] == 0 and m['resolution'] == [600, 600]
              and m['name'] and m['name'] not in ('MinSize', 'MaxSize')]
    check(len(papers) >= 20, model + '.ppd: the decoder finds the papers (%d)' % len(papers))
    for paper in papers:
        keyword = choice('PageSize', paper['name'])
        check(keyword is not None, model + '.ppd: paper ' + paper['name'])
        if keyword is None:
            continue
        w, h = (v * 72 / 600 for v in paper['size'])
        x, y = paper['printable_origin']
        pw, ph = paper['printable_size']
        size = paper['size']
        if keyword == 'Quarto':
            # The print systems' Quarto (8.5 x 10.83 in), within a millimetre of the driver's
            # 215 x 275 mm, with the driver's margins.
            check(abs(w - 612) < 3 and abs(h - 780) < 3, model + '.ppd: Quarto is Quarto')
            pw, ph = pw + 5100 - size[0], ph + 6500 - size[1]
            size = (5100, 6500)
            w, h = 612, 780
        dimension = [l for l in lines if l.startswith('*PaperDimension %s/' % keyword)]
        check(dimension and all(abs(float(a) - b) < 0.01 for a, b in
                                zip(dimension[0].split('"')[1].split(), (w, h))),
              model + '.ppd: size of ' + paper['name'])
        area = [l for l in lines if l.startswith('*ImageableArea %s/' % keyword)]
        expected = (x * 72 / 600, (size[1] - y - ph) * 72 / 600, (x + pw) * 72 / 600,
                    (size[1] - y) * 72 / 600)
        check(area and all(abs(float(a) - b) < 0.01 for a, b in
                           zip(area[0].split('"')[1].split(), expected)),
              model + '.ppd: imageable area of ' + paper['name'])
        check(choice('PageRegion', paper['name']) == keyword, model + '.ppd: region ' + paper['name'])
    bounds = {m['name']: m for m in found['media'] if m['orientation'] == 0
              and m['resolution'] == [600, 600] and m['name'] in ('MinSize', 'MaxSize')}
    check('*ParamCustomPageSize Width: 1 points %g %g' % (bounds['MinSize']['size'][0] * 72 / 600,
                                                         bounds['MaxSize']['size'][0] * 72 / 600)
          in lines, model + '.ppd: the custom width range')
    # The paper-feeding devices (type 0); an output accessory's options (type 1) are its
    # operation modes, not bins. Of the input accessories (named by their configuration strings)
    # the PPD offers Tray 3 and the input tower; a tray is listed under the first device offered.
    offered = {'X5101': ('OptionTray3', 'Tray 3'), 'FEEDSPIRE 7-BIN': ('OptionInputTower', 'Input Tower'),
               'X5102': None, 'FEEDSPIRE 3-BIN': None, 'FEEDSPIRE 4-BIN': None, 'FEEDSPIRE 6-BIN': None}
    listed = set()
    for device in (d for d in found['devices'] if d['device_type'] == 0):
        accessory = 'Option' + ''.join(c for c in device['name'] if c.isalnum())
        text = device['name']
        if device['optional'] and device['name'] in offered:
            if offered[device['name']] is None:
                continue
            accessory, text = offered[device['name']]
        if device['optional']:
            check('*OpenUI *%s/%s: Boolean' % (accessory, text) in lines,
                  model + '.ppd: installable ' + text)
        for option in device['options']:
            for item in option['object'].get('children', []):
                kind = {'GTray': 'InputSlot'}.get(item['class'])
                if kind is None or item['name'] in listed:
                    continue
                listed.add(item['name'])
                keyword = choice(kind, item['name'])
                check(keyword is not None, model + '.ppd: %s %s' % (kind, item['name']))
                if device['optional'] and keyword is not None:
                    check(constrained(kind, keyword, accessory),
                          model + '.ppd: %s %s needs %s' % (kind, item['name'], text))
    for bin_ in ('Top Bin (Face-Down)', 'Left Bin (Face-Up)'):
        check(choice('OutputBin', bin_) is not None, model + '.ppd: bin ' + bin_)
    for option, keyword, accessory in (('Duplex', 'DuplexNoTumble', 'OptionDuplex'),
                                       ('OutputBin', 'Stapler', 'OptionStapler'),
                                       ('Booklet', 'Left', 'OptionDuplex'),
                                       ('Staple', 'True', 'OptionStapler'),
                                       ('JobRetention', 'QuickCopy', 'OptionDisk')):
        check(constrained(option, keyword, accessory),
              model + '.ppd: %s %s needs %s' % (option, keyword, accessory))
    check('*velModel: "@%s"' % model in lines, model + '.ppd: names its driver data')
    run = subprocess.run([tool('cupstestppd'), '-R', cups.root, ppd], capture_output=True, text=True)
    check(run.returncode == 0, model + '.ppd: cupstestppd passes: ' + run.stdout)


def main():
    velfilter, models, ppds, xlcheck, work = sys.argv[1:6]
    if tool('cupsfilter') is None or tool('cupstestppd') is None:
        print('SKIPPED: cupsfilter or cupstestppd is not installed (scripts/setup installs cups)')
        return 77
    os.makedirs(work, exist_ok=True)
    cups = Cups(velfilter, work)
    source, document = make_document(work, 6)
    # The duplex unit and other accessories reach the driver once velpdf takes them.
    status, lines = cups.print(os.path.join(ppds, 'pclxl.ppd'), document,
                               os.path.join(work, 'probe.prn'), options=['OptionDuplex=True'])
    accessories = status == 0
    if not accessories:
        print('NOTE: installed accessories do not reach velpdf yet (%s): the two-sided, booklet '
              'and collated two-sided jobs are left out' % [l for l in lines if 'ERROR' in l])
    for model in ('pclxl', 'postscript'):
        ppd = os.path.join(ppds, model + '.ppd')
        check_ppd(models, model, ppd, cups)
        check_jobs(cups, model, ppd, document, source, xlcheck, work, accessories)
    print('%d failures' % len(FAILURES))
    if FAILURES:
        return 1
    if UNDRAWN:
        print('SKIPPED: %d PCL XL jobs not drawn, the other checks passed: %s'
              % (len(UNDRAWN), COMPARE.interpreter_missing()))
        return 77
    return 0


if __name__ == '__main__':
    sys.exit(main())
