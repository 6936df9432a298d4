#!/usr/bin/env python3
"""The performance table from fixed benchmark results: medians read as each row says, goals met
or missed, the worst of several runs, a goal relative to another row, and rows without a figure."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "bench-report.py")

GOALS = {"glBenches": [], "rows": [
    {"id": "step", "what": "a step", "bench": "runtime", "run": "BM_Step", "measure": "counter:ns_per_step",
     "unit": "ns", "goal": 20},
    {"id": "bake", "what": "a bake", "bench": "nav", "run": "BM_Bake/20", "measure": "cpu_time", "unit": "ms",
     "goal": 5},
    {"id": "ray", "what": "a ray", "bench": "nav", "run": "BM_Ray", "measure": "per_item", "unit": "µs"},
    {"id": "q1k", "what": "small", "bench": "arm", "run": "BM_Query/1000", "measure": "cpu_time", "unit": "µs"},
    {"id": "q1M", "what": "large", "bench": "arm", "run": "BM_Query/1000000", "measure": "cpu_time", "unit": "µs",
     "goalRatio": {"of": "q1k", "max": 3}},
    {"id": "next", "what": "next level", "bench": "round", "run": "BM_Next/*", "across": "max",
     "measure": "real_time", "unit": "ms", "goal": 16},
    {"id": "drawn", "what": "a drawn frame", "bench": "drawn", "run": "BM_Drawn", "measure": "real_time",
     "unit": "ms", "goal": 8.33, "stretch": 4},
    {"id": "broken", "what": "fails", "bench": "nav", "run": "BM_Broken", "measure": "cpu_time", "unit": "µs",
     "goal": 1},
    {"id": "absent", "what": "never ran", "bench": "start", "run": "BM_Start", "measure": "real_time",
     "unit": "ms", "goal": 50},
]}


def median(name, run_name=None, **fields):
    entry = {"name": name + "_median", "run_name": run_name or name, "run_type": "aggregate",
             "aggregate_name": "median", "time_unit": "ns", "cpu_time": 0, "real_time": 0}
    entry.update(fields)
    return entry


RESULTS = {
    "runtime": [median("BM_Step", ns_per_step=3.5e-9),
                {"name": "BM_Step_mean", "run_name": "BM_Step", "run_type": "aggregate", "aggregate_name": "mean",
                 "time_unit": "ns", "cpu_time": 1, "real_time": 1, "ns_per_step": 99e-9}],
    "nav": [median("BM_Bake/20", time_unit="ms", cpu_time=7.5),
            median("BM_Ray", items_per_second=2e6),
            {"name": "BM_Broken", "run_name": "BM_Broken", "run_type": "iteration", "error_occurred": True,
             "error_message": "bake failed"}],
    "arm": [median("BM_Query/1000", cpu_time=200), median("BM_Query/1000000", cpu_time=500)],
    # Suffixes of registration options are not part of a row's name.
    "round": [median("BM_Next/1/iterations:20", "BM_Next/1/iterations:20", time_unit="ms", real_time=3.0),
              median("BM_Next/2/iterations:20", "BM_Next/2/iterations:20", time_unit="ms", real_time=4.5),
              median("BM_Next/3/iterations:20", "BM_Next/3/iterations:20", time_unit="ms", real_time=2.0)],
    # One repetition only: no aggregates, the iteration itself.
    "drawn": [{"name": "BM_Drawn/min_time:2.000/real_time", "run_name": "BM_Drawn/min_time:2.000/real_time",
               "run_type": "iteration", "time_unit": "ms", "cpu_time": 1, "real_time": 6.0}],
}


def run_report(goals, results, facts=None, notes=None):
    with tempfile.TemporaryDirectory() as d:
        os.mkdir(os.path.join(d, "results"))
        for bench, entries in results.items():
            with open(os.path.join(d, "results", bench + ".json"), "w") as f:
                json.dump({"context": {}, "benchmarks": entries}, f)
        with open(os.path.join(d, "goals.json"), "w") as f:
            json.dump(goals, f)
        args = [sys.executable, REPORT, "--goals", os.path.join(d, "goals.json"), "--results",
                os.path.join(d, "results")]
        if facts is not None:
            with open(os.path.join(d, "facts.json"), "w") as f:
                json.dump(facts, f)
            args += ["--facts", os.path.join(d, "facts.json")]
        if notes is not None:
            with open(os.path.join(d, "notes.md"), "w") as f:
                f.write(notes)
            args += ["--notes", os.path.join(d, "notes.md")]
        done = subprocess.run(args, capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


def rows(page):
    """{id: [cells]} of the page's table."""
    out = {}
    for line in page.splitlines():
        if line.startswith("| `"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            out[cells[0].strip("`")] = cells[1:]
    return out


class BenchReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.code, cls.page, cls.err = run_report(GOALS, RESULTS, {"cores": 15, "pinned": "14", "repetitions": 5},
                                                 "## Notes\n\nWhy the bake is slow.\n")
        cls.rows = rows(cls.page)

    def test_figures_and_goals(self):
        # id: (median, goal, met)
        cases = {
            "step": ("3.50 ns", "≤ 20 ns", "yes"),  # the median, not the mean
            "bake": ("7.50 ms", "≤ 5 ms", "**no** (1.50× the goal)"),
            "ray": ("0.5 µs", "—", "—"),
            "q1k": ("0.2 µs", "—", "—"),
            "q1M": ("0.5 µs", "≤ 3× `q1k` (0.6 µs)", "yes"),
            "next": ("4.50 ms", "≤ 16 ms", "yes"),
            "drawn": ("6 ms", "≤ 8.33 ms (stretch 4 ms)", "yes; stretch no"),
        }
        for rid, (value, goal, met) in cases.items():
            with self.subTest(rid):
                self.assertEqual(self.rows[rid][1:4], [value, goal, met], self.page)

    def test_worst_of_several_runs_names_it(self):
        self.assertIn("worst of 3: `BM_Next/2`", self.rows["next"][4])

    def test_rows_without_a_figure_fail_the_run_but_stay_in_the_page(self):
        self.assertEqual(self.code, 1)
        self.assertIn("not measured (BM_Broken: bake failed)", self.rows["broken"][1])
        self.assertIn("bench_start did not run", self.rows["absent"][1])
        self.assertIn("broken", self.err)
        self.assertIn("absent", self.err)

    def test_page_has_the_facts_the_missed_goals_and_the_notes(self):
        self.assertIn("On a machine of 15 cores", self.page)
        self.assertIn("Goals missed: `bake`.", self.page)
        self.assertTrue(self.page.rstrip().endswith("Why the bake is slow."))

    def test_all_measured_exits_0(self):
        goals = {"glBenches": [], "rows": GOALS["rows"][:2]}
        code, page, err = run_report(goals, RESULTS)
        self.assertEqual(code, 0, err)

    def test_a_missed_relative_goal(self):
        results = dict(RESULTS, arm=[median("BM_Query/1000", cpu_time=100), median("BM_Query/1000000", cpu_time=450)])
        _, page, _ = run_report(GOALS, results)
        self.assertEqual(rows(page)["q1M"][3], "**no** (4.50×)")

    def test_several_runs_without_a_join_are_refused(self):
        goals = {"glBenches": [], "rows": [dict(GOALS["rows"][5], across=None)]}
        code, _, err = run_report(goals, RESULTS)
        self.assertEqual(code, 1)
        self.assertIn("matches 3 runs", err)


if __name__ == "__main__":
    unittest.main()
