"""Measures the release build on generated files, each figure against a yardstick from the same run. See run."""

import argparse
import json
import math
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
REALTIME_BENCH = ROOT / "build/release/bin/realtime_bench"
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


@dataclass
class Measure:
    name: str
    value: float
    at_most: float = float("inf")
    at_least: float = 0

    @property
    def met(self):
        return self.at_least <= self.value <= self.at_most

    def __str__(self):
        target = f"at least {self.at_least}" if self.at_least else f"at most {self.at_most}"
        return f"{self.name:<60}{self.value:6.2f}   {target:<14}{'met' if self.met else 'MISSED'}"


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
    options = ["--json", "--rules", RULES, "--state", state, f"--threads={threads}"]
    output, timing = run([HOST, "scan", *options, corpus.folder])
    *events, summary = map(json.loads, output.splitlines())
    found = {event["path"] for event in events}
    if (found, summary["scanned"], summary["errors"]) != (corpus.marked, corpus.files, 0):
        sys.exit(f"the host did not find exactly the marked files:\n{output}")
    return timing


def yara(corpus, threads=1):
    output, timing = run(["yara", "-r", "-p", str(threads), RULES, corpus.folder])
    if {line.split(" ", 1)[1] for line in output.splitlines()} != corpus.marked:
        sys.exit(f"yara did not find exactly the marked files:\n{output}")
    return timing


def compare(runs, contenders):
    """Runs the contenders in turn, so that a change in the machine's load meets them all. The rounds come in pairs, the
    second in the opposite order, so that none runs first, or after the same one, more often than another. Returns each
    contender's median and the timings of every round, in the contenders' order."""
    rounds = []
    for index in range(runs + 1):  # the first round warms up
        order = range(len(contenders)) if index % 2 == 1 else reversed(range(len(contenders)))
        timings = {at: contenders[at][0](*contenders[at][1:]) for at in order}
        rounds.append([timings[at] for at in range(len(contenders))])
    rounds = rounds[1:]
    medians = []
    for (scan, corpus, threads), timings in zip(contenders, zip(*rounds)):
        median = Timing(statistics.median(t.seconds for t in timings), max(t.peak_mib for t in timings))
        print(f"  {scan.__name__}, {corpus.files:,} files, {threads} thread(s): {median.seconds:.3f} s,"
              f" {median.seconds / corpus.files * 1e6:.1f} µs a file, peak {median.peak_mib:.1f} MiB")
        medians.append(median)
    return medians, rounds


def ratio(rounds, first, second):
    """The median over the pairs of rounds of each pair's own ratio: the machine's speed drifts less within a pair than
    across them. A pair's ratio is the geometric mean of its two rounds', in which the two orders cancel out."""
    def of(timings):
        return timings[first].seconds / timings[second].seconds
    return statistics.median(math.sqrt(of(one) * of(other)) for one, other in zip(rounds[0::2], rounds[1::2]))


def small_files(folder, runs):
    print("Files of 4 KiB, 100 to a folder, 20 marked")
    few = make_corpus(folder / "few", files=20_000, size=4 * KIB, folders=200, marked=20)
    many = make_corpus(folder / "many", files=200_000, size=4 * KIB, folders=2_000, marked=20)
    (ours, _, tenfold), rounds = compare(runs, [(host, few, 1), (yara, few, 1), (host, many, 1)])
    growth = ratio(rounds, 2, 0) * few.files / many.files
    return [
        Measure("20,000 small files: time against yara -r -p 1", ratio(rounds, 0, 1), at_most=0.6),
        Measure("20,000 small files: peak memory in MiB", ours.peak_mib, at_most=48),
        Measure("200,000 files against 20,000: time per file", growth, at_most=1.15),
        Measure("200,000 files against 20,000: peak memory", tenfold.peak_mib / ours.peak_mib, at_most=1.15),
    ]


def large_files(folder, runs):
    print("Files of 1 MiB, 100 to a folder, 20 marked")
    corpus = make_corpus(folder / "large", files=1_000, size=MIB, folders=10, marked=20)
    time.sleep(3)  # the engine does not trust the pool's copy of a file that has only just changed, and reads it again
    _, rounds = compare(runs, [(host, corpus, 1), (host, corpus, 4), (yara, corpus, 4)])
    return [
        Measure("1,000 large files: speed of 4 threads against 1", ratio(rounds, 0, 1), at_least=2.5),
        Measure("1,000 large files: time of 4 threads against yara -r -p 4", ratio(rounds, 1, 2), at_most=1),
    ]


def realtime_requests(folder, runs):
    print("Clean real-time requests, the engine answering at once")
    rounds = [json.loads(subprocess.check_output([REALTIME_BENCH, folder, "400"])) for _ in range(runs)]
    reads, alone, together = (
        statistics.median(rates[name] for rates in rounds) for name in ("reads", "requests", "requests_of_8_threads"))
    print(f"  open, read and close of 4 KiB: {1e6 / reads:.2f} µs")
    print(f"  request, 1 thread: {1e6 / alone:.2f} µs, {alone:,.0f} a second")
    print(f"  request, 8 threads: {together:,.0f} a second")
    # Each round's reads and requests ran side by side, so a round's ratio is sound even when the machine's speed is not.
    cost = statistics.median(rates["reads"] / rates["requests"] for rates in rounds)
    spread = statistics.median(rates["requests_of_8_threads"] / rates["requests"] for rates in rounds)
    return [
        Measure("real-time request: cost against one open, read and close", cost, at_most=2),
        Measure("real-time requests a second: 8 threads against 1", spread, at_least=4),
    ]


def main():
    parser = argparse.ArgumentParser(prog="bench/run", description="Prints each measure beside its target.")
    parser.add_argument("--runs", type=int, default=6, help="timed runs of each command, an even number (default 6)")
    runs = parser.parse_args().runs
    runs += runs % 2  # the rounds come in pairs
    print(f"{len(os.sched_getaffinity(0))} cores, load {os.getloadavg()[0]:.1f}, medians of {runs} runs")
    measures = []
    for scenario in (realtime_requests, large_files, small_files):
        with tempfile.TemporaryDirectory(prefix="hub-bench-") as folder:
            measures += scenario(Path(folder), runs)
    print("", *measures, sep="\n")
    return 0 if all(measure.met for measure in measures) else 1


if __name__ == "__main__":
    sys.exit(main())
