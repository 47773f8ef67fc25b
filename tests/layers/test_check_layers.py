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
# What the libraries of the trees below link.
LINKS = {"low": [], "mid": ["low"], "high": ["mid", "low"], "side": []}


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
            ("through a link, not its own", {}, TABLE, {"high": ["mid"], "mid": ["low"]},
             "src/high/c.cpp:1: includes low/a.h, but high does not link low"),
            ("link without an include", {}, TABLE, {**LINKS, "mid": ["low", "side"]},
             "src/mid links side but includes none of its headers"),
        ]
        for name, extra, table, links, fault in cases:
            with self.subTest(name):
                faults = check(self.tree({**self.BASE, **extra}), table, links)
                self.assertTrue(any(fault in f for f in faults), faults)

    # low/a_p.h is private to low; its own tests may use it.
    PRIVATE = {**BASE, "low/a_p.h": "#pragma once\n", "low/a.cpp": '#include "a_p.h"\n',
               "../tests/low/tst_a.cpp": '#include "low/a_p.h"\n'}

    def test_private_headers_in_their_own_library_pass(self):
        self.assertEqual(check(self.tree(self.PRIVATE), TABLE, LINKS, LINKS), [])

    def test_private_header_faults(self):
        cases = [
            ("another library", {"mid/b.cpp": '#include "low/a_p.h"\n'},
             "src/mid/b.cpp:1: includes low/a_p.h, a private header of low"),
            ("a library two layers up", {"high/c.h": "#include <low/a_p.h>\n"},
             "src/high/c.h:1: includes low/a_p.h, a private header of low"),
            ("a public header of its own library", {"low/a.h": '#include "a_p.h"\n'},
             "src/low/a.h:1: includes a_p.h, but a public header may not include a private one"),
            ("another library's tests", {"../tests/mid/tst_b.cpp": '\n#include "low/a_p.h"\n'},
             "tests/mid/tst_b.cpp:2: includes low/a_p.h, a private header of low"),
            ("the test support", {"../tests/support/s.h": '#include "low/a_p.h"\n'},
             "tests/support/s.h:1: includes low/a_p.h, a private header of low"),
            ("a benchmark", {"../bench/b.cpp": '#include "low/a_p.h"\n'},
             "bench/b.cpp:1: includes low/a_p.h, a private header of low"),
        ]
        for name, extra, fault in cases:
            with self.subTest(name):
                faults = check(self.tree({**self.PRIVATE, **extra}), TABLE, LINKS, LINKS)
                self.assertTrue(any(fault in f for f in faults), faults)

    def test_public_header_uses_what_it_passes_on(self):
        # high links mid privately: its sources may use mid, its headers not.
        public = {**LINKS, "high": []}
        src = self.tree({**self.BASE, "high/c.h": '#include "mid/b.h"\n'})
        self.assertEqual(check(src, TABLE, LINKS, public),
                         ["src/high/c.h:1: includes mid/b.h, but high links mid privately"])


if __name__ == "__main__":
    unittest.main()
