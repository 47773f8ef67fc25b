#!/usr/bin/env python3
"""Writes decimal_reference.txt: 1,000-digit cases of the decimal-string
functions with results computed by Python's int. Run it again only when the
cases change; the output is deterministic.

Each line is "operation|first|second|expected"; an empty zero result follows
the functions' own convention (empty for add, multiply and toHex10, "0" for
toHex)."""

import os
import random
import sys

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def in_base(value, base):
    if value == 0:
        return "0"
    out = []
    while value:
        value, digit = divmod(value, base)
        out.append(DIGITS[digit])
    return "".join(reversed(out))


def decimal(value):
    return str(value) if value else ""


def main():
    rng = random.Random(19)

    def number(digits):
        return str(rng.randrange(10 ** (digits - 1), 10 ** digits))

    a, b = number(1000), number(1000)
    padded = "0" * 500 + number(1000)
    nines = "9" * 1000
    power = str(2 ** 3330)
    cases = [
        ("add", a, b, decimal(int(a) + int(b))),
        ("add", nines, "1", decimal(int(nines) + 1)),
        ("add", a, "", a),
        ("add", padded, "999", decimal(int(padded) + 999)),
        ("add", "0" * 1000, "0" * 999, ""),
        ("multiply", a, "3", decimal(int(a) * 3)),
        ("multiply", a, "9223", decimal(int(a) * 9223)),
        ("multiply", a, "9224", decimal(int(a) * 9224)),
        ("multiply", nines, "2147483647", decimal(int(nines) * 2147483647)),
        ("multiply", padded, "0", ""),
    ]
    for base in (2, 7, 10, 16, 36):
        cases.append(("toHex", a, str(base), in_base(int(a), base)))
    cases.append(("toHex", padded, "16", in_base(int(padded), 16)))
    cases.append(("toHex", power, "2", in_base(2 ** 3330, 2)))
    cases.append(("toHex", power, "16", in_base(2 ** 3330, 16)))
    for base in (2, 16, 36):
        text = "".join(rng.choice(DIGITS[:base]) for _ in range(1000))
        if base == 36:
            text = "".join(c.lower() if rng.random() < 0.5 else c for c in text)
        cases.append(("toHex10", text, str(base), decimal(int(text, base))))
    cases.append(("toHex10", "0" * 300 + in_base(int(a), 16), "16", a))

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "decimal_reference.txt")
    with open(path, "w", encoding="ascii") as out:
        for case in cases:
            out.write("|".join(case) + "\n")


if __name__ == "__main__":
    main()
