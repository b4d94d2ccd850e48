"""The system calls of every listing: their counts, the blocks written and
read, and the stat-family calls for each command file."""

from checks import check_listing
from run import LISTINGS, OUTS
from strace_counts import STAT_CALLS, traced
from table import verdict
from trees import TOP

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
STATS_PER_FILE = 2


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
