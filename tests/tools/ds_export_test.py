"""Runs ds_export on a generated CSV file of 70,000 records (quotes,
ampersands, angle brackets, CR LF inside quoted values, non-ASCII text)
and judges both files with independent readers: xmllint and xml.etree
for the XML data packet, xlrd for the spreadsheet.

    ds_export_test.py DS_EXPORT
"""
import io
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from export_peer import open_workbook

RECORDS = 70000


def note(i):
    if i % 7 == 0:
        return 'say "hi" & <bye>'
    if i % 11 == 0:
        return "line1\r\nline2"
    if i % 13 == 0:
        return "\u0141\u00f3d\u017a"
    return "plain %d" % i


def quoted(v):
    return '"' + v.replace('"', '""') + '"' if any(c in v for c in ',"\r\n') else v


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        csv_path = os.path.join(d, "in.csv")
        xml_path = os.path.join(d, "out.xml")
        xls_path = os.path.join(d, "out.xls")
        with open(csv_path, "w", encoding="utf-8", newline="") as f:
            f.write("NAME,NOTE,QTY\r\n")
            for i in range(1, RECORDS + 1):
                f.write("n%d,%s,%d\r\n" % (i, quoted(note(i)), i))
        run = subprocess.run([tool, csv_path, xml_path, xls_path], capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        assert run.stdout == "%d records\n" % RECORDS, run.stdout

        lint = subprocess.run(["xmllint", "--noout", xml_path], capture_output=True, text=True)
        assert lint.returncode == 0, lint.stderr
        root = ET.parse(xml_path).getroot()
        names = [f.get("attrname") for f in root.iter("FIELD")]
        assert names == ["NAME", "NOTE", "QTY"], names
        rows = list(root.iter("ROW"))
        assert len(rows) == RECORDS, len(rows)
        for i in (1, 7, 11, 13, 69999, RECORDS):
            row = rows[i - 1]
            want = {"NAME": "n%d" % i, "NOTE": note(i), "QTY": str(i)}
            assert dict(row.attrib) == want, (i, row.attrib, want)

        # More than 16,384 rows: xlrd reads them with its ceiling raised.
        log = io.StringIO()
        book = open_workbook(xls_path, log, tall=True)
        assert log.getvalue() == "", log.getvalue()
        sheet = book.sheet_by_index(0)
        assert (book.biff_version, book.codepage) == (20, 1250), (book.biff_version, book.codepage)
        assert (sheet.nrows, sheet.ncols) == (65536, 3), (sheet.nrows, sheet.ncols)
        assert sheet.row_values(0) == ["NAME", "NOTE", "QTY"], sheet.row_values(0)
        for i in (1, 7, 11, 13, 65535):
            want = ["n%d" % i, note(i), str(i)]
            assert sheet.row_values(i) == want, (i, sheet.row_values(i), want)
    print("ds_export: %d records checked" % RECORDS)


main()
