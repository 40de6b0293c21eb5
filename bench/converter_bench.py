#!/usr/bin/python3
"""Times quillory-convert on a large realistic live-chat file and prints the figures.

The input (about 200 MB by default) is made in a temporary folder by repeating the real yt-dlp lines of
realdata/ytdlp_live_chat_files (../shared/realdata beside the repository; without it, the lines of the
repository's own fixture tests/fixtures/chat) with offsets that keep rising from one repetition to the next.
On that same file it times quillory-convert to CSV and to text, the plain Python converter (json module, line
by line) and `wc -l` as the floor, and prints throughput, peak memory and the ratios. Then it times the
conversion with and without the chat's summary that the app gathers in the same pass (`--stats --format`),
runs of the two taking turns, and prints the medians and what the summary adds. It never fails on a figure.

    converter_bench.py --tool build/tools/quillory-convert [--size-mb 200] [--runs 3] [--skip-python]

Build Release first (scripts/build.sh, or cmake -DCMAKE_BUILD_TYPE=Release) for figures worth reading.
"""

import argparse
import filecmp
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIXTURE = HERE.parent / "tests" / "fixtures" / "chat" / "replay.live_chat.json"
OFFSET = re.compile(rb'("videoOffsetTimeMsec": ")(\d+)(")')


def sample_files(realdata):
    """The real yt-dlp files, else the repository's fixture, with a line that says which."""
    real = sorted((realdata / "ytdlp_live_chat_files").glob("*.live_chat.json"))
    if real:
        return real, "the real lines"
    print(f"no real samples in {realdata}: the input repeats the repository's fixture instead")
    return [FIXTURE], "the fixture's lines"


def template_lines(files):
    """Every JSON line, split around its offset, with the offset shifted so files follow each other."""
    pieces = []
    base = 0
    for path in files:
        highest = 0
        for line in path.read_bytes().splitlines():
            if not line.strip():
                continue
            match = OFFSET.search(line)
            if match is None:
                pieces.append((line + b"\n", None, b""))
                continue
            offset = int(match.group(2))
            highest = max(highest, offset)
            pieces.append((line[: match.start(2)], base + offset, line[match.end(2):] + b"\n"))
        base += highest + 1000
    return pieces, base


def build_input(path, files, size_bytes):
    pieces, span = template_lines(files)
    written = 0
    repetition = 0
    with open(path, "wb") as out:
        while written < size_bytes:
            chunk = []
            shift = repetition * span
            for head, offset, tail in pieces:
                chunk.append(head if offset is None else head + str(offset + shift).encode() + tail)
            block = b"".join(chunk)
            out.write(block)
            written += len(block)
            repetition += 1
    return written, repetition


