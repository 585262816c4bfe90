#!/usr/bin/env python3
"""Pages through velgr beside Ghostscript: time per page, bytes per page and peak memory.

Writes job files of N pages (N = 10, 100 and 1000), each page with about 40 lines of text in two
TrueType faces (each defined once), a few stroked and filled shapes with a dash and a hatch, and
one 24-bit picture (defined once in the job and drawn on every page). Prints them with the release
build's velprint through velgr to PCL XL (--data @pclxl) and to PostScript (--data @postscript),
and runs Ghostscript on the same pages written as PostScript (the PostScript model's output of the
job) to PCL XL (pxlmono and pxlcolor at 600 dpi) and to PostScript (ps2write).

Figures: the time per page is the slope between N = 100 and N = 1000 (start-up excluded), beside
the totals; output bytes per page likewise; the peak resident memory of each process as
/usr/bin/time reads it (the process itself, not this script at the moment it forked), at 10 and
1000 pages; how often the picture's data went out in each velgr job; the machine's load average
before and after the runs (other work on the machine slows every figure alike).

    cmake --preset release && cmake --build --preset release \\
        --target velgr velprint veldata vel_models
    python3 bench/velgr_pages.py [--build build/release] [--runs 3] [--baseline OTHER/build/release] [--skip-gs]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FACES = ("DejaVuSans.ttf", "LiberationSerif-Regular.ttf")
FACE_DIRS = ("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2",
             "/usr/share/fonts/truetype/liberation")
WORDS = ("printer", "driver", "page", "engine", "render", "module", "glyph", "outline", "paper",
         "tray", "duplex", "stapler", "toner", "resolution", "spooler", "job", "document")


def write_job(path: Path, pages: int) -> None:
    lines = ["vjob 1", '# Written by bench/velgr_pages.py.', 'printer "Bench"',
             "dc paper=1 dpi=600", 'doc "Bench"',
             "bitmap photo format=24 size=320,240 fill=gradient",
             "path star : M 5in 7in L 5.5in 8.5in L 4in 7.6in L 6in 7.6in L 4.5in 8.5in Z",
             "path wave : M 1in 9.5in C 2in 9in 3in 10in 4in 9.5in C 5in 9in 6in 10in 7in 9.5in",
             "font sans file=DejaVuSans.ttf size=10pt",
             "font serif file=LiberationSerif-Regular.ttf size=10pt"]
    for page in range(pages):
        lines += ["page", "brush solid #000000"]
        for row in range(40):
            font = "sans" if row % 2 == 0 else "serif"
            words = " ".join(WORDS[(page + row + k) % len(WORDS)] for k in range(10))
            y = 0.8 + row * 0.15
            lines.append(f'text {font} 1in {y:.2f}in "{page + 1}.{row + 1} {words}"')
        lines += ["pen width=4 geometric join=miter cap=butt color=#000000",
                  "rect 1in 6.9in 3.5in 8.9in stroke",
                  "brush hatch diagcross #1F4E9A #FFFFFF",
                  "rect 1.2in 7.1in 3.3in 8.7in fill",
                  "brush solid #F2C12E",
                  "pen width=6 geometric join=round cap=round color=#B22222",
                  "strokefill star winding",
                  "pen width=8 geometric style=40,20 join=round cap=round color=#2E7D32",
                  "stroke wave",
                  "stretchblt photo 6.2in 6.9in 7.5in 7.9in",
                  "endpage"]
    lines.append("enddoc")
    path.write_text("\n".join(lines) + "\n")


def font_args() -> list:
    args = []
    for folder in FACE_DIRS:
        if any((Path(folder) / face).exists() for face in FACES):
            args += ["--fonts", folder]
    return args


TIME = "/usr/bin/time"


def run(command: list) -> tuple:
    """Runs a command; answers (seconds, peak resident kilobytes of the command itself)."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as rss:
        wrapped = [TIME, "-f", "%M", "-o", rss.name, *command] if Path(TIME).exists() else command
        start = time.perf_counter()
        process = subprocess.run(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if process.returncode != 0:
            sys.exit(f"failed: {' '.join(command)}\n{process.stderr.decode(errors='replace')}")
        text = rss.read().strip().splitlines()
    peak = int(text[-1]) if text and text[-1].isdigit() else -1
    return seconds, peak


def best(command: list, runs: int) -> tuple:
    results = [run(command) for _ in range(runs)]
    return min(r[0] for r in results), max(r[1] for r in results)


def pictures_sent(path: Path, model: str) -> int:
    """How often the picture's data went out: PostScript image data definitions and inline coded
    images, or PCL XL BeginImage operators outside user streams plus user stream definitions."""
    data = path.read_bytes()
    if model == "postscript":
        return (data.count(b" currentfile /ASCII85Decode filter { [") +
                data.count(b"/DataSource currentfile /ASCII85Decode filter") +
                data.count(b"/DataSource currentfile /ASCIIHexDecode filter"))
    # PCL XL: a kept image is one BeginStream (0x5B after the StreamName attribute F8 8B); an
    # image sent as it is, BeginImage (0xB0 after DestinationSize, F8 A8).
    return data.count(b"\xf8\x8b\x5b") + data.count(b"\xf8\xa8\xb0")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build" / "release"))
    parser.add_argument("--runs", type=int, default=3, help="runs of each, the fastest counts")
    parser.add_argument("--skip-gs", action="store_true", help="velgr only")
    parser.add_argument("--baseline", help="another release build (an earlier commit's) whose "
                        "velprint runs beside this one's on the same jobs, as 'base ...' rows")
    args = parser.parse_args()
    velprint = Path(args.build) / "tools" / "velprint" / "velprint"
    if not velprint.exists():
        sys.exit(f"no {velprint}: build the release preset's velgr, velprint and vel_models")
    players = [("velgr", velprint)]
    if args.baseline:
        base = Path(args.baseline) / "tools" / "velprint" / "velprint"
        if not base.exists():
            sys.exit(f"no {base}: build the baseline's release velgr, velprint and vel_models")
        players.append(("base velgr", base))
    counts = (10, 100, 1000)
    rows = {}
    sent = {}
    load_before = os.getloadavg()
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        for n in counts:
            job = work / f"bench{n}.vjob"
            write_job(job, n)
            for model in ("pclxl", "postscript"):
                for player, program in players:
                    name = f"{player} {model}"
                    out = work / f"bench{n}.{model}.prn"
                    if player != "velgr":
                        out = work / f"base{n}.{model}.prn"
                    command = [str(program), "-q", *font_args(), "--data", f"@{model}",
                               "-o", str(out), str(job)]
                    seconds, peak = best(command, args.runs)
                    rows.setdefault(name, {})[n] = (seconds, out.stat().st_size, peak)
                    sent.setdefault(name, {})[n] = pictures_sent(out, model)
            if args.skip_gs or n == counts[0]:
                continue
            source = work / f"bench{n}.postscript.prn"
            for device, suffix in (("pxlmono", "pxl"), ("pxlcolor", "pxl"), ("ps2write", "ps")):
                out = work / f"gs{n}.{device}.{suffix}"
                command = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", f"-sDEVICE={device}",
                           "-r600", f"-sOutputFile={out}", str(source)]
                seconds, peak = best(command, max(1, args.runs if n < 1000 else 1))
                rows.setdefault(f"gs {device}", {})[n] = (seconds, out.stat().st_size, peak)
    load_after = os.getloadavg()

    _, low, high = counts
    print(f"machine: {os.cpu_count()} cores, load average (1, 5, 15 min) "
          f"{load_before[0]:.1f} {load_before[1]:.1f} {load_before[2]:.1f} before, "
          f"{load_after[0]:.1f} {load_after[1]:.1f} {load_after[2]:.1f} after")
    print(f"{'run':<18} {'ms/page':>9} {'total 100':>10} {'total 1000':>11} {'bytes/page':>11}"
          f" {'peak KiB 10':>12} {'peak KiB 1000':>14} {'pictures sent':>14}")
    for name, figures in rows.items():
        (t_low, b_low, _), (t_high, b_high, m_high) = figures[low], figures[high]
        m_ten = figures[10][2] if 10 in figures else -1
        per_page = (t_high - t_low) / (high - low) * 1000
        bytes_per_page = (b_high - b_low) / (high - low)
        pictures = f"{sent[name][high]} of {high}" if name in sent else "-"
        print(f"{name:<18} {per_page:>9.3f} {t_low:>9.3f}s {t_high:>10.3f}s {bytes_per_page:>11.0f}"
              f" {m_ten:>12} {m_high:>14} {pictures:>14}")


if __name__ == "__main__":
    main()
