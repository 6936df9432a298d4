#!/usr/bin/env python3
"""Writes the performance table from benchmark results.

Reads the rows (which benchmark gives each figure, its unit and goal) from a goals file
(bench/goals.json) and the Google Benchmark JSON files of a results folder (one file a
benchmark program, as `--benchmark_out_format=json` writes them), and prints a Markdown page:
the run's facts, one table with the median figure, the goal and whether it is met, and then the
notes file, as written.

Usage: tools/bench-report.py --goals FILE --results DIR [--notes FILE] [--facts FILE] [--out FILE]

The facts file is JSON: {"cores": N, "pinned": "...", ...}; each key becomes a line of the page's
head (see FACT_LINES). A row whose benchmark did not run, or failed, says so in the table, and
the script exits with 1 after writing the page.
"""
import argparse
import fnmatch
import glob
import json
import os
import re
import statistics
import sys

# Seconds in each unit a row may use.
UNITS = {"ns": 1e-9, "µs": 1e-6, "us": 1e-6, "ms": 1e-3, "s": 1.0}
# The run-name suffixes Google Benchmark adds for the options a benchmark was registered with.
SUFFIX = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[0-9.]+|real_time|manual_time|threads:\d+)")
FACT_LINES = [
    ("date", "Measured {}"),
    ("commit", "at commit `{}`"),
    ("cores", "on a machine of {} cores"),
    ("cpu", "({})"),
    ("pinned", "pinned with `taskset -c {}`"),
    ("glPinned", "(the drawn frames on `taskset -c {}`)"),
    ("repetitions", "{} repetitions of each benchmark, the median of them"),
    ("load", "load average {}"),
]


class ReportError(Exception):
    pass


def base_name(run_name):
    return SUFFIX.sub("", run_name)


def load_results(folder):
    """{bench: [entry, ...]} from every <bench>.json in the folder."""
    results = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        results[os.path.splitext(os.path.basename(path))[0]] = data.get("benchmarks", [])
    return results


def seconds(entry, key):
    unit = entry.get("time_unit", "ns")
    return entry[key] * UNITS[unit]


def measure(entry, how):
    """The entry's figure in seconds (or, for value:NAME, in the row's own unit)."""
    if how in ("cpu_time", "real_time"):
        return seconds(entry, how)
    if how == "per_item":
        rate = entry.get("items_per_second")
        if not rate:
            raise ReportError("no items_per_second")
        return 1.0 / rate
    kind, _, name = how.partition(":")
    if kind in ("counter", "value") and name:
        if name not in entry:
            raise ReportError(f"no counter {name}")
        return float(entry[name])
    raise ReportError(f"unknown measure {how!r}")


def medians(entries, pattern):
    """{run: (median entry or None, error or None)} for the runs matching the pattern.

    The median aggregate when the benchmark ran with repetitions; else the median of the
    iteration entries themselves (one run: that run)."""
    runs = {}
    for e in entries:
        name = base_name(e.get("run_name", e.get("name", "")))
        if not fnmatch.fnmatchcase(name, pattern):
            continue
        runs.setdefault(name, []).append(e)
    out = {}
    for name, es in runs.items():
        failed = [e for e in es if e.get("error_occurred")]
        if failed:
            out[name] = (None, failed[0].get("error_message", "failed"))
            continue
        median = [e for e in es if e.get("run_type") == "aggregate" and e.get("aggregate_name") == "median"]
        if median:
            out[name] = (median[0], None)
            continue
        plain = [e for e in es if e.get("run_type", "iteration") == "iteration"]
        if plain:
            out[name] = (plain, None)
        else:
            out[name] = (None, "no median")
    return out


def figure(row, results):
    """(value in the row's unit, detail) for a row; raises ReportError when there is none."""
    entries = results.get(row["bench"])
    if entries is None:
        raise ReportError(f"bench_{row['bench']} did not run")
    found = medians(entries, row["run"])
    if not found:
        raise ReportError(f"no run {row['run']} in bench_{row['bench']}")
    how = row["measure"]
    scale = 1.0 if how.startswith("value:") else 1.0 / UNITS[row["unit"]]
    values = {}
    for name, (entry, error) in found.items():
        if error:
            raise ReportError(f"{name}: {error}")
        if isinstance(entry, list):
            values[name] = statistics.median(measure(e, how) for e in entry) * scale
        else:
            values[name] = measure(entry, how) * scale
    if len(values) == 1:
        return next(iter(values.values())), ""
    if row.get("across") != "max":
        raise ReportError(f"{row['run']} matches {len(values)} runs and the row says not how to join them")
    worst = max(values, key=lambda n: values[n])
    best = min(values.values())
    return values[worst], f"worst of {len(values)}: `{worst}`; best {number(best)}"


