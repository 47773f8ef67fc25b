#!/usr/bin/env python3
"""Writes src/match/pinyintable.cpp, the syllable table of the GB2312 hanzi.

Reads the Unihan database as Debian's unicode-data package installs it
(apt-get install unicode-data): kGB0 of Unihan_OtherMappings gives each hanzi's
GB2312 zone and position (qw), Unihan_Readings its Mandarin readings. The
output is committed; the build never runs this script.

Level 1 (qw 1601-5589) is ordered by pinyin, so its syllables are runs of
consecutive places. A polyphonic character is filed under the reading that
fits its place, not under its most common one (长 sits among the chang
characters although it is read zhang more often), so the runs are found as a
whole: the fewest runs, in syllable order, each character under one of its
own readings, and within a run the tones in order (1, 2, 3, 4, then neutral).
Level 2 (qw 5601-8794) is ordered by radical: each character gets its first
reading. Python standard library only; run from anywhere:

    python3 scripts/make-pinyin-table.py [UNIHAN_FOLDER]
"""

import bz2
import collections
import os
import sys
import unicodedata

UNIHAN = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "match",
                      "pinyintable.cpp")

FIRST_ROW, LAST_ROW = 16, 87  # hanzi rows of GB2312
LEVEL_TWO_ROW = 56
PLACES = 94
NO_SYLLABLE = 0xFFFF

# Reading fields, most authoritative first for level 2.
READING_FIELDS = ("kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin")
TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}
NEUTRAL_TONE = 5
INVERTED_TONE_COST = 2.5  # more than a run, so a split is preferred to an inversion


def unihan_lines(name):
    with bz2.open(os.path.join(UNIHAN, name), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            yield int(code[2:], 16), field, value


def syllable_and_tone(reading):
    """'zhǎng' -> ('ZHANG', 3); ü is written V, as pinyin keyboards type it."""
    tone = NEUTRAL_TONE
    letters = ""
    for c in unicodedata.normalize("NFD", reading.strip().lower()):
        if c in TONE_MARKS:
            tone = TONE_MARKS[c]
        elif c == "\u0308":
            letters = letters[:-1] + "v" if letters.endswith("u") else letters
        elif not unicodedata.combining(c):
            letters += c
    return letters.upper(), tone


def field_readings(field, value):
    if field == "kMandarin":
        return value.split()
    if field == "kHanyuPinlu":  # zhǎng(1879) cháng(1179)
        return [entry.split("(")[0] for entry in value.split()]
    readings = []  # 0121.040:cháng 1456.020:zhǎng, or 10586.050:fǒu,pǐ
    for entry in value.split():
        readings += entry.split(":", 1)[1].split(",")
    return readings


def load():
    hanzi = {}  # qw -> code point
    for code, field, value in unihan_lines("Unihan_OtherMappings.txt.bz2"):
        if field == "kGB0":
            hanzi[int(value)] = code
    by_field = collections.defaultdict(dict)
    for code, field, value in unihan_lines("Unihan_Readings.txt.bz2"):
        if field in READING_FIELDS:
            by_field[code][field] = [syllable_and_tone(r) for r in field_readings(field, value)]
    readings = {}
    for code, fields in by_field.items():
        merged = []
        for field in READING_FIELDS:
            for reading in fields.get(field, []):
                if reading not in merged:
                    merged.append(reading)
        readings[code] = merged
    return hanzi, readings


def gb_order(syllable):
    # GB2312 files lü after lu and lüe after luan: ü sorts as u, after it on a tie.
    return (syllable.replace("V", "U"), "V" in syllable)


def level_one_syllables(places, hanzi, readings):
    """Best path through (syllable, tone) states; fails when the data allows two."""
    states = [readings.get(hanzi[qw], []) for qw in places]
    missing = [qw for qw, s in zip(places, states) if not s]
    assert not missing, f"level-1 characters without a reading: {missing}"
    syllables = sorted({s for st in states for s, _ in st}, key=gb_order)
    rank = {s: i for i, s in enumerate(syllables)}

    def step(a, b):  # cost of state b following state a
        if a[0] == b[0]:
            return INVERTED_TONE_COST if b[1] < a[1] else 0.0
        return 1.0 if rank[b[0]] > rank[a[0]] else None

    def sweep(order, forward):
        costs = [None] * len(order)
        costs[0] = {st: 0.0 for st in states[order[0]]}
        for k in range(1, len(order)):
            here = {}
            for st in states[order[k]]:
                best = None
                for prev, cost in costs[k - 1].items():
                    c = step(prev, st) if forward else step(st, prev)
                    if c is not None and (best is None or cost + c < best):
                        best = cost + c
                if best is not None:
                    here[st] = best
            costs[k] = here
        return costs

    n = len(places)
    forward = sweep(list(range(n)), True)
    backward = sweep(list(range(n - 1, -1, -1)), False)[::-1]
    total = min(forward[-1].values())
    chosen = []
    for i in range(n):
        best = {st[0] for st in states[i]
                if st in forward[i] and st in backward[i]
                and abs(forward[i][st] + backward[i][st] - total) < 1e-9}
        assert len(best) == 1, f"qw {places[i]}: {sorted(best)} fit equally well"
        chosen.append(best.pop())
    return chosen


def rows(values, per_line, width):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + " ".join(f"{v:>{width}}," for v in values[i:i + per_line]))
    return "\n".join(out)


