#!/usr/bin/env python3
"""Writes a large, reproducible tree of command files for the bench.

The tree is in the host layout, <root>/G/<vol>/<subvol>/<file> with lower-case
host names (--upper-case: upper case, as another system may have left them);
the OBEY commands name the files in upper, lower or mixed case, in partial and
full forms, completed from the defaults $BENCH.STARTUP on node \\BENCH. The top
file is $BENCH.STARTUP.BENCHTOP and the deepest chain is ten files long, as
deep as flatcmds goes. Every file is named by exactly one OBEY command, so the
listing is as large as the tree.

--expected gets the listing (every listed line, without the banner and the
closing line); --expected-chain the listing with the file-chain prefix.
"""

import argparse
import math
import random
import sys
from pathlib import Path

NODE = "BENCH"
DEFAULT_VOLUME = "BENCH"
DEFAULT_SUBVOLUME = "STARTUP"
TOP_FILE = "BENCHTOP"
DEPTH = 10                  # files open at once along the deepest chain
POOL_SIZE = 20000           # distinct ordinary lines to draw from

VOLUMES = [DEFAULT_VOLUME, "SYSTEM", "DATA01", "APPL", "OPS"]
SUBVOLUMES_PER_VOLUME = 6

VERBS = ["SCF START LINE", "SCF STATUS PATH", "SCF ADD ROUTE", "TMFCOM START TMF",
         "PATHCOM", "SPOOLCOM DEV", "SPOOLCOM LOC", "ADD DEFINE", "ASSIGN", "PARAM",
         "RUN", "COMMENT", "FUP DUP", "FUP PURGE", "VOLUME", "SYSTEM", "LISTNER /NAME",
         "TCPIP /NAME", "SQLCI", "PERUSE", "EMSDIST /NAME", "#SET #INFORMAT", "SINK"]
WORDS = ["$ZTC0", "$LEAST", "$LWEST", "$ORD", "$SPLS", "$S.#ZVK", "NOWAIT", "CPU 0",
         "CPU 1", "CPU 2/", "PRI 150", "START", "STOP", "DETAIL", "COLD", "!", "*",
         "=TCPIP^PROCESS^NAME", "FILE", "DESTINATION 0.0.0.0", "GATEWAY 10.0.0.1",
         "SERVER ORD-READ", "SERVER ORD-WRITE", "BACKUPCPU 3", "TERM *", "PROCESS",
         "SUBNET $ZTC0.*", "$SYSTEM.SYSTEM.TACLCSTM", "COLLECT $S", "OUT $ZHOME",
         "IN $RECEIVE", "MAXSERVERS 8", "TIMEOUT 30 SECS", "ON ERROR ABORT"]
COMMENTS = ["the cold start of the node", "audit trails first", "lines to the neighbours",
            "servers before the terminals", "one printer per location", "keep in order",
            "after a cold load only", "started by the operator", "see the run book",
            "do not change without the change board", "backup in the other CPU"]


def sized(rng, text):
    """The text cut or padded with words to 20..100 bytes."""
    target = rng.randint(20, 100)
    while len(text) < target:
        text += " " + rng.choice(WORDS)
    return text[:target].rstrip() if len(text) > target else text


def ordinary_line(rng):
    """An ordinary line: mostly commands, some comments and blank lines, and a
    few that begin like an OBEY command without being one."""
    kind = rng.random()
    if kind < 0.06:
        return " " * rng.choice([0, 0, 0, 2, 4])
    if kind < 0.20:
        return sized(rng, "== " + rng.choice(COMMENTS))
    if kind < 0.22:
        return sized(rng, rng.choice(["OBEYX ", "O,X ", "Obeys ", "ob "]) + rng.choice(WORDS))
    indent = " " * rng.choice([0, 0, 0, 0, 2, 4])
    return sized(rng, indent + rng.choice(VERBS) + " " + rng.choice(WORDS))


def host_name(rng, taken, length_range):
    while True:
        first = rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        rest = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                       for _ in range(rng.randint(*length_range) - 1))
        if first + rest not in taken:
            taken.add(first + rest)
            return first + rest


class File:
    def __init__(self, volume, subvolume, name, level, parent):
        self.volume, self.subvolume, self.name = volume, subvolume, name
        self.level, self.parent = level, parent
        self.children = []
        self.own_lines = 0
        self.body = []      # ordinary lines and, for each OBEY command, its child

    def display(self):
        return f"${self.volume}.{self.subvolume}.{self.name}"

    def path(self, root, spelled):
        return root / "G" / spelled(self.volume) / spelled(self.subvolume) / spelled(self.name)


