#!/usr/bin/env python3
"""Measures flatcmds on generated command-file trees and prints one table.

Run by scripts/bench, which builds flatcmds and gives this a work folder that
it removes afterwards. Every listing is checked against the generator's
expected one before anything is timed: each OUT kind's, plain and with
FILECHAIN, under strace, which also gives the system calls and the blocks.
"""

import argparse
import contextlib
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
KIB = 1024
# Pipes get blocks of whole lines of at most PIPE_BUF bytes; files and
# devices blocks of about 1 MiB, of which every one but the last is at least
# half full.
PIPE_BUF = 4096
LARGE_BLOCK = 512 * KIB
# Command files are read in blocks of 128 KiB less a line carried over; every
# read but the last of a file asks at least this much.
SMALLEST_READ = 64 * KIB
# "No system call per line": besides the writes, at most one call for every
# 20 lines, the cost of opening and reading a small command file.
CALLS_PER_LINE = 1 / 20
STAT_CALLS = {"stat", "lstat", "fstat", "newfstatat", "statx"}
STATS_PER_FILE = 2
# The trees of small files whose host names are upper case or lower case.
CASE_FILE_LINES = 50
# A file in upper case costs a few lookups more than in lower case, never a
# listing of its directory: a lookup that lists would make the ratio grow with
# the tree (about 10 at 8000 files).
CASE_RATIO = 3

# Where the listing goes, as the table names it. The pipe's reader is cat
# into /dev/null, for flatcmds and for the cat that it is compared with.
OUTS = {"file": "stdout > new file", "edit": "OUT new EDIT file",
        "null": "stdout > /dev/null", "pipe": "stdout piped to cat > /dev/null"}
# The parameter texts after the OBEY file name, as the table names them.
LISTINGS = {"": [], ", FILECHAIN": ["FILECHAIN"]}
# Wall time against cat of as many bytes into a new file.
WALL_TARGETS = {("file", ""): 3.0, ("file", ", FILECHAIN"): 3.5,
                ("edit", ""): 3.0, ("edit", ", FILECHAIN"): 3.5}
# Instructions per listed line of the whole run.
INSTRUCTION_TARGETS = {"": 200, ", FILECHAIN": 700}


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
        self.edit = self.root / EDIT_OUT_PATH

    def expected(self, listing):
        """The generator's listing for the parameter text named `listing`."""
        return self.chain_listing if listing else self.listing


@contextlib.contextmanager
def opened(out):
    """The standard output of a run: a file made anew, "null", or "pipe", a
    pipe into cat > /dev/null that has read everything when this ends."""
    if out != "pipe":
        with open(os.devnull if out == "null" else out, "wb") as file:
            yield file
        return
    reader = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    try:
        yield reader.stdin
    finally:
        reader.stdin.close()
        if reader.wait() != 0:
            raise SystemExit("the pipe's reader failed")


class Run:
    """One command with where its standard output goes (see `opened`), and
    the file that each run makes anew."""

    def __init__(self, label, argv, env, out, fresh=None):
        self.label, self.argv, self.env, self.out = label, argv, env, out
        self.fresh = fresh or (out if isinstance(out, Path) else None)

    def once(self, work):
        """Wall seconds, the pipe's reader included, and peak KiB (GNU time
        %M) of one run."""
        if self.fresh is not None and self.fresh.exists():
            self.fresh.unlink()
        memory = work / "time.out"
        argv = ["/usr/bin/time", "-f", "%M", "-o", str(memory)] + self.argv
        start = time.perf_counter()
        with opened(self.out) as out:
            subprocess.run(argv, env=self.env, stdout=out, check=True)
        wall = time.perf_counter() - start
        return wall, int(memory.read_text().split()[-1])


def flatcmds_run(flatcmds, tree, work, kind, listing):
    """flatcmds listing the tree's top file into the OUT kind."""
    args = [TOP] + LISTINGS[listing]
    if kind == "edit":
        return Run("flatcmds", [flatcmds, f"/OUT {EDIT_OUT}/"] + args, tree.env, "null", tree.edit)
    return Run("flatcmds", [flatcmds] + args, tree.env, work / "new.out" if kind == "file" else kind)


def cat_run(tree, work, kind, listing):
    """cat of the expected listing the same way; into a new file for the EDIT
    file."""
    expected = tree.expected(listing)
    label = f"cat {expected.name}" + (" piped to cat" if kind == "pipe" else "")
    return Run(label, ["cat", str(expected)], tree.env, kind if kind in ("null", "pipe") else work / "new.out")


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


