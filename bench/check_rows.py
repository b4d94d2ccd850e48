"""--check beside the listing: on the bench tree, whose instructions and time
it must not exceed, and on trees whose faults lie in one subvolume of
thousands of files, whose cost must grow with the faults and no faster."""

from pathlib import Path

from callgrind import instructions
from run import Run, measure
from table import verdict
from trees import TOP, environment

# The files (and faults) of the two faulty trees: the larger ten times the
# smaller.
FAULTY_FILES = (2000, 20000)
FILE_LINES = 20
# The check's time on the bench tree against the listing's into /dev/null.
TIME_TARGET = 1.03
# The larger faulty tree against ten times the smaller.
GROWTH_TARGET = 0.10


class FaultyTree:
    """$BENCH.FAULTS.Fnnnnn, each obeyed from the top file, each with one
    fault: most obey a file that is missing from that subvolume, so that every
    one of them is looked up there; some obey themselves, some hold a line too
    long."""

    def __init__(self, work, files):
        self.root = work / f"faulty{files}"
        self.files = files
        self.env = environment(self.root)
        subvolume = self.root / "G/bench/faults"
        subvolume.mkdir(parents=True)
        top = []
        for i in range(files):
            name = f"F{i:05d}"
            top.append(f"O $BENCH.FAULTS.{name}")
            lines = [f"COMMENT {name} line {n} of the subvolume's files" for n in range(FILE_LINES)]
            kind = i % 8
            if kind == 0:
                lines.append(f"O $BENCH.FAULTS.{name}")
            elif kind == 1:
                lines.append("COMMENT " + "x" * 130)
            else:
                lines.append(f"O $BENCH.FAULTS.M{i:05d}")
            (subvolume / name.lower()).write_text("\n".join(lines) + "\n", encoding="ascii")
        startup = self.root / "G/bench/startup"
        startup.mkdir(parents=True)
        (startup / TOP.lower()).write_text("\n".join(top) + "\n", encoding="ascii")


def check_rows(flatcmds, tree, work, runs, listing_instructions):
    """The check of the bench tree against its plain listing, instructions
    and wall time into /dev/null; then the two faulty trees."""
    checked = instructions(flatcmds, tree, work, ["--check", TOP])
    rows = [["instructions, --check of the bench tree", f"{checked / 1e6:.1f} M ({checked / tree.lines:.0f} a line)",
             f"the plain listing: {listing_instructions / 1e6:.1f} M", f"{checked / listing_instructions:.2f}",
             "<= 1", verdict(checked <= listing_instructions)]]
    ours = Run("flatcmds --check", [flatcmds, "--check", TOP], tree.env, "null")
    listing = Run("flatcmds", [flatcmds, TOP], tree.env, "null")
    (wall, peak), (listing_wall, _) = measure(work, runs, ours, listing)
    ratio = wall / listing_wall
    rows.append(["wall, --check of the bench tree, stdout > /dev/null", f"{wall * 1000:.0f} ms, {peak / 1024:.1f} MiB",
                 f"the listing into /dev/null: {listing_wall * 1000:.0f} ms", f"{ratio:.2f}",
                 f"<= {TIME_TARGET:g}", verdict(ratio <= TIME_TARGET)])
    small, large = (FaultyTree(work, files) for files in FAULTY_FILES)
    costs = [instructions(flatcmds, faulty, work, ["--check", TOP], status=1) for faulty in (small, large)]
    growth = costs[1] / costs[0] / (large.files / small.files)
    rows.append([f"instructions, --check of {large.files} files and faults in one subvolume",
                 f"{costs[1] / 1e6:.1f} M", f"{small.files} files and faults: {costs[0] / 1e6:.1f} M",
                 f"{growth:.2f} of {large.files // small.files} times", f"within {GROWTH_TARGET:.0%}",
                 verdict(abs(growth - 1) <= GROWTH_TARGET)])
    return rows
