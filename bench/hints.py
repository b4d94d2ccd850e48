#!/usr/bin/env python3
"""Measures every speed hint of the code with it and without it.

A hint is a shape given to the code for the speed of the listing loop only:
an attribute that keeps a procedure out of line or flattens one, an unrolled
loop, a word compare in place of a call, a type or a layout chosen for it.
Each is named below by the source text that holds it and the same text
without it; the text is looked for in every source file of the commit, so
that a hint is found wherever its file lives, and must be there exactly once.

For the commit (git archive of HEAD) as it stands, and once more for each hint
taken out, this builds flatcmds as scripts/bench does (the `release` preset of
CMakePresets.json), counts its instructions a listed line under callgrind over
a generated tree of the bench's kind, plain and with FILECHAIN, OUT /dev/null
(the bench rows "instructions per listed line"), and writes one table:
each hint, where it is, its figures with and without it, and how much the
hint saves. The table goes to bench/hints.md (or --out), headed by the
machine, the compiler and the commit measured, as GNU coreutils keeps the
figures of ioblksize.h beside the script that made them; each hint's comment
in the code names its row there. A hint stays where it saves at least 2 %
plain or with FILECHAIN.

    python3 bench/hints.py [--lines N] [--only NAME ...] [--out FILE]
"""

import argparse
import datetime
import subprocess
import sys
import tempfile
from pathlib import Path

from bench import machine
from callgrind import instructions
from run import LISTINGS
from trees import HERE, TOP, Tree

ROOT = HERE.parent
SOURCES = ("*.cpp", "*.h")
# A hint pays its way where the listing without it takes this much more,
# plain or with FILECHAIN.
KEPT_FROM = 0.02


class Hint:
    """A hint: its name, and the texts with it and without it, in pairs."""

    def __init__(self, name, *edits):
        self.name, self.edits = name, edits


HINTS = [
    Hint("list_tree flattened",
         ("[[noreturn, gnu::flatten]] void list_tree", "[[noreturn]] void list_tree")),
    Hint("the closing reports out of line",
         *(("[[noreturn, gnu::noinline]] void report_" + name, "[[noreturn]] void report_" + name)
           for name in ("success", "loop", "too_deep", "file_error"))),
    Hint("FILENAME_RESOLVE_ out of line",
         ("[[gnu::noinline]] int16_t FILENAME_RESOLVE_", "int16_t FILENAME_RESOLVE_")),
    Hint("OPENEDIT_ out of line", ("[[gnu::noinline]] int16_t OPENEDIT_", "int16_t OPENEDIT_")),
    Hint("the scanners four bytes a round",
         ("for (;; at += 4)\n        for (int k = 0; k < 4; ++k)", "for (;; ++at)\n        for (int k = 0; k < 1; ++k)")),
    Hint("take_line with SSE2",
         ('#include "files/line_take.h"\n\n#include <bit>',
          '#define FLATCMDS_PLAIN_LINES\n#include "files/line_take.h"\n\n#include <bit>')),
    Hint("the chain's entries walked by a pointer",
         ("    const STACKENTRY* entry = stack.ENTRIES;\n    do {\n"
          "        at = add_display_name(at, entry->NAME, entry->NAMELEN);\n"
          "        *at++ = ' ';\n    } while (++entry <= last);",
          "    int16_t k = 0;\n    do {\n"
          "        at = add_display_name(at, stack.ENTRIES[k].NAME, stack.ENTRIES[k].NAMELEN);\n"
          "        *at++ = ' ';\n    } while (++k <= stack.LEVEL);")),
    Hint("FILECHAIN's prefix built in a procedure of its own",
         ("[[gnu::flatten, gnu::noinline]] char* add_chain_prefix", "char* add_chain_prefix")),
    Hint("the local prefix compared as one word",
         ("    if (name_length >= word_from) {", "    if (false) {"),
         ("[[gnu::cold, gnu::noinline]] bool names_local_node", "bool names_local_node")),
    Hint("the local prefix's FILENAME_COMPARE_ cold",
         ("[[gnu::cold, gnu::noinline]] bool names_local_node", "[[gnu::noinline]] bool names_local_node")),
    Hint("file numbers in a table of taken entries",
         ("    return numbered[file_number];",
          "    return files[file_number].kind == OpenFileKind::kFree ? nullptr : &files[file_number];")),
    Hint("the local node's name moved as a word",
         ("if (max_length < static_cast<int16_t>(platform::kLongestNodeName)) {", "if (max_length >= 0) {")),
    Hint("the name shown moved by its length",
         ("    move_shown(out, name + skip, static_cast<size_t>(count));",
          "    std::memcpy(out, name + skip, static_cast<size_t>(count));")),
    Hint("every name compared with the local prefix",
         ("const int16_t skip = local_prefix_length(name, name_length);",
          "const int16_t skip = name_length > 0 && name[0] == '\\\\' ? local_prefix_length(name, name_length) : 0;")),
]