def check_listing(output, expected, what):
    if listed_part(output) != expected.read_bytes():
        raise SystemExit(f"{what} does not hold the expected lines of {expected.name}")


def check_upper_case(flatcmds, upper, lower):
    """The tree in upper case lists what the same tree in lower case should."""
    for listing, words in LISTINGS.items():
        got = subprocess.run([flatcmds, TOP] + words, env=upper.env, stdout=subprocess.PIPE, check=True).stdout
        check_listing(got, lower.expected(listing), f"flatcmds {TOP}{listing} of the upper-case tree")


def check_baseline(tree, work):
    out = work / "baseline.out"
    with open(out, "wb") as file:
        subprocess.run(baseline_argv(), env=tree.env, stdout=file, check=True)
    if out.read_bytes() != tree.listing.read_bytes():
        raise SystemExit("the Python baseline does not list the expected lines")
    out.unlink()


def baseline_argv():
    return [sys.executable, str(HERE / "flatten_baseline.py"), TOP]


# --- System calls ----------------------------------------------------------------

CALL = re.compile(r"^(\w+)\((.*)\) += (-?\d+)")


class Trace:
    """One run under strace -C: every call, then strace's count of them.

    Keeps the count by name, the command files opened, the stat-family calls
    made for them (on their paths or their descriptors), what each read of a
    command file asked but the last of each file, and the bytes of each write
    to OUT in order."""

    def __init__(self, text, tree, kind):
        self.counts, self.opened, self.reads, self.writes = {}, 0, [], []
        self.file_stats = 0
        lines = text.splitlines()
        summary = next(i for i, line in enumerate(lines) if line.startswith("% time"))
        self.count_calls(lines[summary:])
        self.follow_files(lines[:summary], str(tree.root / "G") + "/", str(tree.edit), kind)

    def count_calls(self, summary):
        for line in summary:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                self.counts[fields[-1]] = int(fields[3])

    def follow_files(self, lines, tree_path, edit_path, kind):
        out_fds = set() if kind == "edit" else {1}
        reads = {}
        opened_paths, stats_by_path = set(), {}
        for line in lines:
            match = CALL.match(line)
            if not match:
                continue
            name, args, result = match.group(1), match.group(2).split(", "), int(match.group(3))
            if name in STAT_CALLS:
                self.count_stat(args, reads, stats_by_path)
            elif name == "openat" and result >= 0:
                path = args[1].strip('"')
                if path == edit_path:
                    out_fds.add(result)
                elif path.startswith(tree_path) and "O_DIRECTORY" not in args[2]:
                    self.opened += 1
                    reads[result] = []
                    opened_paths.add(path)
            elif name == "read" and int(args[0]) in reads:
                reads[int(args[0])].append(int(args[2]))
            elif name == "write" and int(args[0]) in out_fds and result > 0:
                self.writes.append(result)
            elif name == "close":
                out_fds.discard(int(args[0]))
                self.reads += reads.pop(int(args[0]), [])[:-1]
        self.file_stats += sum(stats_by_path.get(path, 0) for path in opened_paths)

    def count_stat(self, args, reads, stats_by_path):
        """A stat-family call on a path is kept by path, to be counted once it
        is known to be a command file's; one on a command file's descriptor
        counts at once."""
        first = args[0]
        path = args[1] if first == "AT_FDCWD" else first
        if path.startswith('"'):
            stats_by_path[path.strip('"')] = stats_by_path.get(path.strip('"'), 0) + 1
        elif first.isdigit() and int(first) in reads:
            self.file_stats += 1

    def total(self):
        return sum(self.counts.values())

    def stats(self):
        return sum(n for name, n in self.counts.items() if name in STAT_CALLS)


def traced(flatcmds, tree, work, kind, listing):
    """flatcmds under strace with OUT of the kind: the bytes it wrote to OUT
    (None for /dev/null) and its Trace."""
    trace = work / "strace.out"
    run = flatcmds_run(flatcmds, tree, work, kind, listing)
    argv = ["strace", "-C", "-s", "0", "-o", str(trace)] + run.argv
    if tree.edit.exists():
        tree.edit.unlink()
    if kind == "pipe":
        output = subprocess.run(argv, env=tree.env, stdout=subprocess.PIPE, check=True).stdout
    else:
        with opened(run.out) as out:
            subprocess.run(argv, env=tree.env, stdout=out, check=True)
        output = {"file": run.out, "edit": tree.edit}.get(kind)
        output = output.read_bytes() if output else None
    result = Trace(trace.read_text(), tree, kind)
    trace.unlink()
    return output, result