def number(x):
    if float(x).is_integer() and abs(x) < 1e6:
        return str(int(x))
    if abs(x) >= 100:
        return f"{x:.0f}"
    if abs(x) >= 10:
        return f"{x:.1f}"
    if abs(x) >= 1:
        return f"{x:.2f}"
    return f"{x:.3g}"


def goal_text(row, figures):
    """(goal cell, met cell) of a row."""
    unit = row["unit"]
    value = figures.get(row["id"])
    if "goalRatio" in row:
        ratio = row["goalRatio"]
        base = figures.get(ratio["of"])
        text = f"≤ {number(ratio['max'])}× {ratio['of']}"
        if value is None or base is None:
            return text, "—"
        limit = ratio["max"] * base
        return f"≤ {number(ratio['max'])}× `{ratio['of']}` ({number(limit)} {unit})", met(value <= limit, value / base, "×")
    if "goal" not in row:
        return "—", "—"
    text = f"≤ {number(row['goal'])} {unit}"
    if "stretch" in row:
        text += f" (stretch {number(row['stretch'])} {unit})"
    if value is None:
        return text, "—"
    cell = "yes" if value <= row["goal"] else f"**no** ({number(value / row['goal'])}× the goal)"
    if "stretch" in row and value <= row["goal"]:
        cell += "; stretch " + ("yes" if value <= row["stretch"] else "no")
    return text, cell


def met(ok, ratio, sign):
    return "yes" if ok else f"**no** ({number(ratio)}{sign})"


def facts_line(facts):
    line = ""
    for key, template in FACT_LINES:
        if key not in facts:
            continue
        part = template.format(facts[key])
        # A part in brackets qualifies the one before it.
        line += (" " if part.startswith("(") or not line else ", ") + part
    if not line:
        return ""
    line = line.strip() + "."
    return line[0].upper() + line[1:]


def report(goals, results, facts, notes):
    rows = goals["rows"]
    ids = [r["id"] for r in rows]
    if len(set(ids)) != len(ids):
        raise ReportError("two rows have the same id")
    figures, details, problems = {}, {}, []
    for row in rows:
        try:
            figures[row["id"]], details[row["id"]] = figure(row, results)
        except ReportError as e:
            problems.append(f"{row['id']}: {e}")
            details[row["id"]] = str(e)
    lines = ["# Performance", "",
             "Generated by `scripts/bench` (release build; the rows and goals are in `bench/goals.json`, the",
             "benchmarks in `bench/`). Do not edit the table by hand: run `scripts/bench` again.", ""]
    head = facts_line(facts)
    if head:
        lines += [head, ""]
    lines += ["| id | what | median | goal | met | benchmark |", "| --- | --- | --- | --- | --- | --- |"]
    for row in rows:
        rid = row["id"]
        if rid in figures:
            cell = f"{number(figures[rid])} {row['unit']}"
        else:
            cell = f"not measured ({details[rid]})"
        goal, ok = goal_text(row, figures)
        source = f"`bench_{row['bench']}` `{row['run']}`"
        if details.get(rid) and rid in figures:
            source += f" ({details[rid]})"
        lines.append(f"| `{rid}` | {row['what']} | {cell} | {goal} | {ok} | {source} |")
    missed = [r["id"] for r in rows if goal_text(r, figures)[1].startswith("**no**")]
    lines.append("")
    lines.append("Goals missed: " + (", ".join(f"`{m}`" for m in missed) if missed else "none") + ".")
    if notes:
        lines += ["", notes.rstrip()]
    return "\n".join(lines) + "\n", problems


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--goals", required=True)
    p.add_argument("--results", required=True)
    p.add_argument("--notes")
    p.add_argument("--facts")
    p.add_argument("--out", default="-")
    a = p.parse_args(argv)
    with open(a.goals, encoding="utf-8") as f:
        goals = json.load(f)
    facts = {}
    if a.facts:
        with open(a.facts, encoding="utf-8") as f:
            facts = json.load(f)
    notes = ""
    if a.notes:
        with open(a.notes, encoding="utf-8") as f:
            notes = f.read()
    try:
        text, problems = report(goals, load_results(a.results), facts, notes)
    except ReportError as e:
        print(f"bench-report: {e}", file=sys.stderr)
        return 2
    if a.out == "-":
        sys.stdout.write(text)
    else:
        with open(a.out, "w", encoding="utf-8") as f:
            f.write(text)
    for problem in problems:
        print(f"bench-report: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
