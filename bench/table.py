"""The table that the bench prints: one row a measure."""


def verdict(holds):
    return "yes" if holds else "NO"


def print_table(rows):
    head = ["measure", "flatcmds", "reference", "ratio", "target", "holds"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for row in rows:
        print("| " + " | ".join(row) + " |")
