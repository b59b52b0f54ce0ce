#!/usr/bin/env python3
"""Reads rovat's CSV or JSON export back with the standard parsers and checks
every value against the report files it came from, recomputing the totals
here from the stored digits.

    check_export.py csv|json EXPORT DIRECTORY NAME...

NAME is each exported file in the expected order, as the export names it;
DIRECTORY is where those names are found. Exits 1 with one line per mismatch.
"""
import csv
import datetime
import io
import json
import sys

# The screen's pictures for the bytes the cp437 codec reads as control codes.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
LINES = ["hotel", "breakfast", "lunch", "dinner", "air_rail_bus", "cab_limo", "rental_car", "parking_tolls",
         "gasoline", "telephone", "business_conferences", "other_a", "other_b", "other_c"]
LINE_OFFSETS = [231 + 42 * k for k in range(14)]
CSV_COLUMNS = (["file", "employee_name", "location", "week_ending_date", "week_ending", "trip_purpose",
                "total_miles", "mileage_rate", "mileage_total"] + LINES +
               ["total_expenses", "advance_cash", "advance_air_fare", "advance_other", "total_advances",
                "balance_due_company", "balance_due_employee", "week_ending_iso"])


def text(record, offset, length):
    out = []
    for b in record[offset:offset + length]:
        out.append(LOW_GLYPHS[b] if b < 0x20 else "⌂" if b == 0x7F else bytes([b]).decode("cp437"))
    return "".join(out).rstrip(" ")


def digits(record, offset, length):
    return "".join(chr(b) if 0x30 <= b <= 0x39 else "0" for b in record[offset:offset + length])


def value(record, offset, length):
    return int(digits(record, offset, length))


