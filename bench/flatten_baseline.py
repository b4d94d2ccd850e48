#!/usr/bin/env python3
"""BASELINE for the bench, not part of flatcmds.

The obvious recursive flattener that a user would write without flatcmds:
read each command file line by line, recurse on an OBEY line, print the rest.
Names are resolved the same simple way as flatcmds does: completed from
GUARDIAN_DEFAULTS, looked up under GUARDIAN_ROOT in lower case.

    flatten_baseline.py NAME > listing
"""

import os
import sys


def host_path(name):
    parts = name.upper().split(".")
    if parts[0].startswith("\\"):
        parts = parts[1:]
    volume, subvolume = os.environ["GUARDIAN_DEFAULTS"].upper().lstrip("$").split(".")
    if len(parts) == 3:
        volume = parts.pop(0).lstrip("$")
    if len(parts) == 2:
        subvolume = parts.pop(0)
    return os.path.join(os.environ["GUARDIAN_ROOT"], "G", volume.lower(), subvolume.lower(),
                        parts[0].lower())


def flatten(name, out):
    with open(host_path(name)) as file:
        for line in file:
            words = line.split()
            if len(words) >= 2 and words[0].upper() in ("O", "OBEY"):
                flatten(words[1], out)
            else:
                out.write(line)


if __name__ == "__main__":
    flatten(sys.argv[1], sys.stdout)
