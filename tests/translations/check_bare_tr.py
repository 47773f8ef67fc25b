#!/usr/bin/env python3
"""Finds texts that would bypass the program's language table.

Inside any class derived from QObject (and inside classes nested in one), a
bare tr( names the class's static QObject tr, which translates with Qt's
translators, not with the program's table: the user sees the key. The same
holds for X::tr( and this->tr(. Only ::tr( reaches the program's table there.

    check_bare_tr.py [--src DIR]

Prints file:line: code for every such call and exits 1 when there is one.
"""

import argparse
import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}

# Qt classes used as bases that are not QObjects.
NOT_QOBJECT = re.compile(
    r"^Q(Runnable|AbstractNativeEventFilter|SharedData|PaintDevice|GraphicsItem\w*|"
    r"String\w*|List|Vector|Hash|Map|Set|Pair|ByteArray|\w*Event|\w*Interface|\w*Handler|"
    r"\w*Provider|StyleOption\w*|TextObjectInterface|EnableSharedFromThis|Scoped\w*|"
    r"Shared\w*|Weak\w*|Explicitly\w*|Point\w*|Rect\w*|Size\w*|Color|Icon|Pixmap|Image|"
    r"Font\w*|Painter\w*|Pen|Brush|Url|Variant|DateTime|Date|Time|JsonValue|Json\w*)$")

CLASS_HEAD = re.compile(
    r"\b(class|struct|union)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::(?!:)(.*))?$", re.S)
NAMESPACE_HEAD = re.compile(r"\bnamespace\b[\w\s:]*$|\bextern\s*$")
ENUM_HEAD = re.compile(r"\benum\b")
QUALIFIED_FUNCTION = re.compile(r"((?:\w+(?:<[^<>]*>)?\s*::\s*)+)~?\w+\s*\(")
CALL = re.compile(r"(?:(?<![\w.:>~])|(?<=\bthis->)|(?<=\w::))\btr\s*\(")
QOBJECT_MACRO = re.compile(r"\bQ_OBJECT\b")


def strip_code(text):
    """The text with comments, string and character literals and preprocessor
    lines blanked out; line breaks stay, so offsets keep their line."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A directive, with its continuation lines.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            closing = ")" + raw.group(1) + '"'
            end = text.find(closing, i + raw.end())
            end = n if end < 0 else end + len(closing)
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                and text[i - 1] not in "uUL" and re.match(r"[0-9a-fA-F]", text[i + 1]) \
                and re.search(r"\b(0[xXbB])?[0-9][0-9a-fA-F']*$", text[max(0, i - 32):i]):
            out.append(" ")  # a digit separator
            i += 1
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def matching_brace(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


class Unit:
    """One source file: its classes and the code blocks that belong to a class."""

    def __init__(self, path, text):
        self.path = path
        self.code = strip_code(text)
        self.classes = []  # (name, base identifiers, has Q_OBJECT, enclosing class names)
        self.blocks = []   # (start, end, owner class names, innermost first)
        self.scan(0, len(self.code), [])

    def scan(self, start, end, enclosing):
        code = self.code
        head_start = start
        i = start
        pending_owner = None  # a constructor's initializer list goes on
        while i < end:
            c = code[i]
            if c in ";}":
                head_start = i + 1
                pending_owner = None
            elif c == "{":
                close = matching_brace(code, i)
                head = code[head_start:i]
                owners = self.classify(head, i, close, enclosing, pending_owner)
                pending_owner = None
                if owners is not None:
                    rest = code[close + 1:end].lstrip()
                    if rest.startswith(","):
                        pending_owner = owners
                i = close
                head_start = close + 1
            i += 1

    def classify(self, head, open_at, close, enclosing, pending_owner):
        """Handles one brace block; returns the owners of a code block, else None."""
        code = self.code
        tail = head.strip()
        if pending_owner is not None:
            self.blocks.append((open_at, close, pending_owner))
            return pending_owner
        if NAMESPACE_HEAD.search(tail):
            self.scan(open_at + 1, close, enclosing)
            return None
        head_class = CLASS_HEAD.search(tail)
        if head_class and "(" not in tail[head_class.start():].split(":", 1)[0] \
                and "=" not in tail[head_class.start():]:
            name = head_class.group(2)
            bases = re.findall(r"\w+", head_class.group(3) or "")
            body = code[open_at + 1:close]
            # Q_OBJECT of this class only: nested bodies are blanked first.
            flat = re.sub(r"\{[^{}]*\}", " ", body)
            while re.search(r"\{[^{}]*\}", flat):
                flat = re.sub(r"\{[^{}]*\}", " ", flat)
            self.classes.append((name, bases, bool(QOBJECT_MACRO.search(flat)), list(enclosing)))
            self.scan(open_at + 1, close, [name] + enclosing)
            return None
        if ENUM_HEAD.search(tail):
            return None
        if enclosing:
            # Any other block in a class body is code in the class's scope:
            # a member's body, a default member initializer, a lambda there.
            self.blocks.append((open_at, close, list(enclosing)))
            return list(enclosing)
        qualified = QUALIFIED_FUNCTION.search(tail)
        if qualified:
            owners = [re.sub(r"<.*", "", part).strip()
                      for part in qualified.group(1).split("::") if part.strip()]
            owners.reverse()
            self.blocks.append((open_at, close, owners))
            return owners
        return None


def qobject_classes(units):
    known = {}
    for unit in units:
        for name, bases, has_macro, enclosing in unit.classes:
            entry = known.setdefault(name, [False, set()])
            entry[0] |= has_macro
            entry[1].update(bases)
    derived = {name for name, (macro, _) in known.items() if macro}
    changed = True
    while changed:
        changed = False
        for name, (_, bases) in known.items():
            if name in derived:
                continue
            for base in bases:
                qt_qobject = re.match(r"^Q[A-Z]\w*$", base) and not NOT_QOBJECT.match(base) \
                    and base not in known
                if base in derived or qt_qobject:
                    derived.add(name)
                    changed = True
                    break
    return derived


def check(src):
    files = sorted(p for p in Path(src).rglob("*") if p.suffix in SOURCE_SUFFIXES)
    units = [Unit(p, p.read_text(errors="replace")) for p in files]
    derived = qobject_classes(units)
    faults = []
    for unit in units:
        seen = set()
        for start, end, owners in unit.blocks:
            if not any(owner in derived for owner in owners):
                continue
            for call in CALL.finditer(unit.code, start, end + 1):
                if call.start() in seen:
                    continue
                seen.add(call.start())
                line = unit.code.count("\n", 0, call.start()) + 1
                shown = unit.path.read_text(errors="replace").splitlines()[line - 1].strip()
                faults.append(f"{unit.path.relative_to(src)}:{line}: {shown}")
    return sorted(set(faults))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--src", default="src")
    args = parser.parse_args()
    faults = check(Path(args.src))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} call(s) of QObject's tr: call ::tr( instead", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
