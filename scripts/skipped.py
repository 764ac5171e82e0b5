#!/usr/bin/env python3
"""Prints one line: how many tests the builds skipped, and why.

Reads the JUnit reports that ctest wrote (--output-junit) and groups the skipped tests by the
reason they gave: the line after GoogleTest's "Skipped", or a script's own message (a line that
names LAYRENDER_LAYOUTS, or one "SKIP: why").
Usage: skipped.py LAYOUTS_FOLDER REPORT.xml...
"""
import sys
import xml.etree.ElementTree as ElementTree
from collections import Counter


def reason_of(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1].strip()
    for line in lines:
        if "LAYRENDER_LAYOUTS" in line:
            return line.strip()
    # A script's own skip: "SKIP: why".
    for line in lines:
        if line.startswith("SKIP: "):
            return line[len("SKIP: "):].strip()
    return "no reason given"


def main():
    layouts, reports = sys.argv[1], sys.argv[2:]
    reasons = Counter()
    for report in reports:
        for case in ElementTree.parse(report).getroot().iter("testcase"):
            if case.find("skipped") is None:
                continue
            reason = reason_of(case.findtext("system-out") or "")
            if "LAYRENDER_LAYOUTS" in reason:
                reason = ("they need the open-PDK layouts, and " + layouts +
                          " holds none (set LAYRENDER_LAYOUTS to their folder)")
            reasons[reason] += 1
    total = sum(reasons.values())
    if total == 0:
        print("== no test was skipped")
        return
    parts = ["%d because %s" % (count, reason) for reason, count in reasons.most_common()]
    print("== %d tests skipped in the two builds: %s" % (total, "; ".join(parts)))


if __name__ == "__main__":
    main()
