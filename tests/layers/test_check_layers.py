#!/usr/bin/env python3
"""The layer check on small trees: it must fail on each kind of broken layer."""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_layers import check  # noqa: E402

TABLE = {"low": [], "mid": ["low"], "high": ["mid"], "side": []}


class CheckLayers(unittest.TestCase):
    def tree(self, files):
        root = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        src = root / "src"
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        return src

    BASE = {
        "low/a.h": "#pragma once\n#include <QString>\n",
        "mid/b.h": '#pragma once\n#include "low/a.h"\n',
        "mid/b.cpp": '#include "b.h"\n#include "moc_b.cpp"\n',
        "high/c.cpp": '#include <low/a.h>\n#include "mid/b.h"\n',
        "side/d.h": "#pragma once\n",
    }

    def test_layered_tree_passes(self):
        # Own headers by folder and by plain name, and a library two layers down.
        self.assertEqual(check(self.tree(self.BASE), TABLE), [])

    def test_faults(self):
        cases = [
            ("upward include", {"low/a.cpp": '\n#include "high/x.h"\n', "high/x.h": ""},
             TABLE, None, "src/low/a.cpp:2: includes high/x.h, but low does not link high"),
            ("relative path up", {"low/a.cpp": '#include "../mid/b.h"\n'},
             TABLE, None, "src/low/a.cpp:1: includes ../mid/b.h, but low does not link mid"),
            ("angle brackets, nested folder", {"low/deep/e.h": "#include <side/d.h>\n"},
             TABLE, None, "includes side/d.h, but low does not link side"),
            ("allowed by the table, not linked", {},
             TABLE, {"high": ["side"], "mid": ["low"]},
             "src/high/c.cpp:2: includes mid/b.h, but high does not link mid"),
            ("link the table forbids", {},
             TABLE, {"low": ["high"]}, "src/low links high, which layers.txt does not put"),
            ("library without a line", {"new/f.cpp": ""},
             TABLE, None, "src/new: no line in layers.txt"),
            ("cycle", {}, {**TABLE, "low": ["high"]}, None, "low uses itself through a cycle"),
            ("unknown library", {}, {**TABLE, "side": ["nothing"]}, None,
             "side uses nothing, which has no line of its own"),
        ]
        for name, extra, table, links, fault in cases:
            with self.subTest(name):
                faults = check(self.tree({**self.BASE, **extra}), table, links)
                self.assertTrue(any(fault in f for f in faults), faults)


if __name__ == "__main__":
    unittest.main()
