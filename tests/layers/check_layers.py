#!/usr/bin/env python3
"""Layer check: each library of src/ includes headers only of itself and of the
libraries it links, and links only libraries that src/layers.txt puts below it.
A private header (name_p.h) is included only by its own library and that
library's tests (tests/<library>/), never by a public header.

    check_layers.py [--src DIR] [--table FILE] [--links FILE --public FILE]

--links names the file the build writes (one line per library: the library,
then the libraries it links), --public the same for the libraries it passes on
to those that link it. With them, a library includes only what it links
itself, links nothing it does not include, and its public headers include
only what it passes on. Without them, includes are checked against the
table alone. Exits 1 and prints one line per fault when the layers are broken.
"""

import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}
# Folders of the project beside src/ whose sources may use the libraries.
USER_FOLDERS = ("tests", "bench", "fuzz")


def is_private(header):
    return header.name.endswith("_p.h")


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


def header_of(src, source, quote, header):
    """The header of src an include names, as (library, path), or None for a
    header from outside src (Qt, system, generated, the tests' own)."""
    candidates = [src / header]
    if quote == '"':
        candidates.insert(0, source.parent / header)
    for candidate in candidates:
        if candidate.is_file():
            try:
                parts = candidate.resolve().relative_to(src.resolve()).parts
            except ValueError:
                return None
            return (parts[0], candidate) if len(parts) > 1 else None
    return None


def includes(src, source):
    """(line, text of the include, library, header) for each header of src
    that source includes."""
    text = source.read_text(errors="replace")
    for match in INCLUDE.finditer(text):
        found = header_of(src, source, match.group(1), match.group(2))
        if found is not None:
            line = text.count("\n", 0, match.start()) + 1
            yield line, match.group(2), found[0], found[1]


def sources_in(folder):
    return sorted(f for f in folder.rglob("*") if f.suffix in SOURCE_SUFFIXES)


def check(src, table, links=None, public=None):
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

    if links is not None:
        for name, linked in sorted(links.items()):
            allowed = reachable(table, name)
            faults += [f"src/{name} links {used}, which layers.txt does not put below it"
                       for used in linked if used not in allowed and name in table]

    for folder in folders:
        # With the build's links: only what the library links itself, so that
        # each list of links names every library the library uses.
        if links is not None:
            allowed = set(links.get(folder.name, [])) | {folder.name}
        else:
            allowed = reachable(table, folder.name) | {folder.name}
        passed_on = set((public or {}).get(folder.name, [])) | {folder.name}
        used_libraries = set()
        for source in sources_in(folder):
            where = source.relative_to(src.parent)
            public_header = source.suffix in {".h", ".hpp"} and not is_private(source)
            for line, named, used, header in includes(src, source):
                used_libraries.add(used)
                if used not in allowed:
                    faults.append(f"{where}:{line}: includes {named}, but {folder.name} "
                                  f"does not link {used}")
                elif is_private(header) and used != folder.name:
                    faults.append(f"{where}:{line}: includes {named}, a private header "
                                  f"of {used}")
                elif public_header and is_private(header):
                    faults.append(f"{where}:{line}: includes {named}, but a public header "
                                  "may not include a private one")
                elif public is not None and public_header and used not in passed_on:
                    faults.append(f"{where}:{line}: includes {named}, but {folder.name} "
                                  f"links {used} privately")
        if links is not None:
            faults += [f"src/{folder.name} links {used} but includes none of its headers"
                       for used in links.get(folder.name, [])
                       if used not in used_libraries and used in table]

    # Tests, benchmarks and fuzz targets: a private header only in the tests of
    # its own library.
    for user in USER_FOLDERS:
        root = src.parent / user
        if not root.is_dir():
            continue
        for source in sources_in(root):
            parts = source.relative_to(root).parts
            own = parts[0] if user == "tests" and len(parts) > 1 else None
            for line, named, used, header in includes(src, source):
                if is_private(header) and used != own:
                    faults.append(f"{source.relative_to(src.parent)}:{line}: includes "
                                  f"{named}, a private header of {used}")
    return faults


def main():
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", type=Path, default=root / "src")
    parser.add_argument("--table", type=Path)
    parser.add_argument("--links", type=Path)
    parser.add_argument("--public", type=Path)
    args = parser.parse_args()
    table = read_graph(args.table or args.src / "layers.txt")
    links = read_graph(args.links) if args.links else None
    public = read_graph(args.public) if args.public else None
    faults = check(args.src, table, links, public)
    for fault in faults:
        print(fault)
    print(f"layer check: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
