#!/usr/bin/env python3
"""Checks rovat's tidy CSV (one row per report, day and line) against its
30-column CSV of the same reports: for every report the amounts of its rows
sum to the totals of its row there, with exact decimals.

    check_lines.py LINES_CSV TOTALS_CSV

Exits 1 with one line per mismatch.
"""
import csv
import datetime
import sys
from decimal import Decimal

HEADER = ["file", "employee_name", "week_ending_iso", "day", "date_iso", "line", "miles", "amount", "description"]
EXPENSE_LINES = ["hotel", "breakfast", "lunch", "dinner", "air_rail_bus", "cab_limo", "rental_car", "parking_tolls",
                 "gasoline", "telephone", "business_conferences", "other_a", "other_b", "other_c"]
ADVANCES = ["advance_cash", "advance_air_fare", "advance_other"]
DAYS = ["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"]


def read(path):
    with open(path, "rb") as f:
        raw = f.read()
    if not raw.endswith(b"\r\n") or b"\n" in raw.replace(b"\r\n", b""):
        print("%s: every line must end in CRLF" % path)
        sys.exit(1)
    return list(csv.DictReader(raw.decode("utf-8").splitlines()))


def main():
    problems = []
    with open(sys.argv[1], "rb") as f:
        first = f.readline().decode("utf-8").rstrip("\r\n").split(",")
    if first != HEADER:
        problems.append("header %r" % first)
    rows, reports = read(sys.argv[1]), read(sys.argv[2])
    by_file = {}
    for row in rows:
        by_file.setdefault(row["file"], []).append(row)
    for report in reports:
        name = report["file"]
        mine = by_file.pop(name, [])
        sums = {key: Decimal(0) for key in EXPENSE_LINES + ADVANCES + ["mileage", "miles"]}
        for row in mine:
            amount = Decimal(row["amount"])
            if row["line"] not in sums:
                problems.append("%s: unknown line %r" % (name, row["line"]))
                continue
            sums[row["line"]] += amount
            if row["line"] == "mileage":
                sums["miles"] += Decimal(row["miles"])
            elif row["miles"] != "":
                problems.append("%s: miles on a %s row" % (name, row["line"]))
            if amount == 0 and not (row["line"] == "mileage" and Decimal(row["miles"]) != 0):
                problems.append("%s: a row without an amount: %r" % (name, row))
            if row["employee_name"] != report["employee_name"] or row["week_ending_iso"] != report["week_ending_iso"]:
                problems.append("%s: name or week differ from the report's: %r" % (name, row))
            check_day(name, row, report["week_ending_iso"], problems)
        for key in EXPENSE_LINES + ADVANCES:
            if sums[key] != Decimal(report[key]):
                problems.append("%s: %s rows sum to %s, the report's total is %s" % (name, key, sums[key], report[key]))
        if sums["mileage"] != Decimal(report["mileage_total"]):
            problems.append("%s: mileage %s, total %s" % (name, sums["mileage"], report["mileage_total"]))
        # The program's totals keep their field's width: miles modulo 10^5,
        # the expenses modulo 10^6.
        if sums["miles"] % 100000 != Decimal(report["total_miles"]):
            problems.append("%s: miles %s, total %s" % (name, sums["miles"], report["total_miles"]))
        expenses = (sums["mileage"] + sum(sums[k] for k in EXPENSE_LINES)) % 1000000
        if expenses != Decimal(report["total_expenses"]):
            problems.append("%s: expenses %s, total %s" % (name, expenses, report["total_expenses"]))
    for name in by_file:
        problems.append("%s: rows for a report the totals do not have" % name)
    for p in problems[:40]:
        print(p)
    sys.exit(1 if problems else 0)


def check_day(name, row, ending, problems):
    if row["line"] in ADVANCES:
        if row["day"] or row["date_iso"]:
            problems.append("%s: an advance with a day: %r" % (name, row))
        return
    if row["day"] not in DAYS:
        problems.append("%s: day %r" % (name, row["day"]))
        return
    if not ending:
        if row["date_iso"]:
            problems.append("%s: a date without a week-ending date: %r" % (name, row))
        return
    date = datetime.date.fromisoformat(row["date_iso"])
    back = (datetime.date.fromisoformat(ending) - date).days
    if not 0 <= back <= 6 or DAYS[date.isoweekday() % 7] != row["day"]:
        problems.append("%s: %s is not the %s of the week ending %s" % (name, row["date_iso"], row["day"], ending))


if __name__ == "__main__":
    main()
