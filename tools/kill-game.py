#!/usr/bin/env python3
"""Kills the game at random moments while the bot wins a level, and starts it again each time.

    tools/kill-game.py build/play/app/lootline [--runs 200] [--seed 1] [--assets assets]

Each run is `lootline --headless --bot win --frames 6000` (on past the win) on one store of its own (the game's levels, from the
stored level on), killed with SIGKILL after a seeded random delay: half of the delays are spread
over the whole run, half near the moment the store is written (found by a first run that is not
killed). After every run, killed or not:

- the store file is a JSON object whose "LevelIndex" is the value before the run or the one after
  it (one more), and nothing else in it changed;
- no file was kept aside as corrupt;
- when the run got as far as creating its level, it played the stored level (the trace's first
  "level" line), and it logged no warning;
- a run that ended by itself won, exited with 0 and stored the next index.

At the end one more run must start from the stored level, win and store the next one. The kills
must have landed on both sides of the write (some runs stored the new index, some not), or the
test says it proved nothing and fails. Exit code 0 when every run held, 1 otherwise.
"""

import argparse
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def read_store(path):
    with open(path, "rb") as f:
        text = f.read()
    doc = json.loads(text.decode("utf-8"))
    if not isinstance(doc, dict):
        raise ValueError("not a JSON object")
    return doc


def trace_lines(path):
    """The complete lines of a trace that may have been cut short by a kill."""
    lines = []
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return lines
    for raw in data.split(b"\n")[:-1]:  # the last piece is unterminated (or empty)
        lines.append(json.loads(raw.decode("utf-8")))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--assets", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
    args = parser.parse_args()
    rng = random.Random(args.seed)
    began = time.monotonic()

    with tempfile.TemporaryDirectory(prefix="lootline-kill-") as folder:
        store = os.path.join(folder, "store.json")
        trace = os.path.join(folder, "trace.jsonl")
        # A second key shows that a kill never loses what was stored beside the level.
        with open(store, "w") as f:
            json.dump({"LevelIndex": 0, "Jewels": 1234}, f)

        def start():
            if os.path.exists(trace):
                os.remove(trace)
            # A headless round is over in a few tens of milliseconds and the store is written as
            # it ends: run on past the win (the end screen) for as long again, so that a kill can
            # land after the write as well as before it.
            return subprocess.Popen(
                [args.program, "--headless", "--bot", "win", "--frames", "6000", "--store", store, "--trace", trace,
                 "--assets", args.assets],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        failures = []

        def check(run, before, killed, returncode):
            where = "run %d (%s)" % (run, "killed" if killed else "not killed")
            try:
                doc = read_store(store)
            except (OSError, ValueError) as e:
                failures.append("%s: the store cannot be read: %s" % (where, e))
                return before
            index = doc.get("LevelIndex")
            if index not in (before, before + 1):
                failures.append("%s: LevelIndex %r, not %d or %d" % (where, index, before, before + 1))
                return before
            if doc.get("Jewels") != 1234 or len(doc) != 2:
                failures.append("%s: the store's other contents changed: %r" % (where, doc))
            corrupt = [n for n in os.listdir(folder) if ".corrupt-" in n]
            if corrupt:
                failures.append("%s: files kept aside as corrupt: %s" % (where, corrupt))
            try:
                lines = trace_lines(trace)
            except ValueError as e:
                failures.append("%s: a broken trace line: %s" % (where, e))
                lines = []
            levels = [l for l in lines if l.get("event") == "level"]
            if levels and levels[0].get("levelIndex") != before:
                failures.append("%s: played level index %r, the store held %d" % (where, levels[0].get("levelIndex"), before))
            warnings = [l["text"] for l in lines if l.get("event") == "log" and l.get("level")]
            if warnings:
                failures.append("%s: warnings: %s" % (where, warnings))
            if not killed:
                won = any(l.get("event") == "botEnd" and l.get("outcome") == "won" for l in lines)
                if returncode != 0 or not won or index != before + 1:
                    failures.append("%s: exit %d, won %s, LevelIndex %r after %d" % (where, returncode, won, index, before))
            return index

        # A run that is not killed: how long a round lasts, and when the store is written.
        before = read_store(store)["LevelIndex"]
        t0 = time.monotonic()
        wall0 = time.time_ns()
        p = start()
        p.wait()
        duration = time.monotonic() - t0
        written_at = (os.stat(store).st_mtime_ns - wall0) / 1e9
        index = check(0, before, False, p.returncode)
        if failures:
            print("\n".join(failures))
            return 1
        written_at = min(max(written_at, 0.0), duration)

        advanced = stayed = ended = 0
        for run in range(1, args.runs + 1):
            before = index
            if run % 2:
                delay = rng.uniform(0, duration * 1.05)
            else:
                # Near the write: a window of a tenth of the run around it.
                delay = max(0.0, written_at + rng.uniform(-0.05, 0.05) * duration)
            p = start()
            time.sleep(delay)
            killed = p.poll() is None
            if killed:
                p.send_signal(signal.SIGKILL)
            p.wait()
            index = check(run, before, killed, p.returncode)
            if not killed:
                ended += 1
            elif index == before + 1:
                advanced += 1
            else:
                stayed += 1
            if len(failures) > 10:
                break

        # The game still starts and plays on from what is stored.
        before = index
        p = start()
        p.wait()
        check(args.runs + 1, before, False, p.returncode)

        elapsed = time.monotonic() - began
        print("kill-game: %d runs: %d killed before the store was written, %d killed after it, %d ended by "
              "themselves; a round lasts %.2f s, the store is written at %.2f s; %.1f s in all"
              % (args.runs, stayed, advanced, ended, duration, written_at, elapsed))
        if failures:
            print("\n".join(failures))
            return 1
        if advanced == 0 or stayed == 0:
            print("kill-game: the kills did not land on both sides of the write, so they proved nothing")
            return 1
        print("kill-game: the stored level was always the old or the new one, and the game started each time")
        return 0


if __name__ == "__main__":
    sys.exit(main())
