#!/usr/bin/env python3
"""Checks that every #include between folders of engine/, game/ and app/ follows an allowed edge.

The allowed edges are in tools/include-edges.txt: one line per folder, "from -> to to ...". An edge
allows what its target allows in turn, so the table names only the layer right below. A target may
end in "/*" (every folder below it). The table outside blocks marked "temporary" must have no
cycle: the folders then depend one way only. A folder is a file's directory; "internal" folders
belong to the folder above them. tests/ and bench/ may include anything.

Usage: tools/check-includes.py [--count] [repository root]
Prints each include that crosses a folder edge not allowed and exits 1 if there is one. With
--count it also prints how many includes cross from one folder to another.
"""
import fnmatch
import os
import re
import sys

CHECKED = ("engine", "game", "app")
# What an include may name of the project: the checked folders, and those no checked file may reach.
PROJECT = CHECKED + ("tests", "bench", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def folder_of(path):
    d = os.path.dirname(path)
    while os.path.basename(d) == "internal":
        d = os.path.dirname(d)
    return d


def read_table(file):
    """Answers (edges, temporary edges); each a list of (from, to, line number)."""
    edges, temporary = [], []
    block = None
    with open(file, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("[") and line.endswith("]"):
                block = line[1:-1].strip()
                continue
            if "->" not in line:
                sys.exit(f"{file}:{number}: expected 'from -> to ...'")
            left, right = line.split("->", 1)
            target = temporary if block and "temporary" in block else edges
            for a in left.split():
                for b in right.split():
                    target.append((a, b, number))
    return edges, temporary


def sources(root):
    for top in CHECKED:
        for d, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".inl")):
                    full = os.path.join(d, name)
                    yield os.path.relpath(full, root)


def main(argv):
    count = "--count" in argv
    args = [a for a in argv if a != "--count"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    table = os.path.join(root, "tools", "include-edges.txt")
    edges, temporary = read_table(table)

    includes = []  # (file, line number, from folder, to folder, text)
    folders = set()
    for rel in sources(root):
        folders.add(folder_of(rel))
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or not m.group(1).startswith(tuple(t + "/" for t in PROJECT)):
                    continue
                includes.append((rel, number, folder_of(rel), folder_of(m.group(1)), m.group(1)))
    for _, _, a, b, _ in includes:
        folders.update((a, b))

    def expand(pattern):
        if pattern.endswith("/*"):
            base = pattern[:-2]
            return {f for f in folders if f.startswith(base + "/")}
        return {f for f in folders if fnmatch.fnmatchcase(f, pattern)} | {pattern}

    def graph(pairs):
        g = {}
        for a, b, _ in pairs:
            for x in expand(a):
                g.setdefault(x, set()).update(expand(b) - {x})
        return g

    problems = []
    # The permanent table must point one way.
    strict = graph(edges)
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in sorted(strict.get(node, ())):
            if state.get(nxt) == 1:
                problems.append(f"{table}: the allowed edges run in a circle: {' -> '.join(trail + [node, nxt])}")
            elif nxt not in state:
                visit(nxt, trail + [node])
        state[node] = 2

    for node in sorted(strict):
        if node not in state:
            visit(node, [])

    everything = graph(edges + temporary)
    reach = {}

    def reachable(node):
        if node not in reach:
            reach[node] = set()
            todo = list(everything.get(node, ()))
            while todo:
                n = todo.pop()
                if n in reach[node]:
                    continue
                reach[node].add(n)
                todo.extend(everything.get(n, ()))
        return reach[node]

    crossing = 0
    for rel, number, a, b, text in includes:
        if a == b:
            continue
        crossing += 1
        if a not in everything:
            problems.append(f"{rel}:{number}: includes {text}, but {a} has no row in {table}")
        elif b not in reachable(a):
            problems.append(f"{rel}:{number}: includes {text}: {a} -> {b} is not an allowed edge")
    for p in problems:
        print(p)
    if count:
        print(f"includes crossing folders: {crossing} (of {len(includes)} project includes); "
              f"not allowed: {len(problems)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
