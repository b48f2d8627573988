#!/usr/bin/env python3
"""drawing_client_check.py - pictures and OLE objects as a real word processor sees them: every
sound corpus file with images or OLE objects and its round trip (import, export) are both
converted to ODT by LibreOffice, and the frames holding a picture (draw:frame with draw:image
and no draw:object) and the embedded objects (draw:object, draw:object-ole) of content.xml and
styles.xml are counted in each (standard library only; the embeddings are opened through the
system's libgsf by ctypes).

Every export is checked too: each XML part must pass `xmllint`, and each embedded object
(word/embeddings/*.bin, or a part of the OLE object content type) must open as a compound
file, every storage walked and every stream read to its end.

Usage: python3 tests/export/drawing_client_check.py [--qmhost PATH] [--corpus DIR] [--jobs N]
Prints one line per file whose counts differ, the match rate of the files, and the totals of
pictures and objects. The counts are reported, not judged (the import drops some kinds of
object by design); the check fails (exit 1) when a round trip fails, LibreOffice reads a source
but not its export, an exported part fails `xmllint` or an embedding does not open. 77 (skip)
when the corpus or LibreOffice is missing, 2 on a set-up fault.
"""
import argparse
import ctypes
import ctypes.util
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
OLE_OBJECT_TYPE = "application/vnd.openxmlformats-officedocument.oleobject"
MAX_ENTRIES = 4096  # entries of one embedding walked; more is taken for a fault
MAX_DEPTH = 64


class CompoundFiles:
    """Opens compound files in memory through libgsf's reader (None when libgsf is missing)."""

    def __init__(self):
        name = ctypes.util.find_library("gsf-1") or "libgsf-1.so.114"
        gobject = ctypes.util.find_library("gobject-2.0") or "libgobject-2.0.so.0"
        self.gsf, self.gobject = ctypes.CDLL(name), ctypes.CDLL(gobject)
        g = self.gsf
        g.gsf_init.restype = None
        g.gsf_input_memory_new.restype = ctypes.c_void_p
        g.gsf_input_memory_new.argtypes = [ctypes.c_char_p, ctypes.c_int64, ctypes.c_int]
        g.gsf_infile_msole_new.restype = ctypes.c_void_p
        g.gsf_infile_msole_new.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        g.gsf_infile_num_children.restype = ctypes.c_int
        g.gsf_infile_num_children.argtypes = [ctypes.c_void_p]
        g.gsf_infile_child_by_index.restype = ctypes.c_void_p
        g.gsf_infile_child_by_index.argtypes = [ctypes.c_void_p, ctypes.c_int]
        g.gsf_input_size.restype = ctypes.c_int64
        g.gsf_input_size.argtypes = [ctypes.c_void_p]
        g.gsf_input_remaining.restype = ctypes.c_int64
        g.gsf_input_remaining.argtypes = [ctypes.c_void_p]
        g.gsf_input_read.restype = ctypes.c_void_p
        g.gsf_input_read.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]
        self.gobject.g_object_unref.restype = None
        self.gobject.g_object_unref.argtypes = [ctypes.c_void_p]
        # libgsf drops a directory entry larger than the file with a logged assertion and
        # opens the rest: every message logged while a file is walked makes it a fault.
        glib = ctypes.CDLL(ctypes.util.find_library("glib-2.0") or "libglib-2.0.so.0")
        self.messages = []
        log = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)
        self._handler = log(lambda domain, level, message, data: self.messages.append(
            (message or b"").decode("utf-8", "replace")))
        glib.g_log_set_default_handler.restype = ctypes.c_void_p
        glib.g_log_set_default_handler.argtypes = [log, ctypes.c_void_p]
        glib.g_log_set_default_handler(self._handler, None)
        g.gsf_init()

    def problem(self, data):
        """None when data opens as a compound file whose every stream reads to its end."""
        del self.messages[:]
        fault = self._walk(data)
        if fault is None and self.messages:
            fault = "libgsf: " + self.messages[0]
        return fault

    def _walk(self, data):
        g, unref = self.gsf, self.gobject.g_object_unref
        keep = ctypes.create_string_buffer(data, len(data))  # libgsf reads it in place
        source = g.gsf_input_memory_new(keep, len(data), 0)
        if not source:
            return "no memory input"
        root = g.gsf_infile_msole_new(source, None)
        unref(source)
        if not root:
            return "does not open as a compound file"
        held, stack, entries, fault = [root], [(root, 0)], 0, None
        try:
            while stack and fault is None:
                storage, depth = stack.pop()
                for i in range(g.gsf_infile_num_children(storage)):
                    entries += 1
                    if entries > MAX_ENTRIES:
                        fault = "more than %d entries" % MAX_ENTRIES
                        break
                    child = g.gsf_infile_child_by_index(storage, i)
                    if not child:
                        fault = "entry %d of a storage does not open" % i
                        break
                    held.append(child)
                    if g.gsf_infile_num_children(child) >= 0:
                        if depth + 1 > MAX_DEPTH:
                            fault = "storages nested deeper than %d" % MAX_DEPTH
                            break
                        stack.append((child, depth + 1))
                        continue
                    while g.gsf_input_remaining(child) > 0:
                        if not g.gsf_input_read(child, min(4096, g.gsf_input_remaining(child)), None):
                            fault = "a stream does not read to its end"
                            break
                    if fault:
                        break
        finally:
            for o in reversed(held):
                unref(o)
        return fault


