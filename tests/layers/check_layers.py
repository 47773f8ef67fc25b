#!/usr/bin/env python3
"""Layer check: each library of src/ includes headers only of itself and of the
libraries it links, and links only libraries that src/layers.txt puts below it.

    check_layers.py [--src DIR] [--table FILE] [--links FILE]

--links names the file the build writes (one line per library: the library,
then the libraries it links). Without it, includes are checked against the
table alone. Exits 1 and prints one line per fault when the layers are broken.
"""

import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}


def read_graph(path):
    """Reads 'name uses...' lines; '#' starts a comment."""
    graph = {}
    for line in path.read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if words:
            graph[words[0]] = words[1:]
    return graph


def reachable(graph, name):
    """Every library that name uses, directly or through another."""
    seen, todo = set(), list(graph.get(name, []))
    while todo:
        used = todo.pop()
        if used not in seen:
            seen.add(used)
            todo.extend(graph.get(used, []))
    return seen


def library_of(src, source, quote, header):
    """The library (folder of src) holding the header an include names, or None
    for a header from outside src (Qt, system, generated)."""
    candidates = [src / header]
    if quote == '"':
        candidates.insert(0, source.parent / header)
    for candidate in candidates:
        if candidate.is_file():
            parts = candidate.resolve().relative_to(src.resolve()).parts
            return parts[0] if len(parts) > 1 else None
    return None


def check(src, table, links=None):
    faults = []
    for name, uses in table.items():
        faults += [f"layers.txt: {name} uses {used}, which has no line of its own"
                   for used in uses if used not in table]
        if name in reachable(table, name):
            faults.append(f"layers.txt: {name} uses itself through a cycle")

    folders = sorted(p for p in src.iterdir()
                     if p.is_dir() and any(f.suffix in SOURCE_SUFFIXES for f in p.rglob("*")))
    for folder in folders:
        if folder.name not in table:
            faults.append(f"src/{folder.name}: no line in layers.txt; add one naming "
                          "the libraries it uses")

    graph = table
    if links is not None:
        for name, linked in sorted(links.items()):
            allowed = reachable(table, name)
            faults += [f"src/{name} links {used}, which layers.txt does not put below it"
                       for used in linked if used not in allowed and name in table]
        graph = links

    for folder in folders:
        allowed = reachable(graph, folder.name) | {folder.name}
        for source in sorted(folder.rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES:
                continue
            text = source.read_text(errors="replace")
            for match in INCLUDE.finditer(text):
                used = library_of(src, source, match.group(1), match.group(2))
                if used is not None and used not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{source.relative_to(src.parent)}:{line}: includes "
                                  f"{match.group(2)}, but {folder.name} does not link {used}")
    return faults


def main():
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", type=Path, default=root / "src")
    parser.add_argument("--table", type=Path)
    parser.add_argument("--links", type=Path)
    args = parser.parse_args()
    table = read_graph(args.table or args.src / "layers.txt")
    links = read_graph(args.links) if args.links else None
    faults = check(args.src, table, links)
    for fault in faults:
        print(fault)
    print(f"layer check: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
