#!/usr/bin/env python3
"""sdt_client_check.py - content controls as a real word processor sees them: every sound corpus
file with content controls and its round trip (import, export) are converted to UTF-8 text by
LibreOffice headless, and the two texts are compared line by line (standard library only).

Usage: python3 tests/export/sdt_client_check.py [--qmhost PATH] [--corpus DIR] [--jobs N]
           [--only TEXT] [--verbose] [--plain]
Prints one line per file whose texts differ (with the first differing line of each side) and the
match rate. Differences are reported, not judged; the check fails (exit 1) only when a round trip
fails or LibreOffice reads a source but not its export. 77 (skip) when the corpus or LibreOffice
is missing, 2 on a set-up fault.
"""
import argparse
import difflib
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import roundtrip_check as rc  # noqa: E402  (LibreOffice batches and the sample host)


# Hyperlinks as fields (0x400) and the other field types, content controls among them, carried
# by name (0x80000): the options the export's own round-trip tests import with.
IMPORT_OPTIONS = "0x80400"


def lines_of(text):
    """The text's lines with trailing blanks removed and no empty lines at the end."""
    lines = [line.rstrip() for line in text.replace("\r\n", "\n").split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def first_difference(before, after):
    """(line number, source line, export line) of the first difference, 1-based."""
    for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, before, after, autojunk=False).get_opcodes():
        if op != "equal":
            return i1 + 1, " / ".join(before[i1:i2][:2]), " / ".join(after[j1:j2][:2])
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--qmhost", default=os.path.join(rc.SOURCE_DIR, "build", "qmhost"))
    p.add_argument("--corpus", default=os.path.join(rc.SOURCE_DIR, "..", "shared", "corpus"))
    p.add_argument("--soffice", default=shutil.which("soffice") or "soffice")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--timeout", type=int, default=300)
    p.add_argument("--only", metavar="TEXT", help="only the files whose corpus path holds TEXT")
    p.add_argument("--verbose", action="store_true", help="print the whole differing part of each file")
    p.add_argument("--plain", action="store_true",
                   help="round-trip with the sample host's default import options, which keep no control")
    args = p.parse_args()
    if not os.path.isfile(os.path.join(args.corpus, "manifest.tsv")) or not shutil.which(args.soffice):
        print("sdt_client_check: no corpus or no LibreOffice", file=sys.stderr)
        return rc.SKIP
    if not os.access(args.qmhost, os.X_OK):
        print("sdt_client_check: no sample host at %s" % args.qmhost, file=sys.stderr)
        return 2
    head = None
    rows = []
    with open(os.path.join(args.corpus, "manifest.tsv"), encoding="utf-8") as f:
        for n, line in enumerate(f):
            cells = line.rstrip("\n").split("\t")
            if head is None:
                head = cells
                continue
            cell = dict(zip(head, cells))
            name = cell["source"] + "/" + cell["path"]
            if cell.get("status") != "ok" or cell.get("sdt", "0") in ("", "0"):
                continue
            if args.only and args.only not in name:
                continue
            rows.append(("f%d" % n, os.path.join(args.corpus, cell["source"], cell["path"]), name))
    work = tempfile.mkdtemp(prefix="sdtcheck")
    try:
        items, names, failed = [], {}, []
        for key, path, name in rows:
            exported = os.path.join(work, key + "x.docx")
            # The import keeps the controls (and the fields in them) only with the field
            # options; the sample host's roundtrip hands the export what the import gave back
            # (the document properties a control may be bound to) as a host would.
            options = [] if args.plain else ["--options", IMPORT_OPTIONS]
            code, _, _ = rc.run([args.qmhost, "roundtrip"] + options + [path, "-o", exported])
            if code != 0 or not os.path.isfile(exported):
                failed.append(name)
                continue
            items += [(key, path), (key + "x", exported)]
            names[key] = name
        office = rc.Office(args.soffice, work, args.jobs, args.timeout)
        texts, _, _ = office.convert_all(items, 8, args.jobs)
        same = total = 0
        unread = []
        for key, name in sorted(names.items(), key=lambda kv: kv[1]):
            before, after = texts.get(key), texts.get(key + "x")
            if before is None:
                continue  # LibreOffice does not read the source: nothing to compare
            total += 1
            if after is None:
                unread.append(name)
                continue
            a, b = lines_of(before), lines_of(after)
            if a == b:
                same += 1
                continue
            diff = first_difference(a, b)
            print("%s: line %d: source %r, export %r" % ((name,) + diff))
            if args.verbose:
                for line in difflib.unified_diff(a, b, "source", "export", n=0, lineterm=""):
                    print("    " + line)
        for name in failed:
            print("%s: the round trip fails" % name)
        for name in unread:
            print("%s: LibreOffice does not read the export" % name)
        print("content-control files whose text LibreOffice reads equal: %d of %d" % (same, total + len(failed)))
        return 1 if failed or unread else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
