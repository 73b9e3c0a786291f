"""Measures the release build on generated files, each figure against a yardstick from the same run; with --windows, the
Windows build under Wine against yara built for Windows from the same sources. See run."""

import argparse
import json
import math
import os
import random
import re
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
class System:
    """The programs that are timed, where their files are made, and the form in which they take and print a path."""
    host: list
    yara: list
    realtime_bench: list
    scratch: Path = None  # the temporary folder's parent; None for the system's own
    path: object = str
    # Whether the measures of memory and of 200,000 files are taken.
    whole: bool = True
    # Whether each measure is printed with the spread of the ratios of which it is the median and the loads they met.
    details: bool = False


def linux():
    return System([HOST], ["yara"], [REALTIME_BENCH])


def windows():
    """Every program runs under Wine in the project's prefix, and the files are made on its drive C:, since the module's
    question of which file system a folder of Z: (Wine's drive for /) is on gets a line of Wine's on every run. Under
    Wine the peak memory is mostly Wine's own, and 200,000 files take over three minutes a run: those are left out.
    yara.exe is the one that cmake/windows/dependencies builds beside the Windows libyara."""
    wine = ROOT / "cmake/windows/wine"
    drive = (Path(os.environ.get("OXEL_WINEPREFIX", ROOT / "build/wine")) / "drive_c").resolve()
    binaries = ROOT / "build/windows/bin"
    prefixes = (ROOT / "build/windows-deps/prefixes.cmake").read_text()
    yara_prefix = re.search(r'^set\(OXEL_WINDOWS_yara "(.*)"\)$', prefixes, re.MULTILINE).group(1)

    def path(unix):
        unix = Path(unix).resolve()
        on_c = unix.is_relative_to(drive)
        return ("C:/" + str(unix.relative_to(drive)) if on_c else "Z:" + str(unix)).replace("/", "\\")

    return System(
        host=[wine, binaries / "hubServiceShell.exe"],
        yara=[wine, Path(yara_prefix) / "bin/yara.exe"],
        realtime_bench=[wine, binaries / "realtime_bench.exe"],
        scratch=drive,
        path=path,
        whole=False,
        details=True,
    )


SYSTEM = linux()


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
    ratios: list = None  # the ratios of which the value is the median
    of: str = "pairs"  # what each of them is of
    loads: list = None  # the load that each round met

    @property
    def met(self):
        return self.at_least <= self.value <= self.at_most

    def __str__(self):
        target = f"at least {self.at_least}" if self.at_least else f"at most {self.at_most}"
        line = f"{self.name:<60}{self.value:6.2f}   {target:<14}{'met' if self.met else 'MISSED'}"
        if not SYSTEM.details:
            return line
        details = []
        if self.ratios:
            details.append(f"{len(self.ratios)} {self.of} {min(self.ratios):.2f} to {max(self.ratios):.2f}")
        if self.loads:
            details.append(f"load {min(self.loads):.1f} to {max(self.loads):.1f}")
        return f"{line}   {', '.join(details)}"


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


def marked(corpus):
    return {SYSTEM.path(path) for path in corpus.marked}


def host(corpus, threads=1):
    state = corpus.folder.parent / "state"
    options = ["--json", "--rules", SYSTEM.path(RULES), "--state", SYSTEM.path(state), f"--threads={threads}"]
    output, timing = run([*SYSTEM.host, "scan", *options, SYSTEM.path(corpus.folder)])
    *events, summary = map(json.loads, output.splitlines())
    found = {event["path"] for event in events}
    if (found, summary["scanned"], summary["errors"]) != (marked(corpus), corpus.files, 0):
        sys.exit(f"the host did not find exactly the marked files:\n{output}")
    return timing


def yara(corpus, threads=1):
    output, timing = run([*SYSTEM.yara, "-r", "-p", str(threads), SYSTEM.path(RULES), SYSTEM.path(corpus.folder)])
    if {line.split(" ", 1)[1] for line in output.splitlines()} != marked(corpus):
        sys.exit(f"yara did not find exactly the marked files:\n{output}")
    return timing


def compare(runs, contenders):
    """Runs the contenders in turn, so that a change in the machine's load meets them all. The rounds come in pairs, the
    second in the opposite order, so that none runs first, or after the same one, more often than another. Returns each
    contender's median, the timings of every round, in the contenders' order, and the load that each round met."""
    rounds, loads = [], []
    for index in range(runs + 1):  # the first round warms up
        order = range(len(contenders)) if index % 2 == 1 else reversed(range(len(contenders)))
        loads.append(os.getloadavg()[0])
        timings = {at: contenders[at][0](*contenders[at][1:]) for at in order}
        rounds.append([timings[at] for at in range(len(contenders))])
    rounds, loads = rounds[1:], loads[1:]
    medians = []
    for (scan, corpus, threads), timings in zip(contenders, zip(*rounds)):
        median = Timing(statistics.median(t.seconds for t in timings), max(t.peak_mib for t in timings))
        print(f"  {scan.__name__}, {corpus.files:,} files, {threads} thread(s): {median.seconds:.3f} s,"
              f" {median.seconds / corpus.files * 1e6:.1f} µs a file, peak {median.peak_mib:.1f} MiB")
        medians.append(median)
    return medians, rounds, loads