def embedding_parts(z):
    """Names of the package's embedded-object parts."""
    overrides, defaults = rc.content_types(z)
    names = []
    for info in z.infolist():
        name = info.filename
        kind = overrides.get("/" + name.lower())
        if kind is None:
            kind = defaults.get(os.path.splitext(name)[1][1:].lower(), "")
        kind = kind.split(";")[0].strip().lower()
        if kind == OLE_OBJECT_TYPE or (name.startswith("word/embeddings/") and name.lower().endswith(".bin")):
            names.append(name)
    return names


def check_export(package, scratch, cfb):
    """Problems of an exported package: XML parts under xmllint, embeddings that do not open."""
    problems = rc.check_xml_parts(package, scratch)
    try:
        with zipfile.ZipFile(package) as z:
            for name in embedding_parts(z):
                info = z.getinfo(name)
                if info.file_size > rc.PART_LIMIT:
                    problems.append("%s: larger than %d bytes" % (name, rc.PART_LIMIT))
                    continue
                fault = cfb.problem(z.read(name))
                if fault:
                    problems.append("%s: %s" % (name, fault))
    except zipfile.BadZipFile as e:
        problems.append("not a zip archive (%s)" % e)
    return problems


class OdtOffice(rc.Office):
    FILTER = "odt"
    count = staticmethod(lambda odt: count_objects(odt))  # what is read of each ODT file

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
                counts[key] = self.count(out)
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
    try:
        cfb = CompoundFiles()
    except OSError as e:
        print("drawing_client_check: libgsf does not load (%s)" % e, file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="drawcheck")
    try:
        items, names, failed, faults = [], {}, [], []
        embeddings = 0
        for key, path, name in rows:
            exported = os.path.join(work, key + "x.docx")
            code, _, _ = rc.run([args.qmhost, "roundtrip", path, "-o", exported])
            if code != 0 or not os.path.isfile(exported):
                failed.append(name)
                continue
            faults += ["%s: %s" % (name, p) for p in check_export(exported, os.path.join(work, key + "xml"), cfb)]
            try:
                with zipfile.ZipFile(exported) as z:
                    embeddings += len(embedding_parts(z))
            except zipfile.BadZipFile:
                pass
            items += [(key, path), (key + "x", exported)]
            names[key] = name
        office = OdtOffice(args.soffice, work, args.jobs, args.timeout)
        counts, lost, _ = office.convert_all(items, 8, args.jobs)
        same = total = 0
        # Per kind: files whose count is equal, and the objects in sources and exports.
        kinds = {"pictures": [0, 0, 0, 0], "objects": [0, 0, 0, 0]}  # equal, files, source, export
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
            if before is None or after is None:
                continue
            for i, kind in enumerate(("pictures", "objects")):
                if before[i] == 0 and after[i] == 0:
                    continue
                k = kinds[kind]
                k[0] += before[i] == after[i]
                k[1] += 1
                k[2] += before[i]
                k[3] += after[i]
        for name in failed:
            print("%s: the round trip fails" % name)
        for name in unread:
            print("%s: LibreOffice does not read the export" % name)
        for fault in faults:
            print(fault)
        for kind, (equal, files, source, export) in kinds.items():
            print("%s as LibreOffice reads them: %d of %d files equal, %d in the sources, %d in the exports"
                  % (kind, equal, files, source, export))
        print("exported embeddings opened as compound files: %d, exported packages under xmllint: %d, faults: %d"
              % (embeddings, len(names), len(faults)))
        print("drawing objects as LibreOffice reads them: %d of %d files equal" % (same, total + len(failed)))
        return 1 if failed or unread or faults else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