def whole_lines(writes, output):
    """Whether the writes are the output's bytes, each ending with a line."""
    end = 0
    for count in writes:
        end += count
        if end > len(output) or output[end - 1] != ord("\n"):
            return False
    return end == len(output)


def blocks_hold(kind, writes):
    if kind == "pipe":
        return max(writes) <= PIPE_BUF
    return min(writes[:-1], default=LARGE_BLOCK) >= LARGE_BLOCK


def traced_listings(flatcmds, tree, work):
    """Every OUT kind's listing, plain and with FILECHAIN, checked against
    the generator's; /dev/null's through the bytes of its writes, against the
    new file's output. Traces by (kind, listing) with whether the writes were
    whole lines of the output."""
    traces = {}
    for listing in LISTINGS:
        whole_output = None
        for kind in OUTS:
            output, trace = traced(flatcmds, tree, work, kind, listing)
            what = f"flatcmds {TOP}{listing}, {OUTS[kind]},"
            if output is not None:
                check_listing(output, tree.expected(listing), what)
                whole_output = whole_output or output
            elif sum(trace.writes) != len(whole_output):
                raise SystemExit(f"{what} wrote {sum(trace.writes)} bytes, not {len(whole_output)}")
            traces[kind, listing] = trace, whole_lines(trace.writes, output or whole_output)
    return traces


def syscall_rows(traces, tree):
    rows = []
    per_1000 = lambda n: f"{1000 * n / tree.lines:.1f}"
    for (kind, listing), (trace, whole) in traces.items():
        total, writes = trace.total(), len(trace.writes)
        others = total - trace.counts.get("write", 0)
        # The last write and the last read of each file take what is left.
        unit, scale = ("B", 1) if kind == "pipe" else ("KiB", KIB)
        sizes = (f"{min(trace.writes[:-1] or trace.writes) // scale}..{max(trace.writes) // scale} "
                 f"{unit} but the last")
        smallest_read = min(trace.reads, default=None)
        reads = f">= {smallest_read // KIB} KiB" if smallest_read else "one a file"
        top = ", ".join(f"{name} {n}" for name, n in sorted(trace.counts.items(), key=lambda c: -c[1])[:5])
        blocks = f"writes <= {PIPE_BUF} B" if kind == "pipe" else f"writes >= {LARGE_BLOCK // KIB} KiB"
        holds = (others <= tree.lines * CALLS_PER_LINE and whole and blocks_hold(kind, trace.writes)
                 and (smallest_read is None or smallest_read >= SMALLEST_READ))
        rows.append([f"system calls, {OUTS[kind]}{listing}",
                     f"{total}, {per_1000(total)} per 1000 lines, {per_1000(others)} besides writes; "
                     f"{writes} writes of {sizes}, {'whole lines' if whole else 'NOT whole lines'}; "
                     f"reads {reads}",
                     f"strace -C: {top}", "",
                     f"<= {1000 * CALLS_PER_LINE:g} per 1000 lines besides writes; {blocks}, whole lines; "
                     f"reads >= {SMALLEST_READ // KIB} KiB",
                     verdict(holds)])
    return rows


def stat_row(traces):
    """Stat-family calls for each command file opened, by OUT kind (the
    largest of plain and FILECHAIN)."""
    per_kind = {}
    for (kind, _), (trace, _) in traces.items():
        per_kind[kind] = max(per_kind.get(kind, 0), trace.file_stats / trace.opened)
    worst = max(per_kind.values())
    trace = traces["file", ""][0]
    return [["stat-family calls per command file opened",
             ", ".join(f"{OUTS[kind]} {n:.2f}" for kind, n in per_kind.items()),
             f"{', '.join(sorted(STAT_CALLS))} on a command file's path or descriptor; stdout > new file: "
             f"{trace.file_stats} for {trace.opened} files, {trace.stats()} in all", "",
             f"<= {STATS_PER_FILE}", verdict(worst <= STATS_PER_FILE)]]


# --- Instructions per line -----------------------------------------------------