def timed(command, cwd=None):
    """Wall seconds, CPU seconds and peak resident bytes of one run.

    The peak comes from /usr/bin/time: a child forked straight from this script would report this
    script's own resident size as its peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, cwd=cwd,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        stderr = process.stderr.read().decode(errors="replace")
        process.stderr.close()
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"{command[0]} failed ({code}): {stderr}")
        peak = int(report.read().split()[-1]) * 1024
    return elapsed, usage.ru_utime + usage.ru_stime, peak


def best_of(runs, command, cwd=None):
    results = [timed(command, cwd) for _ in range(runs)]
    return min(r[0] for r in results), min(r[1] for r in results), max(r[2] for r in results)


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def summary_cost(tool, raw, runs):
    """Wall seconds of each run, without and with the summary, the two taking turns so that a change in
    the machine's load falls on both."""
    rows = []
    for form in ("csv", "text"):
        plain = [tool, "--format", form, str(raw)]
        summed = [tool, "--format", form, "--stats", str(raw)]
        without, with_summary = [], []
        for _ in range(runs):
            without.append(timed(plain)[0])
            with_summary.append(timed(summed)[0])
        rows.append((form, without, with_summary))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the quillory-convert executable")
    parser.add_argument("--reference", default=str(HERE.parent / "tests" / "reference_chat_convert.py"))
    parser.add_argument("--realdata", default=str(HERE.parent.parent / "shared" / "realdata"))
    parser.add_argument("--size-mb", type=float, default=200)
    parser.add_argument("--runs", type=int, default=5, help="runs of each fast command; the best counts")
    parser.add_argument("--skip-python", action="store_true")
    parser.add_argument("--summary-runs", type=int, default=9,
                        help="runs of each form with and without the summary; the medians count")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="quillory-bench-") as folder:
        folder = Path(folder)
        raw = folder / "Benchmark stream [bench].live_chat.json"
        files, which = sample_files(Path(args.realdata))
        size, repetitions = build_input(raw, files, int(args.size_mb * 1e6))
        mb = size / 1e6
        print(f"input: {mb:.1f} MB, {repetitions} repetitions of {which}, in {folder}")
        subprocess.run(["cat", str(raw)], stdout=subprocess.DEVNULL, check=True)  # into the page cache

        rows = []
        wc_time, wc_cpu, wc_peak = best_of(args.runs, ["wc", "-l", str(raw)])
        rows.append(("wc -l", wc_time, wc_cpu, wc_peak))
        csv_time, csv_cpu, csv_peak = best_of(args.runs, [args.tool, "--format", "csv", str(raw)])
        rows.append(("quillory-convert csv", csv_time, csv_cpu, csv_peak))
        text_time, text_cpu, text_peak = best_of(args.runs, [args.tool, "--format", "text", str(raw)])
        rows.append(("quillory-convert text", text_time, text_cpu, text_peak))

        python_time = None
        if not args.skip_python:
            other = folder / "python"
            other.mkdir()
            os.link(raw, other / raw.name)
            python_time, python_cpu, python_peak = best_of(1, [sys.executable, args.reference, "--format", "csv",
                                                               str(other / raw.name)])
            rows.append(("python json, line by line (csv)", python_time, python_cpu, python_peak))
            same = filecmp.cmp(folder / "Benchmark stream [bench].chat.csv",
                               other / "Benchmark stream [bench].chat.csv", shallow=False)
            print(f"CSV of quillory-convert and of the Python converter identical: {'yes' if same else 'NO'}")
        output = (folder / "Benchmark stream [bench].chat.csv").stat().st_size / 1e6
        print(f"CSV output: {output:.1f} MB; {os.cpu_count()} cores; load average {os.getloadavg()[0]:.2f}")

        print()
        print(f"{'command (best of runs)':34} {'wall s':>7} {'CPU s':>7} {'MB/s':>7} {'peak MB':>8} {'peak/input':>10}")
        for name, seconds, cpu, peak in rows:
            print(f"{name:34} {seconds:7.3f} {cpu:7.3f} {mb / seconds:7.0f} {peak / 1e6:8.1f} {peak / size:10.2f}")

        print()
        slowest = max(csv_time, text_time)
        print(f"quillory-convert vs wc -l: {csv_time / wc_time:.2f}x (csv), {text_time / wc_time:.2f}x (text)"
              f"  [goal: within 4x: {'met' if slowest <= 4 * wc_time else 'not met'}]")
        if python_time is not None:
            print(f"Python vs quillory-convert (csv): {python_time / csv_time:.1f}x faster"
                  f"  [goal: at least 30x: {'met' if python_time >= 30 * csv_time else 'not met'}]")
        peak = max(csv_peak, text_peak)
        print(f"peak memory vs input: {peak / size:.2f}x  [goal: at most 2.5x: {'met' if peak <= 2.5 * size else 'not met'}]")

        print()
        print(f"the summary in the same pass ({args.summary_runs} runs each, taking turns; load average "
              f"{os.getloadavg()[0]:.2f}):")
        print(f"{'form':6} {'without: median s':>18} {'min s':>7} {'with: median s':>15} {'min s':>7} {'added':>7}")
        for form, without, with_summary in summary_cost(args.tool, raw, args.summary_runs):
            added = median(with_summary) / median(without) - 1
            print(f"{form:6} {median(without):18.3f} {min(without):7.3f} {median(with_summary):15.3f} "
                  f"{min(with_summary):7.3f} {added:+7.1%}  [goal: at most +10%: {'met' if added <= 0.10 else 'not met'}]")


if __name__ == "__main__":
    main()
