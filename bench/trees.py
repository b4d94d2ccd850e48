"""The generated command-file trees, each with the environment that lists it."""

import os
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOP = "BENCHTOP"
EDIT_OUT = "$BENCH.OUT.LISTING"
EDIT_OUT_PATH = Path("G/bench/out/listing")


def environment(root):
    """The settings that list a generated tree at `root`."""
    return dict(os.environ, GUARDIAN_ROOT=str(root), GUARDIAN_NODE="\\BENCH",
                GUARDIAN_DEFAULTS="$BENCH.STARTUP", GUARDIAN_OSVERSION="L21")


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
        self.env = environment(self.root)
        self.edit = self.root / EDIT_OUT_PATH
        self.files = work / f"{name}.files"

    def list_files(self, flatcmds):
        """The command files of the listing, one path a line, as flatcmds
        --files gives them, in `files`."""
        with open(self.files, "wb") as out:
            subprocess.run([flatcmds, "--files", TOP], env=self.env, stdout=out, check=True)

    def expected(self, listing):
        """The generator's listing for the parameter text named `listing`."""
        return self.chain_listing if listing else self.listing
