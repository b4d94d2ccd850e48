"""The table that the bench prints: one row a measure."""


def verdict(holds):
    return "yes" if holds else "NO"


def print_table(rows):
    """The rows under one head; the wall times' against cat in the last column."""
    head = ["measure", "flatcmds", "reference", "ratio", "target", "holds", "cat, for comparison"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for row in rows:
        print("| " + " | ".join(row + [""] * (len(head) - len(row))) + " |")
