"""Reads the export files with independent parsers and prints what they hold.

  export_peer.py xml FILE   xml.etree: one line per FIELD ("F") and ROW ("R"),
                            each attribute as " name=HEX" (HEX: its UTF-8 bytes)
  export_peer.py xls FILE   xlrd 1.2: "biff V cp N rows R cols C log HEX", then
                            "cell R C t HEX" (text), "cell R C n VALUE" (number)
                            or "cell R C e -" (empty) for every cell
  export_peer.py xls-tall FILE
                            the same for a sheet of more than 16,384 rows: xlrd
                            refuses those in BIFF2-7 files (the row count of the
                            old formats), so its ceiling is raised to 65,536
  export_peer.py cp1250 HEX the bytes of that UTF-8 text in Python's cp1250 codec
                            (errors="replace"), as HEX
"""
import io
import sys
import xml.etree.ElementTree as ET


def hexof(text):
    return text.encode("utf-8").hex().upper() or "-"


def attrs(element):
    return "".join(" %s=%s" % (k, hexof(v)) for k, v in element.attrib.items())


def dump_xml(path):
    root = ET.parse(path).getroot()
    for field in root.iter("FIELD"):
        print("F" + attrs(field))
    for row in root.iter("ROW"):
        print("R" + attrs(row))


def open_workbook(path, log, tall=False):
    """xlrd's book of PATH, its messages written to LOG; TALL raises the
    row ceiling of the old formats from 16,384 to 65,536."""
    import xlrd

    if tall and not getattr(xlrd.sheet.Sheet, "_tall", False):
        init = xlrd.sheet.Sheet.__init__

        def tall_init(self, *args, **kwargs):
            init(self, *args, **kwargs)
            self.utter_max_rows = 65536

        xlrd.sheet.Sheet.__init__ = tall_init
        xlrd.sheet.Sheet._tall = True
    return xlrd.open_workbook(path, logfile=log, verbosity=0)


def dump_xls(path, tall=False):
    import xlrd

    log = io.StringIO()
    book = open_workbook(path, log, tall)
    sheet = book.sheet_by_index(0)
    print("biff %d cp %s rows %d cols %d log %s sheets %d"
          % (book.biff_version, book.codepage, sheet.nrows, sheet.ncols, hexof(log.getvalue()), book.nsheets))
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                print("cell %d %d t %s" % (r, c, hexof(cell.value)))
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                print("cell %d %d n %r" % (r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_EMPTY:
                print("cell %d %d e -" % (r, c))
            else:
                print("cell %d %d ? %r" % (r, c, cell.value))


def main():
    mode, arg = sys.argv[1], sys.argv[2]
    if mode == "xml":
        dump_xml(arg)
    elif mode in ("xls", "xls-tall"):
        dump_xls(arg, mode == "xls-tall")
    elif mode == "cp1250":
        print(bytes.fromhex(arg).decode("utf-8", errors="surrogateescape")
              .encode("cp1250", errors="replace").hex().upper())


if __name__ == "__main__":
    main()
