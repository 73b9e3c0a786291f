#!/usr/bin/env python3
"""Times the host beside yara on generated files, with the same rules, in one run.

Usage: bench/host.py [--runs N]. It builds the release preset first, and exits with 1 when a target is missed.
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HOST = ROOT / "build/release/bin/hubServiceShell"
RULES = ROOT / "bench/rules.yar"
MARKER = b"OXEL-HARMLESS" + b"-TEST-MARKER"
KIB, MIB = 1 << 10, 1 << 20


@dataclass
class Corpus:
    folder: Path
    files: int
    marked: set


@dataclass
class Timing:
    seconds: float
    peak_mib: float


def make_corpus(folder, files, size, folders, marked):
    generator = random.Random(files)
    chosen = set(generator.sample(range(files), marked))
    corpus = Corpus(folder, files, set())
    for index in range(files):
        path = folder / f"{index % folders:04}" / f"{index:06}.bin"
        path.parent.mkdir(parents=True, exist_ok=True)
        content = bytearray(generator.randbytes(size))
        if index in chosen:
            start = generator.randrange(size - len(MARKER))
            content[start : start + len(MARKER)] = MARKER
            corpus.marked.add(str(path))
        path.write_bytes(content)
    os.sync()  # writing back must not run beside the timed scans
    return corpus


def run(command):
    """Returns the command's output and its Timing."""
    with tempfile.NamedTemporaryFile("r") as usage:
        # GNU time is a small parent: a child of this process would inherit its peak memory.
        start = time.perf_counter()
        done = subprocess.run(["time", "-q", "-f%M", "-o", usage.name, *command], stdout=subprocess.PIPE, text=True)
        return done.stdout, Timing(time.perf_counter() - start, int(usage.read()) / KIB)


def host(corpus, threads=1):
    state = corpus.folder.parent / "state"
    output, timing = run([HOST, "scan", "--json", "--rules", RULES, "--state", state, f"--threads={threads}", corpus.folder])
    *events, summary = map(json.loads, output.splitlines())
    if {event["path"] for event in events} != corpus.marked or (summary["scanned"], summary["errors"]) != (corpus.files, 0):
        sys.exit(f"the host did not find exactly the marked files:\n{output}")
    return timing


def yara(corpus, threads=1):
    output, timing = run(["yara", "-r", "-p", str(threads), RULES, corpus.folder])
    if {line.split(" ", 1)[1] for line in output.splitlines()} != corpus.marked:
        sys.exit(f"yara did not find exactly the marked files:\n{output}")
    return timing


def compare(corpus, runs, contenders):
    """Runs the contenders in turn, so that a change in the machine's load meets them all. Returns their medians."""
    rounds = [[scan(corpus, threads) for scan, threads in contenders] for _ in range(runs + 1)][1:]  # one warms up
    medians = []
    for (scan, threads), timings in zip(contenders, zip(*rounds)):
        median = Timing(statistics.median(t.seconds for t in timings), max(t.peak_mib for t in timings))
        print(f"  {scan.__name__}, {threads} thread(s): {median.seconds:.3f} s,"
              f" {median.seconds / corpus.files * 1e6:.1f} µs a file, peak {median.peak_mib:.1f} MiB")
        medians.append(median)
    return medians


def judge(measure, value, at_most=float("inf"), at_least=0.0):
    met = at_least <= value <= at_most
    target = f"at least {at_least}" if at_least else f"at most {at_most}"
    print(f"  {measure}: {value:.2f} ({target}){'' if met else '  MISSED'}")
    return met


def small_files(folder, runs):
    print("20,000 files of 4 KiB in 200 folders, 20 marked")
    corpus = make_corpus(folder / "small", files=20_000, size=4 * KIB, folders=200, marked=20)
    ours, theirs = compare(corpus, runs, [(host, 1), (yara, 1)])
    return [
        judge("host time / yara time", ours.seconds / theirs.seconds, at_most=0.6),
        judge("host peak memory, MiB", ours.peak_mib, at_most=48),
    ]


def large_files(folder, runs):
    print("1,000 files of 1 MiB in 10 folders, 20 marked")
    corpus = make_corpus(folder / "large", files=1_000, size=MIB, folders=10, marked=20)
    one, four, theirs = compare(corpus, runs, [(host, 1), (host, 4), (yara, 4)])
    return [
        judge("speed-up of 4 threads", one.seconds / four.seconds, at_least=2.5),
        judge("host time / yara time, 4 threads", four.seconds / theirs.seconds, at_most=1.0),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each command (default 5)")
    runs = parser.parse_args().runs
    subprocess.run([ROOT / "run", "--help"], stdout=subprocess.DEVNULL, check=True)
    with tempfile.TemporaryDirectory(prefix="hub-bench-") as folder:
        results = [met for scenario in (small_files, large_files) for met in scenario(Path(folder), runs)]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