def instructions(flatcmds, tree, work, args):
    """Instructions of a whole run, start-up included, OUT /dev/null."""
    out = work / "callgrind.out"
    subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no", f"--callgrind-out-file={out}",
                    flatcmds] + args, env=tree.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    match = re.search(r"^(?:summary|totals): (\d+)", out.read_text(), re.M)
    out.unlink()
    return int(match.group(1))


def instruction_rows(flatcmds, tree, tiny, work):
    """The whole run's instructions over its lines (the target), and the cost
    of one more line: the difference to a tiny tree, which is mostly the
    start-up. Also the figures per line, by listing."""
    rows, per_line = [], {}
    for listing, words in LISTINGS.items():
        total = instructions(flatcmds, tree, work, [TOP] + words)
        fixed = instructions(flatcmds, tiny, work, [TOP] + words)
        per_line[listing] = total / tree.lines
        marginal = (total - fixed) / (tree.lines - tiny.lines)
        target = INSTRUCTION_TARGETS[listing]
        rows.append([f"instructions per listed line, OUT /dev/null{listing}",
                     f"{per_line[listing]:.0f} ({marginal:.0f} a line beyond the start-up)",
                     f"callgrind, the whole run of {tree.lines} lines; {tiny.lines} lines take "
                     f"{fixed / 1e6:.1f} M", "", f"<= {target}", verdict(per_line[listing] <= target)])
    return rows, per_line


def lto_row(without_lto, tree, work, with_lto):
    """The same figures from a build without link-time optimisation, for the
    record."""
    without = {listing: instructions(without_lto, tree, work, [TOP] + words) / tree.lines
               for listing, words in LISTINGS.items()}
    name = lambda listing: listing.lstrip(", ") or "plain"
    return [["instructions per listed line, link-time optimisation off",
             ", ".join(f"{name(l)} {n:.0f}" for l, n in without.items()),
             "on: " + ", ".join(f"{name(l)} {n:.0f}" for l, n in with_lto.items()),
             " / ".join(f"{without[l] / with_lto[l]:.2f}" for l in LISTINGS), "", ""]]


# --- Wall time and memory ----------------------------------------------------------

def verdict(holds):
    return "yes" if holds else "NO"


def timing_rows(flatcmds, tree, work, runs):
    """Each OUT kind against cat of the same bytes the same way, plain and
    with FILECHAIN, then against the baseline. The medians by (kind,
    listing) too."""
    rows, walls = [], {}
    cases = [(kind, listing) for kind in OUTS for listing in LISTINGS]
    for kind, listing in cases:
        ours = flatcmds_run(flatcmds, tree, work, kind, listing)
        reference = cat_run(tree, work, kind, listing)
        walls[kind, listing] = measure_pair(work, runs, ours, reference)
        rows.append(wall_row(f"{OUTS[kind]}{listing}", walls[kind, listing], reference,
                             WALL_TARGETS.get((kind, listing))))
    ours = flatcmds_run(flatcmds, tree, work, "file", "")
    baseline = Run("Python baseline", baseline_argv(), tree.env, work / "baseline.out")
    rows.append(wall_row("stdout > new file, vs the baseline", measure_pair(work, runs, ours, baseline),
                         baseline, 1 / 20))
    return rows, walls


def wall_row(label, measured, reference, target):
    (wall, peak), (ref_wall, ref_peak) = measured
    ratio = wall / ref_wall
    faster = f", flatcmds {1 / ratio:.0f}x faster" if ratio < 1 else ""
    return [f"wall, {label}", f"{wall * 1000:.0f} ms, {peak / 1024:.1f} MiB",
            f"{reference.label}: {ref_wall * 1000:.0f} ms, {ref_peak / 1024:.1f} MiB{faster}",
            f"{ratio:.2f}", f"<= {target:g}" if target else "", verdict(ratio <= target) if target else ""]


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


def memory_row(flatcmds, small, large, work):
    peaks = [Run("flatcmds", [flatcmds, TOP], tree.env, "null").once(work)[1] / 1024
             for tree in (small, large)]
    holds = abs(peaks[1] - peaks[0]) <= 1 and max(peaks) < 8
    return [[f"peak memory, {small.lines} vs {large.lines} lines",
             f"{peaks[0]:.1f} MiB vs {peaks[1]:.1f} MiB", "GNU time %M, OUT /dev/null",
             f"{peaks[1] - peaks[0]:+.1f} MiB", "within 1 MiB, < 8 MiB", verdict(holds)]]


