"""Instructions per listed line, counted by callgrind over whole runs."""

import re
import subprocess

from run import LISTINGS
from table import verdict
from trees import TOP

# Instructions per listed line of the whole run.
INSTRUCTION_TARGETS = {"": 220, ", FILECHAIN": 520}


def instructions(flatcmds, tree, work, args, status=0):
    """Instructions of a whole run, start-up included, OUT /dev/null; the run
    must end with `status`."""
    out = work / "callgrind.out"
    run = subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no", f"--callgrind-out-file={out}",
                          flatcmds] + args, env=tree.env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    if run.returncode != status:
        raise SystemExit(f"flatcmds {' '.join(args)} ended with {run.returncode}, not {status}")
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
