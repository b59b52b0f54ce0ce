#!/usr/bin/env python3
"""Checks rovat's --summary output against a recomputation here, in
Python's decimal, from the report files themselves: each report's totals as
check_export.py computes them, summed by period of the week-ending date.

    check_summary.py table|csv|json month|quarter|year|week OUTPUT DIRECTORY NAME...

Exits 1 with one line per mismatch.
"""
import csv
import io
import json
import os
import sys
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_export  # noqa: E402

COLUMNS = ["total_miles", "mileage_total"] + check_export.LINES + [
    "total_expenses", "total_advances", "balance_due_company", "balance_due_employee"]
HEADINGS = ["Period", "Reports", "Miles", "Mileage", "Hotel", "Breakfast", "Lunch", "Dinner", "Air/rail/bus",
            "Cab/limo", "Rental car", "Parking/tolls", "Gasoline", "Telephone", "Conferences", "Other A", "Other B",
            "Other C", "Expenses", "Advances", "Due company", "Due employee"]


def period_of(date, period):
    if date is None:
        return None
    if period == "month":
        return "%04d-%02d" % (date.year, date.month)
    if period == "quarter":
        return "%04d-Q%d" % (date.year, (date.month + 2) // 3)
    if period == "year":
        return "%04d" % date.year
    year, week, _ = date.isocalendar()
    return "%04d-W%02d" % (year, week)


def expected_rows(period, directory, names):
    """Each period's row, then undated, then the grand total, as text."""
    sums = {}
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            record = f.read()
        totals = check_export.expected(record)["totals"]
        values = [Decimal(totals["total_miles"]), Decimal(totals["mileage_total"])]
        values += [Decimal(totals["line_totals"][line]) for line in check_export.LINES]
        values += [Decimal(totals[k]) for k in COLUMNS[-4:]]
        key = period_of(check_export.calendar_date(check_export.digits(record, 35, 6)), period) or "undated"
        count, acc = sums.get(key, (0, [Decimal(0)] * len(values)))
        sums[key] = (count + 1, [a + v for a, v in zip(acc, values)])
    keys = sorted(k for k in sums if k != "undated") + (["undated"] if "undated" in sums else [])
    rows = [(k, sums[k][0], sums[k][1]) for k in keys]
    grand = [sum((sums[k][1][i] for k in keys), Decimal(0)) for i in range(len(COLUMNS))]
    rows.append(("total", sum(sums[k][0] for k in keys), grand))
    places = [Decimal(1) if c == "total_miles" else Decimal("0.01") for c in COLUMNS]
    return [[k, str(n)] + [str(v.quantize(q)) for v, q in zip(values, places)] for k, n, values in rows]


def split_headings(header):
    # A heading may hold one blank ("Rental car"); columns are two or more apart.
    return [h.strip() for h in header.split("  ") if h.strip()]


def table_rows(text, problems):
    """The table's blocks joined back into rows, checking widths and alignment."""
    rows, headings = None, []
    for block in text.rstrip("\n").split("\n\n"):
        lines = block.split("\n")
        for line in lines:
            if len(line) > 132:
                problems.append("a line of %d columns: %r" % (len(line), line))
        names = split_headings(lines[0])
        # Numbers are right-aligned under their heading.
        ends = [lines[0].index(h) + len(h) for h in names]
        if len(lines) < 3 or lines[-2] != "-" * len(lines[-2]):
            problems.append("no rule before the total row")
        cells = []
        for line in lines[1:]:
            if set(line) <= {"-"}:
                continue
            row = line.split()
            for cell, end in zip(row[1:], ends[1:]):
                if line[end - len(cell):end] != cell:
                    problems.append("%r is not aligned under its heading in %r" % (cell, line))
            cells.append(row)
        headings += names if rows is None else names[1:]
        if rows is None:
            rows = cells
        else:
            if [r[0] for r in rows] != [c[0] for c in cells]:
                problems.append("the blocks have different periods")
            rows = [r + c[1:] for r, c in zip(rows, cells)]
    if headings != HEADINGS:
        problems.append("headings %r" % headings)
    return rows or []


def main():
    fmt, period, output, directory, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    with open(output, "rb") as f:
        raw = f.read().decode("utf-8")
    problems = []
    want = expected_rows(period, directory, names)
    if fmt == "csv":
        if not raw.endswith("\r\n") or "\n" in raw.replace("\r\n", ""):
            problems.append("CSV lines end in CRLF")
        got = list(csv.reader(io.StringIO(raw, newline="")))
        if got[0] != ["period", "reports"] + COLUMNS:
            problems.append("header %r" % got[0])
        got = got[1:]
    elif fmt == "json":
        # Numbers as their literal text: 89.50 must be written as 89.50.
        got = []
        for o in json.loads(raw, parse_float=str, parse_int=str):
            if list(o) != ["period", "reports"] + COLUMNS:
                problems.append("keys %r" % list(o))
            got.append([o.get(k) for k in ["period", "reports"] + COLUMNS])
    else:
        got = table_rows(raw, problems)
    if len(got) != len(want):
        problems.append("%d rows, expected %d: %r" % (len(got), len(want), [r[0] for r in got]))
    for g, w in zip(got, want):
        if g != w:
            problems.append("row %s: %r, expected %r" % (w[0], g, w))
    for p in problems[:40]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
