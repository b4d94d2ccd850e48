#!/usr/bin/env python3
"""Measures flatcmds on generated command-file trees and prints one table.

Run by scripts/bench, which builds flatcmds and gives this a work folder that
it removes afterwards. Every listing is checked against the generator's
expected one before anything is timed: each OUT kind's, plain and with
FILECHAIN, under strace, which also gives the system calls and the blocks.
"""

import argparse
import os
import sys
from pathlib import Path

from callgrind import instruction_rows, lto_row
from check_rows import check_rows
from checks import check_baseline, check_upper_case
from system_calls import stat_row, syscall_rows, traced_listings
from table import print_table
from timing import case_row, memory_row, pipe_note, timing_rows
from trees import Tree

# The trees of small files whose host names are upper case or lower case.
CASE_FILE_LINES = 50


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), "unknown CPU")
    return f"{os.cpu_count()} cores ({len(os.sched_getaffinity(0))} usable), {model}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--flatcmds", required=True)
    parser.add_argument("--floor", required=True, help="the floor program, bench/floor.cpp")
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
    parser.add_argument("--one-core", action="store_true",
                        help="every run on the first usable core, as taskset -c does, the pipe's reader too")
    args = parser.parse_args()
    flatcmds, work = str(Path(args.flatcmds).resolve()), args.work
    floor = str(Path(args.floor).resolve())
    if args.one_core:
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})

    say = lambda text: print(text, file=sys.stderr, flush=True)
    say(f"generating trees of {args.lines}, {args.tiny_lines} and {args.memory_lines} lines")
    main_tree = Tree(work, "main", args.lines, True)
    main_tree.list_files(flatcmds)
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
    rows, walls = timing_rows(flatcmds, floor, main_tree, work, args.runs, args.one_core)
    rows += case_row(flatcmds, upper, lower, work, args.runs, args.case_files)
    say("callgrind")
    instruction_table, per_line = instruction_rows(flatcmds, main_tree, tiny, work)
    rows += instruction_table
    say("--check")
    rows += check_rows(flatcmds, main_tree, work, args.runs, per_line[""] * main_tree.lines)
    if args.flatcmds_without_lto:
        rows += lto_row(str(Path(args.flatcmds_without_lto).resolve()), main_tree, work, per_line)
    say("peak memory")
    rows += memory_row(flatcmds, memory[0], memory[1], work)
    rows += syscall_rows(traces, main_tree)
    rows += stat_row(traces)

    print(f"flatcmds bench: {machine()}; main tree {args.lines} listed lines "
          f"({main_tree.listing.stat().st_size / 2**20:.0f} MiB, with FILECHAIN "
          f"{main_tree.chain_listing.stat().st_size / 2**20:.0f} MiB), ten levels deep; "
          f"wall time the median of {args.runs} runs, taken in turn"
          f"{', all on one core' if args.one_core else ''}")
    print()
    print_table(rows)
    print()
    print(pipe_note(walls, traces))


if __name__ == "__main__":
    main()
