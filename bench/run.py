"""Running flatcmds and what it is compared with, into each kind of OUT."""

import contextlib
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

from trees import EDIT_OUT, HERE, TOP

# Where the listing goes, as the table names it. The pipe's reader is cat
# into /dev/null, for flatcmds and for the cat that it is compared with.
OUTS = {"file": "stdout > new file", "edit": "OUT new EDIT file",
        "null": "stdout > /dev/null", "pipe": "stdout piped to cat > /dev/null"}
# The parameter texts after the OBEY file name, as the table names them.
LISTINGS = {"": [], ", FILECHAIN": ["FILECHAIN"]}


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


def floor_run(floor, tree, work, kind, listing):
    """The floor program (bench/floor.cpp) writing as many bytes as the
    listing the same way; into a new file for the EDIT file."""
    argv = [floor, str(tree.expected(listing)), str(tree.files)]
    return Run("floor", argv, tree.env, kind if kind in ("null", "pipe") else work / "new.out")


def cat_run(tree, work, kind, listing):
    """cat of the expected listing the same way; into a new file for the EDIT
    file."""
    expected = tree.expected(listing)
    label = f"cat {expected.name}" + (" piped to cat" if kind == "pipe" else "")
    return Run(label, ["cat", str(expected)], tree.env, kind if kind in ("null", "pipe") else work / "new.out")


def baseline_argv():
    return [sys.executable, str(HERE / "flatten_baseline.py"), TOP]


def measure(work, runs, *measured):
    """Medians of wall time and the largest peak of each, run in turn, each
    round in the order of the one before moved on by one."""
    samples = {run: [] for run in measured}
    for i in range(runs):
        for k in range(len(measured)):
            run = measured[(i + k) % len(measured)]
            samples[run].append(run.once(work))
    return [(statistics.median(w for w, _ in samples[r]), max(m for _, m in samples[r]))
            for r in measured]