def make_places(rng):
    places = [(DEFAULT_VOLUME, DEFAULT_SUBVOLUME)]
    for volume in VOLUMES:
        taken = {DEFAULT_SUBVOLUME} if volume == DEFAULT_VOLUME else set()
        for _ in range(SUBVOLUMES_PER_VOLUME):
            places.append((volume, host_name(rng, taken, (3, 8))))
    return places


def make_files(rng, count):
    """A random tree of `count` files whose deepest chain is DEPTH files."""
    places = make_places(rng)
    taken = {place: set() for place in places}
    taken[places[0]].add(TOP_FILE)
    files = [File(DEFAULT_VOLUME, DEFAULT_SUBVOLUME, TOP_FILE, 0, None)]
    parents = [files[0]]
    for i in range(1, count):
        parent = files[i - 1] if i < DEPTH else rng.choice(parents)
        place = rng.choice(places)
        child = File(place[0], place[1], host_name(rng, taken[place], (1, 8)),
                     parent.level + 1, parent)
        parent.children.append(child)
        files.append(child)
        if child.level < DEPTH - 1:
            parents.append(child)
    return files


def share_lines(rng, files, lines):
    """Gives each file its own listed lines, `lines` in all."""
    weights = [math.exp(rng.gauss(0, 0.8)) for _ in files]
    scale = lines / sum(weights)
    for file, weight in zip(files, weights):
        file.own_lines = int(weight * scale)
    files[0].own_lines += lines - sum(f.own_lines for f in files)


def name_in_command(rng, file):
    """A name that resolves to the file: partial where the defaults allow it,
    in upper, lower or mixed case."""
    full = f"${file.volume}.{file.subvolume}.{file.name}"
    forms = [full, f"\\{NODE}.{full}"]
    if file.volume == DEFAULT_VOLUME:
        forms.append(f"{file.subvolume}.{file.name}")
        if file.subvolume == DEFAULT_SUBVOLUME:
            forms.append(file.name)
    name = rng.choice(forms)
    case = rng.random()
    if case < 0.5:
        return name
    if case < 0.8:
        return name.lower()
    return name.title()


def obey_line(rng, file):
    word = rng.choice(["obey", "OBEY", "Obey", "O", "o"])
    indent = " " * rng.choice([0, 0, 0, 2])
    gap = " " * rng.choice([1, 1, 1, 3])
    tail = rng.choice(["", "", "", "  == " + rng.choice(COMMENTS)])
    return indent + word + gap + name_in_command(rng, file) + tail


def fill(rng, files, pool):
    """Each file's body: its own lines drawn from the pool, with the OBEY
    commands for its children at random places."""
    for file in files:
        body = rng.choices(pool, k=file.own_lines)
        places = sorted(rng.randint(0, len(body)) for _ in file.children)
        for offset, (at, child) in enumerate(zip(places, file.children)):
            body.insert(at + offset, child)
        file.body = body


def write_tree(rng, files, root, spelled):
    for file in files:
        text = "".join((obey_line(rng, item) if isinstance(item, File) else item) + "\n"
                       for item in file.body)
        path = file.path(root, spelled)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="ascii")


def write_listing(top, out, with_chain):
    """The lines flatcmds lists, depth first, each with its chain prefix when
    asked."""
    def walk(file, chain):
        prefix = chain + file.display()
        lead = prefix + ": " if with_chain else ""
        run = []
        for item in file.body:
            if isinstance(item, File):
                out.write("".join(lead + line + "\n" for line in run))
                run = []
                walk(item, prefix + " ")
            else:
                run.append(item)
        out.write("".join(lead + line + "\n" for line in run))
    walk(top, "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", type=Path, help="the Guardian root to write (G/ below it)")
    parser.add_argument("--lines", type=int, default=2_000_000, help="listed lines in all")
    parser.add_argument("--file-lines", type=int, default=1000, help="mean lines per file")
    parser.add_argument("--seed", type=int, default=5309)
    parser.add_argument("--upper-case", action="store_true", help="host names in upper case")
    parser.add_argument("--expected", type=Path)
    parser.add_argument("--expected-chain", type=Path)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    pool = [ordinary_line(rng) for _ in range(POOL_SIZE)]
    files = make_files(rng, max(DEPTH, round(args.lines / args.file_lines)))
    share_lines(rng, files, args.lines)
    fill(rng, files, pool)
    write_tree(rng, files, args.root, str.upper if args.upper_case else str.lower)
    for path, with_chain in ((args.expected, False), (args.expected_chain, True)):
        if path:
            with open(path, "w", encoding="ascii", buffering=1 << 20) as out:
                write_listing(files[0], out, with_chain)
    print(f"{len(files)} files, {args.lines} listed lines, "
          f"{sum(len(f.children) for f in files)} OBEY commands, "
          f"{max(f.level for f in files) + 1} levels", file=sys.stderr)


if __name__ == "__main__":
    main()