def pair_ratios(rounds, first, second):
    """Each pair of rounds' own ratio: the machine's speed drifts less within a pair than across them. A pair's ratio is
    the geometric mean of its two rounds', in which the two orders cancel out."""
    def of(timings):
        return timings[first].seconds / timings[second].seconds
    return [math.sqrt(of(one) * of(other)) for one, other in zip(rounds[0::2], rounds[1::2])]


def ratio(rounds, first, second):
    """The median over the pairs of rounds of each pair's own ratio."""
    return statistics.median(pair_ratios(rounds, first, second))


def small_files(folder, runs):
    print("Files of 4 KiB, 100 to a folder, 20 marked")
    few = make_corpus(folder / "few", files=20_000, size=4 * KIB, folders=200, marked=20)
    contenders = [(host, few, 1), (yara, few, 1)]
    if SYSTEM.whole:
        many = make_corpus(folder / "many", files=200_000, size=4 * KIB, folders=2_000, marked=20)
        contenders.append((host, many, 1))
    medians, rounds, loads = compare(runs, contenders)
    measures = [
        Measure("20,000 small files: time against yara -r -p 1", ratio(rounds, 0, 1), at_most=0.6,
                ratios=pair_ratios(rounds, 0, 1), loads=loads),
    ]
    if not SYSTEM.whole:
        return measures
    ours, _, tenfold = medians
    growths = [growth * few.files / many.files for growth in pair_ratios(rounds, 2, 0)]
    return measures + [
        Measure("20,000 small files: peak memory in MiB", ours.peak_mib, at_most=48, loads=loads),
        Measure("200,000 files against 20,000: time per file", statistics.median(growths), at_most=1.15,
                ratios=growths, loads=loads),
        Measure("200,000 files against 20,000: peak memory", tenfold.peak_mib / ours.peak_mib, at_most=1.15,
                loads=loads),
    ]


def large_files(folder, runs):
    print("Files of 1 MiB, 100 to a folder, 20 marked")
    corpus = make_corpus(folder / "large", files=1_000, size=MIB, folders=10, marked=20)
    time.sleep(3)  # the engine does not trust the pool's copy of a file that has only just changed, and reads it again
    _, rounds, loads = compare(runs, [(host, corpus, 1), (host, corpus, 4), (yara, corpus, 4)])
    return [
        Measure("1,000 large files: speed of 4 threads against 1", ratio(rounds, 0, 1), at_least=2.5,
                ratios=pair_ratios(rounds, 0, 1), loads=loads),
        Measure("1,000 large files: time of 4 threads against yara -r -p 4", ratio(rounds, 1, 2), at_most=1,
                ratios=pair_ratios(rounds, 1, 2), loads=loads),
    ]


def realtime_requests(folder, runs):
    print("Clean real-time requests, the engine answering at once")
    rounds, loads = [], []
    for _ in range(runs):
        loads.append(os.getloadavg()[0])
        rounds.append(json.loads(subprocess.check_output([*SYSTEM.realtime_bench, SYSTEM.path(folder), "400"])))
    reads, alone, together = (
        statistics.median(rates[name] for rates in rounds) for name in ("reads", "requests", "requests_of_8_threads"))
    print(f"  open, read and close of 4 KiB: {1e6 / reads:.2f} µs")
    print(f"  request, 1 thread: {1e6 / alone:.2f} µs, {alone:,.0f} a second")
    print(f"  request, 8 threads: {together:,.0f} a second")
    # Each round's reads and requests ran side by side, so a round's ratio is sound even when the machine's speed is not.
    costs = [rates["reads"] / rates["requests"] for rates in rounds]
    spreads = [rates["requests_of_8_threads"] / rates["requests"] for rates in rounds]
    return [
        Measure("real-time request: cost against one open, read and close", statistics.median(costs), at_most=2,
                ratios=costs, of="rounds", loads=loads),
        Measure("real-time requests a second: 8 threads against 1", statistics.median(spreads), at_least=4,
                ratios=spreads, of="rounds", loads=loads),
    ]


def main():
    global SYSTEM
    parser = argparse.ArgumentParser(prog="bench/run", description="Prints each measure beside its target.")
    parser.add_argument("--runs", type=int, default=6, help="timed runs of each command, an even number (default 6)")
    parser.add_argument("--windows", action="store_true", help="the Windows build and yara.exe, under Wine")
    arguments = parser.parse_args()
    if arguments.windows:
        SYSTEM = windows()
    runs = arguments.runs + arguments.runs % 2  # the rounds come in pairs
    print(f"{len(os.sched_getaffinity(0))} cores, load {os.getloadavg()[0]:.1f}, medians of {runs} runs")
    measures = []
    for scenario in (realtime_requests, large_files, small_files):
        with tempfile.TemporaryDirectory(prefix="hub-bench-", dir=SYSTEM.scratch) as folder:
            measures += scenario(Path(folder), runs)
    print("", *measures, sep="\n")
    return 0 if all(measure.met for measure in measures) else 1


if __name__ == "__main__":
    sys.exit(main())