def export_head(to):
    """The commit's files in `to`, and the commit's short name."""
    to.mkdir()
    archive = subprocess.run(["git", "archive", "HEAD"], cwd=ROOT, stdout=subprocess.PIPE, check=True).stdout
    subprocess.run(["tar", "-x", "-C", str(to)], input=archive, check=True)
    return subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT, stdout=subprocess.PIPE,
                          text=True, check=True).stdout.strip()


def take_out(tree, hint):
    """Each text of the hint replaced by its text without it; the files
    changed, relative to the tree."""
    changed = []
    for with_it, without in hint.edits:
        holders = [p for pattern in SOURCES for p in tree.rglob(pattern) if with_it in p.read_text()]
        if len(holders) != 1 or holders[0].read_text().count(with_it) != 1:
            raise SystemExit(f"{hint.name}: {len(holders)} files hold {with_it!r}, and it must be once in one")
        holders[0].write_text(holders[0].read_text().replace(with_it, without))
        changed.append(str(holders[0].relative_to(tree)))
    return changed


def build(tree):
    """flatcmds of the tree, built by its `release` preset."""
    quiet = {"cwd": tree, "stdout": subprocess.DEVNULL, "check": True}
    subprocess.run(["cmake", "--preset", "release"], **quiet)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j8"], **quiet)
    return str(tree / "build" / "release" / "flatcmds")


def per_line(flatcmds, tree, work):
    return [instructions(flatcmds, tree, work, [TOP] + words) / tree.lines for words in LISTINGS.values()]


def compiler():
    """The release preset's compiler, as it names itself."""
    return subprocess.run(["g++", "--version"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.splitlines()[0]


def heading(commit, lines):
    return (f"# The speed hints, each measured without it\n\n"
            f"Written by `python3 bench/hints.py` on {datetime.date.today()}: commit {commit} built by the "
            f"`release` preset ({compiler()}), on {machine()}. Instructions a listed line under "
            f"callgrind, the whole run over a tree of the bench's kind ({lines} lines), OUT /dev/null, "
            f"plain / `FILECHAIN`. A hint stays where the listing without it takes at least "
            f"{KEPT_FROM:.0%} more, plain or with `FILECHAIN`; each one's comment in the code names "
            f"its row here.\n\n")


def row(hint, where, with_all, without):
    figures = [" / ".join(f"{n:.1f}" for n in run) for run in (with_all, without)]
    more = [w / n - 1 for n, w in zip(with_all, without)]
    saves = " / ".join(f"{m:+.2%}" for m in more)
    verdict = "2 % or more" if max(more) >= KEPT_FROM else "under 2 %"
    return "| " + " | ".join([hint.name, where] + figures + [saves, verdict]) + " |"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lines", type=int, default=2_000_000, help="the listed lines of the tree")
    parser.add_argument("--only", nargs="+", help="the hints to measure, by name")
    parser.add_argument("--out", type=Path, default=HERE / "hints.md", help="where the table goes")
    args = parser.parse_args()
    hints = [h for h in HINTS if not args.only or h.name in args.only]
    say = lambda text: print(text, file=sys.stderr, flush=True)
    with tempfile.TemporaryDirectory(prefix="flatcmds-hints.") as temp:
        work = Path(temp)
        say(f"generating a tree of {args.lines} lines")
        tree = Tree(work, "main", args.lines, False)
        commit = export_head(work / "head")
        say(f"{commit} as it stands")
        with_all = per_line(build(work / "head"), tree, work)
        head = ["hint", "where", "with it (plain / `FILECHAIN`)", "without it", "without it, more", "verdict"]
        rows = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        for hint in hints:
            copy = work / "without"
            subprocess.run(["rm", "-rf", str(copy)], check=True)
            export_head(copy)
            where = ", ".join(sorted(set(take_out(copy, hint))))
            say(f"without: {hint.name} ({where})")
            rows.append(row(hint, where, with_all, per_line(build(copy), tree, work)))
            say(rows[-1])
        args.out.write_text(heading(commit, args.lines) + "\n".join(rows) + "\n")
        say(f"written to {args.out}")


if __name__ == "__main__":
    main()
