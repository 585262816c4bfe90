#!/usr/bin/env python3
"""The real-document corpus of the race: PDFs that Debian's documentation packages ship, made by
a dozen different programs. The repository keeps none of them (their licences are their
packages'); this script fetches each package with `apt-get download` at the version named here,
unpacks it with `dpkg-deb -x`, takes the document out (unzipping a .pdf.gz) and checks it by its
SHA-256, so that every run races the same bytes.

    python3 bench/velpdf_real_corpus.py DIR     writes DIR/<name>.pdf for every document below
                                                (the packages are kept in DIR/debs for next time)
    python3 bench/velpdf_real_corpus.py --list  prints the documents

A package version that the archive no longer serves, or a document whose checksum differs, stops
the script with its name: update the table deliberately (version, path, checksum) after looking
at the new document.
"""
import gzip
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

# name, producer, package, version, path in the package, SHA-256 of the PDF (unzipped)
DOCUMENTS = [
    ('reportlab-guide', 'ReportLab', 'python-reportlab-doc', '3.6.12-1+deb12u1',
     'usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf',
     '91ad5429d7b2907b8efefd7b95facfe2fb01ec31b8cefb024e47b0a7ac713420'),
    ('word-distiller', 'Word through Acrobat Distiller', 'fonts-sil-annapurna', '1.204-2',
     'usr/share/doc/fonts-sil-annapurna/documentation/AnnapurnaSIL-features.pdf.gz',
     'd1f5848bd76e4db6186fd03ef222c09ea61107fdf20d422ac5d926c4b471747e'),
    ('libreoffice', 'LibreOffice Writer', 'fonts-sil-padauk', '5.000-3',
     'usr/share/doc/fonts-sil-padauk/documentation/Padauk-features.pdf.gz',
     '5ba105b9651cb571e5087b0e07d8432aa681542dffeb1aefba60852f01322987'),
    ('cairo', 'cairo', 'fonts-sil-charis', '6.101-1',
     'usr/share/doc/fonts-sil-charis/documentation/pdf/features.pdf.gz',
     'e8c55ee4e8af8c67441e2fa17cfe5df950fbfa268e75b6ecc78fbd2f8083d730'),
    ('ghostscript', 'groff through Ghostscript', 'groff', '1.22.4-10',
     'usr/share/doc/groff-base/pdf/pdfmark.pdf.gz',
     '71321248980549345b78e5afa16798d0c266634984bc3130d62b07601ea36c60'),
    ('gropdf', 'groff\'s gropdf', 'groff', '1.22.4-10',
     'usr/share/doc/groff-base/examples/mom/sample_docs.pdf.gz',
     'b2857003143f8846606d7d29b1a31c3de6f1035012a022790d15cd55ecbd3181'),
    ('imagemagick', 'ImageMagick (one picture)', 'groff', '1.22.4-10',
     'usr/share/doc/groff-base/examples/mom/penguin.pdf.gz',
     '564a521995ae8a647ff9664c701759fa055655827d844db63bdf35cc706fb8f9'),
    ('luatex', 'LuaTeX', 'texlive-luatex', '2022.20230122-3',
     'usr/share/doc/texlive-doc/luatex/luaotfload/luaotfload-latex.pdf',
     '2c889c141639569cffb27439a32257b6e04f5413835580c580ee855886917fb6'),
    ('pdftex', 'pdfTeX 1.40.24', 'auto-multiple-choice-doc-pdf', '1.6.0-1',
     'usr/share/doc/auto-multiple-choice/latex/automultiplechoice.pdf',
     'bc7d643362a0234726ae434d618a61a5eb923ab67ae3d88b102e28d795a0fa94'),
    ('xdvipdfmx', 'dblatex through xdvipdfmx', 'auto-multiple-choice-doc-pdf', '1.6.0-1',
     'usr/share/doc/auto-multiple-choice/auto-multiple-choice.en.pdf',
     'dc69b1bcd7b2b601ae05d84cd52f155d12eb8d340407c7e2eb469ce4647ef0f8'),
    ('old-pdftex', 'pdfTeX 0.13d (Type 3 bitmap fonts)', 'camlidl-doc', '1.04-5',
     'usr/share/doc/camlidl/camlidl-1.04.doc.pdf',
     '29df28a0ebbf3677ccc1b20ff36cf66a0a2b32ca61525f48df6da7f31c600e6f'),
    ('miktex', 'MiKTeX pdfTeX (pictures)', 'ghostscript-doc', '10.0.0~dfsg-11+deb12u9',
     'usr/share/doc/ghostscript/GS9_Color_Management.pdf',
     '42f7aa0dc0e0fa98d0811a631d8e665ce68ce236cdb80b4fe558a2196ff786a1'),
    ('dblatex', 'dblatex through pdfTeX 1.40.10', 'docbook-xsl-doc-pdf', '1.79.1-1',
     'usr/share/doc/docbook-xsl-doc-pdf/doc/reference.pdf.gz',
     'ce478311b60c093c84791007d6cd81f42736433a34f37a146b3bb99e88911db6'),
]


def sha256(path):
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            digest.update(block)
    return digest.hexdigest()


def package_file(debs, package, version):
    """The package's .deb in `debs`, downloaded when it is not there yet."""
    stem = '%s_%s_' % (package, version.replace(':', '%3a'))
    for name in os.listdir(debs):
        if name.startswith(stem) and name.endswith('.deb'):
            return os.path.join(debs, name)
    run = subprocess.run(['apt-get', 'download', '%s=%s' % (package, version)], cwd=debs,
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit('%s %s cannot be downloaded (run apt-get update, or update the table):\n%s'
                 % (package, version, run.stderr))
    for name in os.listdir(debs):
        if name.startswith(stem) and name.endswith('.deb'):
            return os.path.join(debs, name)
    sys.exit('%s %s: apt-get download left no package file' % (package, version))


def fetch(folder):
    """Every document of the table as folder/<name>.pdf, checked; answers their paths by name."""
    debs = os.path.join(folder, 'debs')
    os.makedirs(debs, exist_ok=True)
    paths = {}
    for name, _, package, version, inside, checksum in DOCUMENTS:
        target = os.path.join(folder, name + '.pdf')
        if not (os.path.exists(target) and sha256(target) == checksum):
            deb = package_file(debs, package, version)
            with tempfile.TemporaryDirectory() as unpacked:
                subprocess.run(['dpkg-deb', '-x', deb, unpacked], check=True)
                source = os.path.join(unpacked, inside)
                opener = gzip.open if source.endswith('.gz') else open
                with opener(source, 'rb') as f, open(target, 'wb') as out:
                    shutil.copyfileobj(f, out)
            if sha256(target) != checksum:
                os.remove(target)
                sys.exit('%s (%s %s, %s) is not the document of the table: its checksum differs'
                         % (name, package, version, inside))
        paths[name] = target
    return paths


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if sys.argv[1] == '--list':
        for name, producer, package, version, inside, _ in DOCUMENTS:
            print('%-16s %-36s %s %s' % (name, producer, package, version))
        return
    for name, path in fetch(sys.argv[1]).items():
        print(path)


if __name__ == '__main__':
    main()
