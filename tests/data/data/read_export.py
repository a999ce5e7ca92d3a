# Reads an exported grid back with Python's own readers and prints it for the
# tests: one line per table row, cells as hex of their UTF-8 text separated by
# blanks ("-" for an empty cell). Lines starting with "#" carry extra facts.
import csv
import datetime
import re
import sys
import zipfile
import xml.etree.ElementTree as ET
from html.parser import HTMLParser


def emit(cells):
    print(" ".join(c.encode("utf-8").hex() or "-" for c in cells))


def read_csv(path, sep):
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f, delimiter=sep):
            emit(row)


class TableReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.rows, self.cell, self.classes = set(), [], None, []

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""
            cls = dict(attrs).get("class")
            if cls:
                self.classes.append(cls)

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    p = TableReader()
    p.feed(text)
    p.close()
    print("#tags " + " ".join(sorted(p.tags)))
    print("#classes " + " ".join(sorted(set(p.classes))))
    styles = re.findall(r"\.(column\d+) \{", text)
    print("#styles " + " ".join(styles))
    title = re.search(r"<title>(.*?)</title>", text, re.S)
    print("#title " + (title.group(1).replace("\n", " ") if title else ""))
    for r in p.rows:
        emit(r)


def read_xml(path):
    root = ET.parse(path).getroot()
    print("#root %s %s" % (root.tag, root.get("Version")))
    for f in root.iter("FIELD"):
        name = f.get("ATTRNAME").replace("\r", "\\r").replace("\n", "\\n")
        print("#field %s %s %s" % (name, f.get("FIELDTYPE"), f.get("WIDTH")))
        print("#attrname " + (f.get("ATTRNAME").encode("utf-8").hex() or "-"))
    # Attribute names carry what a name cannot hold as "_xHHHH_".
    for row in root.iter("ROW"):
        emit([unescape_ooxml(k) + "=" + v for k, v in row.attrib.items()])


def unescape_ooxml(s):
    s = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)
    # Characters beyond 16 bits come as two escapes of their UTF-16 halves.
    return s.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "surrogatepass")


def number_formats(z, ns):
    """The number format code of each cell style (index of cellXfs)."""
    if "xl/styles.xml" not in z.namelist():
        return []
    styles = ET.fromstring(z.read("xl/styles.xml"))
    codes = {f.get("numFmtId"): f.get("formatCode") for f in styles.iter("{%s}numFmt" % ns["m"])}
    xfs = styles.find("m:cellXfs", ns)
    return [codes.get(xf.get("numFmtId"), "") for xf in (xfs if xfs is not None else [])]


def serial_text(value, code):
    """A date serial of the 1900 system (with its 29 February 1900) as text."""
    serial = float(value)
    base = datetime.datetime(1899, 12, 31) if serial < 61 else datetime.datetime(1899, 12, 30)
    moment = base + datetime.timedelta(seconds=round(serial * 86400))
    form = ("%Y-%m-%d" if "y" in code else "") + (" " if "y" in code and "h" in code else "") + \
        ("%H:%M:%S" if "h" in code else "")
    return moment.strftime(form)


def read_xlsx(path):
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    with zipfile.ZipFile(path) as z:
        formats = number_formats(z, ns)
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
                shared.append(unescape_ooxml("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"]))))
        sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    setup = sheet.find("m:pageSetup", ns)
    print("#orientation " + (setup.get("orientation") if setup is not None else "default"))
    print("#formulas %d" % len(sheet.findall(".//m:f", ns)))
    print("#cols " + " ".join(c.get("width") for c in sheet.findall(".//m:col", ns)))
    grid = {}
    for c in sheet.iter("{%s}c" % ns["m"]):
        m = re.match(r"([A-Z]+)(\d+)", c.get("r"))
        col = 0
        for ch in m.group(1):
            col = col * 26 + ord(ch) - 64
        v = c.find("m:v", ns)
        value = v.text if v is not None else ""
        kind = c.get("t")
        if kind == "s":
            value = shared[int(value)]
        elif kind == "b":
            value = "TRUE" if value == "1" else "FALSE"
        elif c.get("s") and int(c.get("s")) < len(formats) and re.search("[yh]", formats[int(c.get("s"))]):
            value = serial_text(value, formats[int(c.get("s"))])
        grid[(int(m.group(2)), col)] = value
    rows = max((r for r, _ in grid), default=0)
    cols = max((c for _, c in grid), default=0)
    for r in range(1, rows + 1):
        emit([grid.get((r, c), "") for c in range(1, cols + 1)])


def read_docx(path):
    w = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

    def text_of(node):
        out = ""
        for e in node.iter():
            if e.tag == w + "t":
                out += e.text or ""
            elif e.tag == w + "br":
                out += "\n"
            elif e.tag == w + "tab":
                out += "\t"
        return out

    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        body = ET.fromstring(z.read("word/document.xml")).find(w + "body")
    print("#parts " + " ".join(sorted(names)))
    size = body.find(w + "sectPr/" + w + "pgSz")
    print("#orientation " + (size.get(w + "orient") or "portrait"))
    fonts = body.find(".//" + w + "rFonts")
    print("#font " + (fonts.get(w + "ascii") if fonts is not None else ""))
    for p in body.findall(w + "p"):
        print("#paragraph " + text_of(p))
    for tr in body.find(w + "tbl").findall(w + "tr"):
        emit([text_of(tc) for tc in tr.findall(w + "tc")])


def run(kind, path, extra):
    {"csv": lambda: read_csv(path, extra), "html": lambda: read_html(path), "xml": lambda: read_xml(path),
     "xlsx": lambda: read_xlsx(path), "docx": lambda: read_docx(path)}[kind]()


def serve():
    """One request a line (kind, path and the hex of the extra argument,
    tab-separated); each answer ends with "#end ok" or "#end error ..."."""
    import contextlib
    import io
    for line in sys.stdin:
        kind, path, extra = line.rstrip("\n").split("\t")
        out = io.StringIO()
        try:
            with contextlib.redirect_stdout(out):
                run(kind, path, bytes.fromhex(extra).decode("utf-8"))
            status = "ok"
        except Exception as e:  # the answer says what the reader refused
            status = "error " + repr(e).replace("\n", " ")
        sys.stdout.write(out.getvalue() + "#end " + status + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve()
    else:
        run(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "")
