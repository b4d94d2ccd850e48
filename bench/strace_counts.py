"""A run of flatcmds under strace, and what its trace says."""

import re
import subprocess

from run import flatcmds_run, opened

STAT_CALLS = {"stat", "lstat", "fstat", "newfstatat", "statx"}
CALL = re.compile(r"^(\w+)\((.*)\) += (-?\d+)")


class Trace:
    """One run under strace -C: every call, then strace's count of them.

    Keeps the count by name, the command files opened, the stat-family calls
    made for them (on their paths or their descriptors), what each read of a
    command file asked but the last of each file, and the bytes of each write
    to OUT in order."""

    def __init__(self, text, tree, kind):
        self.counts, self.opened, self.reads, self.writes = {}, 0, [], []
        self.file_stats = 0
        lines = text.splitlines()
        summary = next(i for i, line in enumerate(lines) if line.startswith("% time"))
        self.count_calls(lines[summary:])
        self.follow_files(lines[:summary], str(tree.root / "G") + "/", str(tree.edit), kind)

    def count_calls(self, summary):
        for line in summary:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                self.counts[fields[-1]] = int(fields[3])

    def follow_files(self, lines, tree_path, edit_path, kind):
        out_fds = set() if kind == "edit" else {1}
        reads = {}
        opened_paths, stats_by_path = set(), {}
        for line in lines:
            match = CALL.match(line)
            if not match:
                continue
            name, args, result = match.group(1), match.group(2).split(", "), int(match.group(3))
            if name in STAT_CALLS:
                self.count_stat(args, reads, stats_by_path)
            elif name == "openat" and result >= 0:
                path = args[1].strip('"')
                if path == edit_path:
                    out_fds.add(result)
                elif path.startswith(tree_path) and "O_DIRECTORY" not in args[2]:
                    self.opened += 1
                    reads[result] = []
                    opened_paths.add(path)
            elif name == "read" and int(args[0]) in reads:
                reads[int(args[0])].append(int(args[2]))
            elif name == "write" and int(args[0]) in out_fds and result > 0:
                self.writes.append(result)
            elif name == "close":
                out_fds.discard(int(args[0]))
                self.reads += reads.pop(int(args[0]), [])[:-1]
        self.file_stats += sum(stats_by_path.get(path, 0) for path in opened_paths)

    def count_stat(self, args, reads, stats_by_path):
        """A stat-family call on a path is kept by path, to be counted once it
        is known to be a command file's; one on a command file's descriptor
        counts at once."""
        first = args[0]
        path = args[1] if first == "AT_FDCWD" else first
        if path.startswith('"'):
            stats_by_path[path.strip('"')] = stats_by_path.get(path.strip('"'), 0) + 1
        elif first.isdigit() and int(first) in reads:
            self.file_stats += 1

    def total(self):
        return sum(self.counts.values())

    def stats(self):
        return sum(n for name, n in self.counts.items() if name in STAT_CALLS)


def traced(flatcmds, tree, work, kind, listing):
    """flatcmds under strace with OUT of the kind: the bytes it wrote to OUT
    (None for /dev/null) and its Trace."""
    trace = work / "strace.out"
    run = flatcmds_run(flatcmds, tree, work, kind, listing)
    argv = ["strace", "-C", "-s", "0", "-o", str(trace)] + run.argv
    if tree.edit.exists():
        tree.edit.unlink()
    if kind == "pipe":
        output = subprocess.run(argv, env=tree.env, stdout=subprocess.PIPE, check=True).stdout
    else:
        with opened(run.out) as out:
            subprocess.run(argv, env=tree.env, stdout=out, check=True)
        output = {"file": run.out, "edit": tree.edit}.get(kind)
        output = output.read_bytes() if output else None
    result = Trace(trace.read_text(), tree, kind)
    trace.unlink()
    return output, result