def main():
    hanzi, readings = load()
    level_one = [qw for qw in sorted(hanzi) if qw < LEVEL_TWO_ROW * 100]
    level_two = [qw for qw in sorted(hanzi) if qw >= LEVEL_TWO_ROW * 100]
    assert len(level_one) == 3755 and len(level_two) == 3008, (len(level_one), len(level_two))

    first = level_one_syllables(level_one, hanzi, readings)
    runs = []
    for qw, syllable in zip(level_one, first):
        if not runs or runs[-1][1] != syllable:
            runs.append([qw, syllable, qw])
        runs[-1][2] = qw
    assert len({s for _, s, _ in runs}) == len(runs), "a syllable split into two runs"
    for check in ((1601, "A", 1602), (2588, "GUO", 2593), (5448, "ZHONG", 5458),
                  (5582, "ZUO", 5589)):
        assert list(check) in runs, f"unexpected run layout near {check}"

    second = {qw: readings[hanzi[qw]][0][0] for qw in level_two if readings.get(hanzi[qw])}
    syllables = sorted({s for _, s, _ in runs} | set(second.values()), key=gb_order)
    index = {s: i for i, s in enumerate(syllables)}

    offsets = [0]
    for s in syllables:
        offsets.append(offsets[-1] + len(s))
    text_lines = []
    for i in range(0, len(syllables), 12):
        text_lines.append("    " + " ".join(f'"{s}"' for s in syllables[i:i + 12]))
    run_lines = []
    for i in range(0, len(runs), 6):
        run_lines.append("    " + " ".join(f"{{{qw}, {index[s]}}}," for qw, s, _ in runs[i:i + 6]))
    level_two_values = []
    for row in range(LEVEL_TWO_ROW, LAST_ROW + 1):
        for place in range(1, PLACES + 1):
            s = second.get(row * 100 + place)
            level_two_values.append(index[s] if s else NO_SYLLABLE)
    code_points = []
    for row in range(FIRST_ROW, LAST_ROW + 1):
        for place in range(1, PLACES + 1):
            code_points.append(f"0x{hanzi.get(row * 100 + place, 0):04X}")

    with open(OUTPUT, "w", encoding="utf-8") as out:
        out.write(f"""\
// Generated by scripts/make-pinyin-table.py from the Unihan database; do not edit.
// clang-format off

#include "match/pinyintable_p.h"

namespace pinyintable {{

const char syllableText[] =
{chr(10).join(text_lines)};

const quint16 syllableOffsets[syllableCount + 1] = {{
{rows(offsets, 16, 4)}
}};

const Run levelOneRuns[levelOneRunCount] = {{
{chr(10).join(run_lines)}
}};

const quint16 levelTwoSyllables[levelTwoPlaces] = {{
{rows(level_two_values, 16, 5)}
}};

const quint16 hanziCodePoints[hanziPlaces] = {{
{rows(code_points, 12, 6)}
}};

}} // namespace pinyintable
""")
    print(f"{len(syllables)} syllables, {len(runs)} level-1 runs, "
          f"{len(second)} of {len(level_two)} level-2 readings -> {os.path.normpath(OUTPUT)}")
    print(f"set syllableCount = {len(syllables)} and levelOneRunCount = {len(runs)} "
          "in pinyintable.h if they changed")


if __name__ == "__main__":
    main()
