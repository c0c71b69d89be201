#!/usr/bin/env python3
"""Reads a spreadsheet with openpyxl, an implementation of the format of its
own, and prints what the tests look at as JSON: per sheet its name, frozen
cell, auto-filter range and rows of cells (value, type, number format, bold,
and for a formula its text and the value it was saved with)."""
import datetime
import json
import sys

import openpyxl


def cell_json(cell, cached):
    value = cell.value
    out = {"type": cell.data_type, "format": cell.number_format, "bold": bool(cell.font and cell.font.b)}
    if isinstance(value, (datetime.datetime, datetime.date)):
        out["type"] = "d"
        out["value"] = value.strftime("%Y-%m-%d %H:%M")
    elif isinstance(value, str) and value.startswith("="):
        out["type"] = "f"
        out["formula"] = value
        out["value"] = cached.value
    else:
        out["value"] = value
    return out


def main(path):
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for ws in formulas.worksheets:
        wv = values[ws.title]
        rows = []
        for row, row_values in zip(ws.iter_rows(), wv.iter_rows()):
            rows.append([cell_json(c, v) for c, v in zip(row, row_values)])
        sheets.append({
            "name": ws.title,
            "freeze": ws.freeze_panes,
            "autofilter": ws.auto_filter.ref,
            "rows": rows,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
