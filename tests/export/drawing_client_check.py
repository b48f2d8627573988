#!/usr/bin/env python3
"""drawing_client_check.py - pictures and OLE objects as a real word processor sees them: every
sound corpus file with images or OLE objects and its round trip (import, export) are both
converted to ODT by LibreOffice, and the frames holding a picture (draw:frame with draw:image
and no draw:object) and the embedded objects (draw:object, draw:object-ole) of content.xml and
styles.xml are counted in each (standard library only).

Usage: python3 tests/export/drawing_client_check.py [--qmhost PATH] [--corpus DIR] [--jobs N]
Prints one line per file whose counts differ and the match rate. The counts are reported, not
judged (the import does not read every kind of object yet); the check fails (exit 1) only when
a round trip fails or LibreOffice reads a source but not its export. 77 (skip) when the corpus
or LibreOffice is missing, 2 on a set-up fault.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import roundtrip_check as rc  # noqa: E402  (LibreOffice batches and the manifest reader)

NS_DRAW = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"


class OdtOffice(rc.Office):
    FILTER = "odt"

    def _convert(self, profile, items):
        # The base class reads .txt results; here the .odt files are kept and counted.
        indir, outdir = tempfile.mkdtemp(prefix="in", dir=self.work), tempfile.mkdtemp(prefix="out", dir=self.work)
        inputs = {}
        for key, path in items:
            staged = os.path.join(indir, key + ".docx")
            os.symlink(os.path.abspath(path), staged)
            inputs[key] = staged
        cmd = [self.soffice, "-env:UserInstallation=file://" + rc.urllib.parse.quote(profile), "--headless",
               "--norestore", "--nolockcheck", "--nodefault", "--convert-to", self.FILTER, "--outdir", outdir]
        code, _, _ = rc.run(cmd + list(inputs.values()), timeout=self.timeout, cwd=self.work)
        counts = {}
        for key in inputs:
            out = os.path.join(outdir, key + ".odt")
            if os.path.exists(out):
                counts[key] = count_objects(out)
        shutil.rmtree(indir, ignore_errors=True)
        shutil.rmtree(outdir, ignore_errors=True)
        return counts, code is None


def count_objects(odt):
    """(pictures, objects) of an ODT file's content.xml and styles.xml."""
    import xml.etree.ElementTree as ET
    pictures = objects = 0
    try:
        with zipfile.ZipFile(odt) as z:
            for part in ("content.xml", "styles.xml"):
                if part not in z.namelist():
                    continue
                root = ET.fromstring(z.read(part))
                for frame in root.iter("{%s}frame" % NS_DRAW):
                    kids = [c.tag for c in frame]
                    has_object = any(t in ("{%s}object" % NS_DRAW, "{%s}object-ole" % NS_DRAW) for t in kids)
                    if has_object:
                        objects += 1
                    elif "{%s}image" % NS_DRAW in kids:
                        pictures += 1
    except (zipfile.BadZipFile, ET.ParseError):
        return None
    return pictures, objects


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--qmhost", default=os.path.join(rc.SOURCE_DIR, "build", "qmhost"))
    p.add_argument("--corpus", default=os.path.join(rc.SOURCE_DIR, "..", "shared", "corpus"))
    p.add_argument("--soffice", default=shutil.which("soffice") or "soffice")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--timeout", type=int, default=300)
    args = p.parse_args()
    if not os.path.isfile(os.path.join(args.corpus, "manifest.tsv")) or not shutil.which(args.soffice):
        print("drawing_client_check: no corpus or no LibreOffice", file=sys.stderr)
        return rc.SKIP
    if not os.access(args.qmhost, os.X_OK):
        print("drawing_client_check: no sample host at %s" % args.qmhost, file=sys.stderr)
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
            if cell.get("status") == "ok" and (cell.get("images", "0") not in ("", "0") or cell.get("ole", "0") not in ("", "0")):
                rows.append(("f%d" % n, os.path.join(args.corpus, cell["source"], cell["path"]), cell["source"] + "/" + cell["path"]))
    work = tempfile.mkdtemp(prefix="drawcheck")
    try:
        items, names, failed = [], {}, []
        for key, path, name in rows:
            exported = os.path.join(work, key + "x.docx")
            code, _, _ = rc.run([args.qmhost, "roundtrip", path, "-o", exported])
            if code != 0 or not os.path.isfile(exported):
                failed.append(name)
                continue
            items += [(key, path), (key + "x", exported)]
            names[key] = name
        office = OdtOffice(args.soffice, work, args.jobs, args.timeout)
        counts, lost, _ = office.convert_all(items, 8, args.jobs)
        same = total = 0
        unread = []
        for key, name in sorted(names.items(), key=lambda kv: kv[1]):
            before, after = counts.get(key), counts.get(key + "x")
            total += 1
            if before is not None and after is None:
                unread.append(name)
            if before is not None and before == after:
                same += 1
            else:
                print("%s: source %s, export %s (pictures, objects)" % (name, before, after))
        for name in failed:
            print("%s: the round trip fails" % name)
        for name in unread:
            print("%s: LibreOffice does not read the export" % name)
        print("drawing objects as LibreOffice reads them: %d of %d files equal" % (same, total + len(failed)))
        return 1 if failed or unread else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