# --- The table -------------------------------------------------------------------

def print_table(rows):
    head = ["measure", "flatcmds", "reference", "ratio", "target", "holds"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def pipe_note(walls, traces):
    """What the pipe costs: against cat into the same pipe, and against the
    same listing into /dev/null with its large blocks."""
    parts = []
    for listing in LISTINGS:
        (pipe, _), (cat, _) = walls["pipe", listing]
        (null, _), _ = walls["null", listing]
        pipe_writes, null_writes = (len(traces[kind, listing][0].writes) for kind in ("pipe", "null"))
        parts.append(f"{TOP}{listing} takes {pipe * 1000:.0f} ms, {pipe / cat:.2f} times cat into the "
                     f"same pipe ({(pipe - cat) * 1000:.0f} ms more) and {(pipe - null) * 1000:.0f} ms "
                     f"more than into /dev/null, in {pipe_writes} writes of at most {PIPE_BUF} bytes "
                     f"against {null_writes}")
    return "Into a pipe to cat > /dev/null: " + "; ".join(parts) + "."


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), "unknown CPU")
    return f"{os.cpu_count()} cores ({len(os.sched_getaffinity(0))} usable), {model}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--flatcmds", required=True)
    parser.add_argument("--flatcmds-without-lto",
                        help="the same build without link-time optimisation, for its instructions")
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--lines", type=int, default=2_000_000,
                        help="the main tree's listed lines: timed, traced and under callgrind")
    parser.add_argument("--tiny-lines", type=int, default=1000,
                        help="the tree whose instructions are taken for the start-up's")
    # Peak memory is the fixed blocks of the file table that a run has filled:
    # the smaller tree is large enough to fill its write block and read
    # blocks, so that what the two runs show apart is growth, if any.
    parser.add_argument("--memory-lines", type=int, nargs=2, default=[1_000_000, 10_000_000],
                        help="the two trees whose peak memory must be the same within 1 MiB")
    parser.add_argument("--case-files", type=int, default=8000,
                        help="the files of the trees in upper and in lower case")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    flatcmds, work = str(Path(args.flatcmds).resolve()), args.work

    say = lambda text: print(text, file=sys.stderr, flush=True)
    say(f"generating trees of {args.lines}, {args.tiny_lines} and {args.memory_lines} lines")
    main_tree = Tree(work, "main", args.lines, True)
    tiny = Tree(work, "tiny", args.tiny_lines, False)
    memory = [Tree(work, f"memory{i}", n, False) for i, n in enumerate(args.memory_lines)]
    say(f"generating trees of {args.case_files} files, host names in lower and in upper case")
    case_lines = args.case_files * CASE_FILE_LINES
    lower = Tree(work, "lower-case", case_lines, True, CASE_FILE_LINES)
    upper = Tree(work, "upper-case", case_lines, False, CASE_FILE_LINES, upper_case=True)
    say("checking the listings, under strace")
    traces = traced_listings(flatcmds, main_tree, work)
    check_upper_case(flatcmds, upper, lower)
    check_baseline(main_tree, work)
    say(f"timing, {args.runs} runs of each")
    rows, walls = timing_rows(flatcmds, main_tree, work, args.runs)
    rows += case_row(flatcmds, upper, lower, work, args.runs, args.case_files)
    say("callgrind")
    instruction_table, per_line = instruction_rows(flatcmds, main_tree, tiny, work)
    rows += instruction_table
    if args.flatcmds_without_lto:
        rows += lto_row(str(Path(args.flatcmds_without_lto).resolve()), main_tree, work, per_line)
    say("peak memory")
    rows += memory_row(flatcmds, memory[0], memory[1], work)
    rows += syscall_rows(traces, main_tree)
    rows += stat_row(traces)

    print(f"flatcmds bench: {machine()}; main tree {args.lines} listed lines "
          f"({main_tree.listing.stat().st_size / 2**20:.0f} MiB, with FILECHAIN "
          f"{main_tree.chain_listing.stat().st_size / 2**20:.0f} MiB), ten levels deep; "
          f"wall time the median of {args.runs} runs, each pair run alternately")
    print()
    print_table(rows)
    print()
    print(pipe_note(walls, traces))


if __name__ == "__main__":
    main()
