"""The listings checked against the generator's before anything is measured."""

import subprocess

from run import LISTINGS, baseline_argv
from trees import TOP

CLOSING = b"Read successful\n"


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