def decimal(number, decimals):
    if decimals == 0:
        return str(number)
    return "%d.%0*d" % (number // 10 ** decimals, decimals, number % 10 ** decimals)


def calendar_date(six):
    """Six digits as MMDDYY, else YYMMDD; None when neither is a date.
    Two-digit years 00-69 are 2000-2069, 70-99 are 1970-1999."""
    a, b, c = int(six[0:2]), int(six[2:4]), int(six[4:6])
    for year, month, day in ((c, a, b), (a, b, c)):
        try:
            return datetime.date(2000 + year if year < 70 else 1900 + year, month, day)
        except ValueError:
            pass
    return None


def week_dates(record):
    """The week-ending date and the dates of its days, Sunday first (the
    seven days ending on it, each in its weekday's place); "" for no date."""
    ending = calendar_date(digits(record, 35, 6))
    if ending is None:
        return "", [""] * 7
    days = [ending - datetime.timedelta(days=back) for back in range(7)]
    by_weekday = {(d.isoweekday() % 7): d.isoformat() for d in days}
    return ending.isoformat(), [by_weekday[i] for i in range(7)]


def expected(record):
    """Every exported value as the text it must have."""
    miles = [value(record, 193 + 5 * d, 5) for d in range(7)]
    rate = value(record, 228, 3)
    amounts = [[value(record, off + 6 * d, 6) for d in range(7)] for off in LINE_OFFSETS]
    mileage = [((m * rate + 5) // 10) % 10 ** 6 for m in miles]
    line_totals = [sum(a) % 10 ** 8 for a in amounts]
    mileage_total = sum(mileage) % 10 ** 8
    expenses = (mileage_total + sum(line_totals)) % 10 ** 8
    advances = sum(value(record, off, 6) for off in (819, 825, 831)) % 10 ** 8
    difference = (expenses - advances) % 10 ** 8
    # A difference whose first of eight digits is 9 counts as negative.
    if difference // 10 ** 7 == 9:
        company, employee = (advances - expenses) % 10 ** 8, 0
    else:
        company, employee = 0, difference
    daily = [(mileage[d] + sum(a[d] for a in amounts)) % 10 ** 8 for d in range(7)]

    date = digits(record, 35, 6)
    shown, started = "", False
    for i, c in enumerate(date):
        if i in (2, 4):
            shown += "/"
        started = started or c != "0"
        shown += c if started else " "

    ending_iso, dates_iso = week_dates(record)
    v = {
        "employee_name": text(record, 0, 25),
        "location": text(record, 25, 10),
        "week_ending_date": date,
        "week_ending_iso": ending_iso,
        "week_ending": shown.strip(" "),
        "trip_purpose": text(record, 41, 40),
        "itinerary_from": [text(record, 81 + 8 * d, 8) for d in range(7)],
        "itinerary_to": [text(record, 137 + 8 * d, 8) for d in range(7)],
        "allowable_miles": [str(m) for m in miles],
        "mileage_rate": decimal(rate, 3),
    }
    for k, name in enumerate(LINES):
        v[name] = [decimal(a, 2) for a in amounts[k]]
    for name, off in (("advance_cash", 819), ("advance_air_fare", 825), ("advance_other", 831)):
        v[name] = decimal(value(record, off, 6), 2)
    v["conferences"] = [{
        "date": digits(record, 837 + 6 * i, 6),
        "place": text(record, 897 + 10 * i, 10),
        "names": text(record, 997 + 20 * i, 20),
        "purpose": text(record, 1197 + 15 * i, 15),
        "amount": decimal(value(record, 1347 + 6 * i, 6), 2),
    } for i in range(10)]
    v["notes"] = [text(record, 1407 + 65 * i, 65) for i in range(4)]
    v["day_of_month"] = [digits(record, 1667 + 2 * d, 2) for d in range(7)]
    v["dates_iso"] = dates_iso
    v["totals"] = {
        "total_miles": str(sum(miles) % 10 ** 5),
        "mileage_amount": [decimal(m, 2) for m in mileage],
        "mileage_total": decimal(mileage_total, 2),
        "line_totals": {name: decimal(line_totals[k], 2) for k, name in enumerate(LINES)},
        "total_expenses": decimal(expenses, 2),
        "total_advances": decimal(advances, 2),
        "balance_due_company": decimal(company, 2),
        "balance_due_employee": decimal(employee, 2),
        "daily_totals": [decimal(t, 2) for t in daily],
    }
    return v


def csv_row(name, v):
    t = v["totals"]
    row = {"file": name, "total_miles": t["total_miles"], "mileage_total": t["mileage_total"]}
    for key in ("employee_name", "location", "week_ending_date", "week_ending", "trip_purpose", "mileage_rate",
                "advance_cash", "advance_air_fare", "advance_other", "week_ending_iso"):
        row[key] = v[key]
    for name in LINES:
        row[name] = t["line_totals"][name]
    for key in ("total_expenses", "total_advances", "balance_due_company", "balance_due_employee"):
        row[key] = t[key]
    return [row[c] for c in CSV_COLUMNS]


def compare(where, got, want, problems):
    if type(got) is not type(want):
        problems.append("%s: %r, expected %r" % (where, got, want))
    elif isinstance(want, dict):
        if list(got) != list(want):
            problems.append("%s: keys %s, expected %s" % (where, list(got), list(want)))
        for key in want:
            if key in got:
                compare(where + "." + key, got[key], want[key], problems)
    elif isinstance(want, list):
        if len(got) != len(want):
            problems.append("%s: %d elements, expected %d" % (where, len(got), len(want)))
        for i, (g, w) in enumerate(zip(got, want)):
            compare("%s[%d]" % (where, i), g, w, problems)
    elif got != want:
        problems.append("%s: %r, expected %r" % (where, got, want))


def main():
    fmt, export_path, directory, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    records = []
    for name in names:
        with open(directory + "/" + name, "rb") as f:
            records.append(f.read())
    with open(export_path, "rb") as f:
        raw = f.read()
    problems = []
    if fmt == "csv":
        lines = raw.split(b"\r\n")
        if lines[-1] != b"" or any(b"\n" in line for line in lines):
            problems.append("lines must end in CRLF, every one of them")
        rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
        compare("header", rows[0] if rows else None, CSV_COLUMNS, problems)
        compare("rows", rows[1:], [csv_row(n, expected(r)) for n, r in zip(names, records)], problems)
    else:
        # Numbers as their literal text: 89.50 must be written as 89.50.
        got = json.loads(raw.decode("utf-8"), parse_float=lambda s: "float " + s, parse_int=lambda s: "int " + s)
        want = []
        for name, record in zip(names, records):
            v = {"file": name}
            v.update(expected(record))
            del v["week_ending"]  # the CSV's alone
            want.append(v)
        compare("reports", got, mark_numbers(want), problems)
    for p in problems[:40]:
        print(p)
    sys.exit(1 if problems else 0)


def mark_numbers(v, key=""):
    """The expected JSON values: amounts and the rate are numbers with a point,
    miles integers, everything else (text, dates) strings."""
    strings = {"file", "employee_name", "location", "week_ending_date", "trip_purpose", "itinerary_from",
               "itinerary_to", "place", "names", "purpose", "notes", "day_of_month", "date", "week_ending_iso",
               "dates_iso"}
    if isinstance(v, dict):
        return {k: mark_numbers(x, k) for k, x in v.items()}
    if isinstance(v, list):
        return [mark_numbers(x, key) for x in v]
    if key in strings:
        return v
    return ("float " if "." in v else "int ") + v


if __name__ == "__main__":
    main()
