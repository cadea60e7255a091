"""Column positions of fixed-column lines from their record layouts, as
docs/output-files.md writes them (Fortran notation): `fields("1X,F8.4,1P,T21,E10.3")`
gives the (first column, width) of every number field, counted from 1, so that a test
reads a line by its layout and not by the reader under test."""
import re


def _split(fmt):
    """Top-level comma-separated items of a layout."""
    items, depth, cur = [], 0, ""
    for ch in fmt:
        if ch == "," and depth == 0:
            items.append(cur.strip())
            cur = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        cur += ch
    if cur.strip():
        items.append(cur.strip())
    return items


def _expand(fmt):
    out = []
    for item in _split(fmt):
        item = re.sub(r"^[01]P,?", "", item)  # scale factors take no columns
        if not item:
            continue
        m = re.fullmatch(r"(\d*)\((.*)\)", item)
        if m:
            out += _expand(m.group(2)) * int(m.group(1) or 1)
            continue
        m = re.fullmatch(r"(\d*)X", item)
        if m:
            out.append(("X", int(m.group(1) or 1)))
            continue
        m = re.fullmatch(r"T(\d+)", item)
        if m:
            out.append(("T", int(m.group(1))))
            continue
        m = re.fullmatch(r"[FEI](\d+)(\.\d+)?(E\d)?", item)
        if m:
            out.append(("N", int(m.group(1))))
            continue
        raise ValueError(f"layout item {item!r}")
    return out


def fields(fmt):
    col, spots = 1, []
    for what, n in _expand(fmt):
        if what == "X":
            col += n
        elif what == "T":
            col = n
        else:
            spots.append((col, n))
            col += n
    return spots


def read_line(line, fmt):
    """The numbers of `line` at the field positions of `fmt`; asterisks give None."""
    vals = []
    for first, width in fields(fmt):
        text = line[first - 1:first - 1 + width].strip()
        vals.append(None if set(text) == {"*"} else float(text))
    return vals


def read_body(path, fmt, skip=1):
    """Every non-empty line after `skip` heading lines, read by `fmt`: a list of rows."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    return [read_line(l, fmt) for l in lines[skip:] if l.strip()]
