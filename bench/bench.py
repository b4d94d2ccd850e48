#!/usr/bin/env python3
"""Measures flatcmds on generated command-file trees and prints one table.

Run by scripts/bench, which builds flatcmds and gives this a work folder that
it removes afterwards. Every listing is checked against the generator's
expected one before anything is timed.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOP = "BENCHTOP"
EDIT_OUT = "$BENCH.OUT.LISTING"
EDIT_OUT_PATH = Path("G/bench/out/listing")
CLOSING = b"Read successful\n"
BLOCK = 64 * 1024
# "No system call per line": at most one call for every 20 lines, the cost of
# opening and reading a small command file.
CALLS_PER_LINE = 1 / 20
# The trees of small files whose host names are upper case or lower case.
CASE_FILE_LINES = 50
# A file in upper case costs a few lookups more than in lower case, never a
# listing of its directory: a lookup that lists would make the ratio grow with
# the tree (about 10 at 8000 files).
CASE_RATIO = 3


class Tree:
    """A generated tree with the environment that lists it."""

    def __init__(self, work, name, lines, with_listings, file_lines=None, upper_case=False):
        self.root = work / name
        self.lines = lines
        self.listing = work / f"{name}.listing" if with_listings else None
        self.chain_listing = work / f"{name}.chain-listing" if with_listings else None
        command = [sys.executable, str(HERE / "gen_tree.py"), str(self.root), "--lines", str(lines)]
        if file_lines:
            command += ["--file-lines", str(file_lines)]
        if upper_case:
            command.append("--upper-case")
        if with_listings:
            command += ["--expected", str(self.listing), "--expected-chain", str(self.chain_listing)]
        subprocess.run(command, check=True, stderr=subprocess.DEVNULL)
        self.env = dict(os.environ, GUARDIAN_ROOT=str(self.root), GUARDIAN_NODE="\\BENCH",
                        GUARDIAN_DEFAULTS="$BENCH.STARTUP", GUARDIAN_OSVERSION="L21")


class Run:
    """One command with where its standard output goes: a path that is made
    anew for each run, "null", or "pipe"."""

    def __init__(self, label, argv, env, out, fresh=None):
        self.label, self.argv, self.env, self.out = label, argv, env, out
        self.fresh = fresh or (out if isinstance(out, Path) else None)

    def once(self, work):
        """Wall seconds and peak KiB (GNU time %M) of one run."""
        if self.fresh is not None and self.fresh.exists():
            self.fresh.unlink()
        memory = work / "time.out"
        argv = ["/usr/bin/time", "-f", "%M", "-o", str(memory)] + self.argv
        with self.stdout() as out:
            start = time.perf_counter()
            subprocess.run(argv, env=self.env, stdout=out, check=True)
            wall = time.perf_counter() - start
        return wall, int(memory.read_text().split()[-1])

    def stdout(self):
        if self.out == "null":
            return open(os.devnull, "wb")
        return open(self.out, "wb")


def measure_pair(work, runs, first, second):
    """Medians of wall time and the largest peak of each, run alternately."""
    samples = {first: [], second: []}
    for i in range(runs):
        for run in (first, second) if i % 2 == 0 else (second, first):
            samples[run].append(run.once(work))
    return [(statistics.median(w for w, _ in samples[r]), max(m for _, m in samples[r]))
            for r in (first, second)]


# --- Checks ------------------------------------------------------------------

def listed_part(output):
    """The listed lines of a successful run: without the two banner lines and
    the closing line."""
    if not output.endswith(CLOSING):
        raise SystemExit("flatcmds did not end with Read successful:\n" + output[-500:].decode())
    return output.split(b"\n", 2)[2][:-len(CLOSING)]


def check_stdout_listings(flatcmds, tree, expected_tree):
    """The listings on standard output, against those of `expected_tree`."""
    for args, expected in (([TOP], expected_tree.listing), ([TOP, "FILECHAIN"], expected_tree.chain_listing)):
        got = subprocess.run([flatcmds] + args, env=tree.env, stdout=subprocess.PIPE, check=True).stdout
        if listed_part(got) != expected.read_bytes():
            raise SystemExit(f"flatcmds {' '.join(args)} does not list the expected lines of {tree.root.name}")


def check_listings(flatcmds, tree):
    check_stdout_listings(flatcmds, tree, tree)
    subprocess.run([flatcmds, f"/OUT {EDIT_OUT}/", TOP], env=tree.env, check=True)
    edit = tree.root / EDIT_OUT_PATH
    if listed_part(edit.read_bytes()) != tree.listing.read_bytes():
        raise SystemExit("the EDIT OUT file does not hold the expected lines")
    edit.unlink()


def check_baseline(tree, work):
    out = work / "baseline.out"
    with open(out, "wb") as file:
        subprocess.run(baseline_argv(), env=tree.env, stdout=file, check=True)
    if out.read_bytes() != tree.listing.read_bytes():
        raise SystemExit("the Python baseline does not list the expected lines")
    out.unlink()


def baseline_argv():
    return [sys.executable, str(HERE / "flatten_baseline.py"), TOP]


# --- Instructions per line -----------------------------------------------------

def instructions(flatcmds, tree, work, args):
    """Instructions of a whole run, start-up included."""
    out = work / "callgrind.out"
    subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no", f"--callgrind-out-file={out}",
                    flatcmds] + args, env=tree.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    match = re.search(r"^(?:summary|totals): (\d+)", out.read_text(), re.M)
    out.unlink()
    return int(match.group(1))


# --- System calls ---------------------------------------------------------------

def traced(flatcmds, tree, work, out_kind, strace_args):
    """Runs flatcmds under strace with OUT to a new file ("file"), a pipe
    ("pipe") or a new EDIT file ("edit"); the trace file."""
    trace = work / "strace.out"
    args = [f"/OUT {EDIT_OUT}/", TOP] if out_kind == "edit" else [TOP]
    argv = ["strace", "-o", str(trace)] + strace_args + [flatcmds] + args
    edit = tree.root / EDIT_OUT_PATH
    if edit.exists():
        edit.unlink()
    if out_kind == "pipe":
        child = subprocess.Popen(argv, env=tree.env, stdout=subprocess.PIPE)
        while child.stdout.read(BLOCK):
            pass
        if child.wait() != 0:
            raise SystemExit("flatcmds failed under strace")
    else:
        with open(work / "strace.listing", "wb") as out:
            subprocess.run(argv, env=tree.env, stdout=out, check=True)
    return trace


def call_counts(flatcmds, tree, work, out_kind):
    """strace -c: calls by system call name."""
    text = traced(flatcmds, tree, work, out_kind, ["-c"]).read_text()
    counts = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[-1] != "total" and fields[3].isdigit():
            counts[fields[-1]] = int(fields[3])
    return counts


CALL = re.compile(r"^(\w+)\((\d+|AT_FDCWD)?(?:, \"([^\"]*)\")?.*?(?:, (\d+))?\) += (-?\d+)")


def block_sizes(flatcmds, tree, work, out_kind):
    """The smallest read asked of a command file and the smallest write to
    OUT, in bytes, leaving out the last of each file, which takes what is
    left."""
    trace = traced(flatcmds, tree, work, out_kind, ["-s", "0", "-e", "trace=openat,read,write,close"])
    out_path = str(tree.root / EDIT_OUT_PATH)
    paths, reads, ended, writes = {1: "OUT"}, {}, [], []
    for line in trace.read_text().splitlines():
        match = CALL.match(line)
        if not match:
            continue
        name, fd, path, count, result = match.groups()
        if name == "openat" and int(result) >= 0:
            paths[int(result)] = "OUT" if path == out_path else path
        elif name == "read" and paths.get(int(fd), "").startswith(str(tree.root)):
            reads.setdefault(int(fd), []).append(int(count))
        elif name == "write" and paths.get(int(fd)) == "OUT":
            writes.append(int(result))
        elif name == "close" and int(fd) in reads:
            ended += reads.pop(int(fd))[:-1]
    return min(ended, default=BLOCK), min(writes[:-1], default=BLOCK)


def syscall_rows(flatcmds, tree, work):
    rows = []
    for kind, label in (("file", "OUT stdout > new file"), ("pipe", "OUT stdout to a pipe"),
                        ("edit", "OUT new EDIT file")):
        counts = call_counts(flatcmds, tree, work, kind)
        total = sum(counts.values())
        stats = sum(n for name, n in counts.items() if "stat" in name)
        smallest_read, smallest_write = block_sizes(flatcmds, tree, work, kind)
        top = ", ".join(f"{name} {n}" for name, n in sorted(counts.items(), key=lambda c: -c[1])[:5])
        holds = (total <= tree.lines * CALLS_PER_LINE and stats <= tree.lines * CALLS_PER_LINE
                 and smallest_read >= BLOCK and smallest_write >= BLOCK)
        rows.append([f"system calls, {label}",
                     f"{total} calls ({1000 * total / tree.lines:.1f} per 1000 lines), "
                     f"{stats} stat; smallest read {smallest_read // 1024} KiB, "
                     f"write {smallest_write // 1024} KiB",
                     top, "", f"<= {1000 * CALLS_PER_LINE:g} per 1000 lines; blocks >= 64 KiB",
                     verdict(holds)])
    return rows


# --- The table -------------------------------------------------------------------

def verdict(holds):
    return "yes" if holds else "NO"


def timing_rows(flatcmds, tree, work, runs):
    env, new_file = tree.env, work / "new.out"
    edit = tree.root / EDIT_OUT_PATH
    cat = lambda listing, out: Run(f"cat {listing.name}", ["cat", str(listing)], env, out)
    plain, chain = [TOP], [TOP, "FILECHAIN"]
    to_edit = lambda args: [f"/OUT {EDIT_OUT}/"] + args
    cases = [
        ("OUT stdout > new file", plain, new_file, None, cat(tree.listing, new_file), 3),
        ("OUT stdout > new file, FILECHAIN", chain, new_file, None, cat(tree.chain_listing, new_file), 3),
        ("OUT new EDIT file", to_edit(plain), "null", edit, cat(tree.listing, new_file), 3),
        ("OUT new EDIT file, FILECHAIN", to_edit(chain), "null", edit, cat(tree.chain_listing, new_file), 3),
        ("OUT stdout > /dev/null", plain, "null", None, cat(tree.listing, "null"), None),
        ("OUT stdout > /dev/null, FILECHAIN", chain, "null", None, cat(tree.chain_listing, "null"), None),
        ("OUT stdout > new file, vs the baseline", plain, new_file, None,
         Run("Python baseline", baseline_argv(), env, work / "baseline.out"), 1 / 20),
    ]
    rows = []
    for label, args, out, fresh, reference, target in cases:
        ours = Run("flatcmds", [flatcmds] + args, env, out, fresh)
        (wall, peak), (ref_wall, ref_peak) = measure_pair(work, runs, ours, reference)
        ratio = wall / ref_wall
        faster = f", flatcmds {1 / ratio:.0f}x faster" if ratio < 1 else ""
        rows.append([f"wall, {label}", f"{wall * 1000:.0f} ms, {peak / 1024:.1f} MiB",
                     f"{reference.label}: {ref_wall * 1000:.0f} ms, {ref_peak / 1024:.1f} MiB{faster}",
                     f"{ratio:.2f}", f"<= {target:g}" if target else "",
                     verdict(ratio <= target) if target else ""])
    return rows


def case_row(flatcmds, upper, lower, work, runs, files):
    """The tree whose host names are upper case against the same tree in lower
    case."""
    ours = Run("flatcmds", [flatcmds, TOP], upper.env, "null")
    reference = Run("flatcmds, lower case", [flatcmds, TOP], lower.env, "null")
    (wall, peak), (ref_wall, _) = measure_pair(work, runs, ours, reference)
    ratio = wall / ref_wall
    return [[f"wall, upper-case host names, {files} files, OUT /dev/null", f"{wall * 1000:.0f} ms, {peak / 1024:.1f} MiB",
             f"the same tree in lower case: {ref_wall * 1000:.0f} ms", f"{ratio:.2f}", f"<= {CASE_RATIO}",
             verdict(ratio <= CASE_RATIO)]]


def instruction_rows(flatcmds, tree, tiny, work):
    """The whole run's instructions over its lines (the target), and the cost
    of one more line: the difference to a tiny tree, which is mostly the
    start-up."""
    rows = []
    for args, label, target in (([TOP], "", 300), ([TOP, "FILECHAIN"], ", FILECHAIN", None)):
        total = instructions(flatcmds, tree, work, args)
        fixed = instructions(flatcmds, tiny, work, args)
        per_line = total / tree.lines
        marginal = (total - fixed) / (tree.lines - tiny.lines)
        rows.append([f"instructions per listed line, OUT /dev/null{label}",
                     f"{per_line:.0f} ({marginal:.0f} a line beyond the start-up)",
                     f"callgrind, {tree.lines} lines; {tiny.lines} lines take {fixed / 1e6:.1f} M",
                     "", f"<= {target}" if target else "", verdict(per_line <= target) if target else ""])
    return rows


def memory_row(flatcmds, small, large, work):
    peaks = [Run("flatcmds", [flatcmds, TOP], tree.env, "null").once(work)[1] / 1024
             for tree in (small, large)]
    holds = abs(peaks[1] - peaks[0]) <= 1 and max(peaks) < 8
    return [[f"peak memory, {small.lines} vs {large.lines} lines",
             f"{peaks[0]:.1f} MiB vs {peaks[1]:.1f} MiB", "GNU time %M, OUT /dev/null",
             f"{peaks[1] - peaks[0]:+.1f} MiB", "within 1 MiB, < 8 MiB", verdict(holds)]]


def print_table(rows):
    head = ["measure", "flatcmds", "reference", "ratio", "target", "holds"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), "unknown CPU")
    return f"{os.cpu_count()} cores ({len(os.sched_getaffinity(0))} usable), {model}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--flatcmds", required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--lines", type=int, default=2_000_000, help="the main tree's listed lines")
    parser.add_argument("--small-lines", type=int, default=500_000,
                        help="the tree for callgrind and strace")
    parser.add_argument("--tiny-lines", type=int, default=1000,
                        help="the tree whose instructions are taken for the start-up's")
    parser.add_argument("--memory-lines", type=int, nargs=2, default=[10_000, 10_000_000])
    parser.add_argument("--case-files", type=int, default=8000,
                        help="the files of the trees in upper and in lower case")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    flatcmds, work = str(Path(args.flatcmds).resolve()), args.work

    say = lambda text: print(text, file=sys.stderr, flush=True)
    say(f"generating trees of {args.lines}, {args.small_lines}, {args.tiny_lines} and "
        f"{args.memory_lines} lines")
    main_tree = Tree(work, "main", args.lines, True)
    small = Tree(work, "small", args.small_lines, False)
    tiny = Tree(work, "tiny", args.tiny_lines, False)
    memory = [Tree(work, f"memory{i}", n, False) for i, n in enumerate(args.memory_lines)]
    say(f"generating trees of {args.case_files} files, host names in lower and in upper case")
    case_lines = args.case_files * CASE_FILE_LINES
    lower = Tree(work, "lower-case", case_lines, True, CASE_FILE_LINES)
    upper = Tree(work, "upper-case", case_lines, False, CASE_FILE_LINES, upper_case=True)
    say("checking the listings")
    check_listings(flatcmds, main_tree)
    check_stdout_listings(flatcmds, upper, lower)
    check_baseline(main_tree, work)
    say(f"timing, {args.runs} runs of each")
    rows = timing_rows(flatcmds, main_tree, work, args.runs)
    rows += case_row(flatcmds, upper, lower, work, args.runs, args.case_files)
    say("callgrind")
    rows += instruction_rows(flatcmds, small, tiny, work)
    say("peak memory")
    rows += memory_row(flatcmds, memory[0], memory[1], work)
    say("strace")
    rows += syscall_rows(flatcmds, small, work)

    print(f"flatcmds bench: {machine()}; main tree {args.lines} listed lines "
          f"({main_tree.listing.stat().st_size / 2**20:.0f} MiB, with FILECHAIN "
          f"{main_tree.chain_listing.stat().st_size / 2**20:.0f} MiB), ten levels deep; "
          f"wall time the median of {args.runs} runs, each pair run alternately")
    print()
    print_table(rows)


if __name__ == "__main__":
    main()
