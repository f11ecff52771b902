#!/usr/bin/env python3
"""Reads the log of a ctest run under LeakSanitizer (leaks reported, not failing: LSAN_OPTIONS exitcode=0) and
fails on each leak whose allocation stack holds a frame of the program's own sources (src/, ui/ or tests/ of this
repository). A leak that only libraries allocated, with no frame of the program, is counted and left out: Qt's
software renderer keeps the texture of a control's image to the end of the process, and the libraries' frames
stop the sanitizer's unwinding, so such a stack holds nothing a suppression could name without hiding the
program's own leaks too.

Usage: own_leaks.py LastTest.log"""
import os
import re
import sys

RECORD = re.compile(r"^(Direct|Indirect) leak of \d+ byte\(s\) in \d+ object\(s\) allocated from:")
FRAME = re.compile(r"^\s+#\d+ ")
TEST = re.compile(r"^\d+/\d+ Testing: (.+)$")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OWN = re.compile(r"(?:[\s(]|^)\.\./(?:src|ui|tests)/|" + re.escape(ROOT) + r"/(?:src|ui|tests)/")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    own, others = [], 0
    test, record = "", None

    def close(record):
        nonlocal others
        if any(OWN.search(frame) for frame in record[1:]):
            own.append((test, record))
        else:
            others += 1

    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        for line in log:
            line = line.rstrip("\n")
            if record is not None and FRAME.match(line):
                record.append(line)
                continue
            if record is not None:
                close(record)
                record = None
            if match := TEST.match(line):
                test = match.group(1)
            elif RECORD.match(line):
                record = [line]
    if record is not None:
        close(record)
    print(f"Fuites des bibliothèques seules, hors du programme : {others}")
    for name, lines in own:
        print(f"Fuite du programme dans {name} :")
        print("\n".join(lines))
    if own:
        sys.exit(f"{len(own)} fuite(s) allouée(s) par le programme.")
    print("Fuites du programme : aucune.")


if __name__ == "__main__":
    main()
