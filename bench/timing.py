"""Wall time and peak memory of flatcmds against what it is compared with."""

from run import LISTINGS, OUTS, Run, baseline_argv, cat_run, flatcmds_run, floor_run, measure
from system_calls import PIPE_BUF
from table import verdict
from trees import TOP

# Wall time against the floor program's into the same OUT kind.
WALL_TARGETS = {("file", ""): 3.1, ("file", ", FILECHAIN"): 2.3,
                ("edit", ""): 3.1, ("edit", ", FILECHAIN"): 2.3}
# Into a pipe, 0.9 of the ratio measured before a pipe got blocks of 48 KiB,
# when each write of at most PIPE_BUF bytes went out between the lines' work:
# 1.96 and 1.45 on 15 cores, 2.56 and 2.91 on one.
PIPE_TARGETS = {False: {"": 1.76, ", FILECHAIN": 1.31}, True: {"": 2.3, ", FILECHAIN": 2.62}}
# A file in upper case costs a few lookups more than in lower case, never a
# listing of its directory: a lookup that lists would make the ratio grow with
# the tree (about 10 at 8000 files).
CASE_RATIO = 3


def timing_rows(flatcmds, floor, tree, work, runs, one_core):
    """Each OUT kind against the floor and against cat of the same bytes the
    same way, plain and with FILECHAIN, then against the baseline. The
    medians by (kind, listing) too: flatcmds', the floor's and cat's."""
    rows, walls = [], {}
    cases = [(kind, listing) for kind in OUTS for listing in LISTINGS]
    targets = WALL_TARGETS | {("pipe", listing): t for listing, t in PIPE_TARGETS[one_core].items()}
    for kind, listing in cases:
        ours = flatcmds_run(flatcmds, tree, work, kind, listing)
        reference = cat_run(tree, work, kind, listing)
        walls[kind, listing] = measure(work, runs, ours, floor_run(floor, tree, work, kind, listing), reference)
        rows.append(floor_row(f"{OUTS[kind]}{listing}", walls[kind, listing], reference,
                              targets.get((kind, listing))))
    ours = flatcmds_run(flatcmds, tree, work, "file", "")
    baseline = Run("Python baseline", baseline_argv(), tree.env, work / "baseline.out")
    rows.append(wall_row("stdout > new file, vs the baseline", measure(work, runs, ours, baseline),
                         baseline, 1 / 20))
    return rows, walls


def floor_row(label, measured, cat, target):
    """flatcmds against the floor, with its target, and against cat."""
    (wall, peak), (floor, _), (cat_wall, _) = measured
    ratio = wall / floor
    return [f"wall, {label}", f"{wall * 1000:.0f} ms, {peak / 1024:.1f} MiB", f"floor: {floor * 1000:.0f} ms",
            f"{ratio:.2f}", f"<= {target:g}" if target else "", verdict(ratio <= target) if target else "",
            f"{cat.label}: {cat_wall * 1000:.0f} ms, {wall / cat_wall:.2f}"]


def wall_row(label, measured, reference, target):
    (wall, peak), (ref_wall, ref_peak) = measured
    ratio = wall / ref_wall
    faster = f", flatcmds {1 / ratio:.0f}x faster" if ratio < 1 else ""
    return [f"wall, {label}", f"{wall * 1000:.0f} ms, {peak / 1024:.1f} MiB",
            f"{reference.label}: {ref_wall * 1000:.0f} ms, {ref_peak / 1024:.1f} MiB{faster}",
            f"{ratio:.2f}", f"<= {target:g}", verdict(ratio <= target)]


def case_row(flatcmds, upper, lower, work, runs, files):
    """The tree whose host names are upper case against the same tree in lower
    case."""
    ours = Run("flatcmds", [flatcmds, TOP], upper.env, "null")
    reference = Run("flatcmds, lower case", [flatcmds, TOP], lower.env, "null")
    (wall, peak), (ref_wall, _) = measure(work, runs, ours, reference)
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


def pipe_note(walls, traces):
    """What the pipe costs: against cat into the same pipe, and against the
    same listing into /dev/null with its large blocks."""
    parts = []
    for listing in LISTINGS:
        (pipe, _), _, (cat, _) = walls["pipe", listing]
        (null, _) = walls["null", listing][0]
        pipe_writes, null_writes = (len(traces[kind, listing][0].writes) for kind in ("pipe", "null"))
        parts.append(f"{TOP}{listing} takes {pipe * 1000:.0f} ms, {pipe / cat:.2f} times cat into the "
                     f"same pipe ({(pipe - cat) * 1000:.0f} ms more) and {(pipe - null) * 1000:.0f} ms "
                     f"more than into /dev/null, in {pipe_writes} writes of at most {PIPE_BUF} bytes "
                     f"against {null_writes}")
    return "Into a pipe to cat > /dev/null: " + "; ".join(parts) + "."
