#!/usr/bin/env python3
"""The bare-tr check on small trees: it must find QObject's tr wherever a class
derived from QObject would call it, and leave the program's ::tr alone."""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_bare_tr import check, strip_code  # noqa: E402

HEADER = """#pragma once
#include <QWidget>
class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget* parent);
    QString inlineTitle() const { return tr("inline"); }   // line 8
    QString fine() const { return ::tr("fine"); }
    struct Row { QString text() const { return tr("nested"); } };  // line 10
};
class Plain
{
public:
    QString text() const { return tr("plain"); }
};
"""

SOURCE = """#include "window.h"
namespace {
QString helper() { return tr("free function"); }
}
Window::Window(QWidget* parent) : QWidget(parent), m_a{1}, m_b(2)
{
    setWindowTitle(tr("ctor"));                    // line 7
    connect(this, &Window::x, this, [this] {
        label->setText(tr("in a lambda"));         // line 9
    });
    // tr("in a comment")
    const char* s = "tr(\\"in a string\\")";
    label->setText(::tr("program"));
    other.tr("someone else's");
    label->setText(QObject::tr("qualified"));      // line 15
    label->setText(this->tr("through this"));      // line 16
}
QString Plain::more() { return tr("plain member"); }
"""

DERIVED = """#include "window.h"
class Sub : public Window {
public:
    void f();
};
void Sub::f()
{
    setText(tr("derived without Q_OBJECT"));       // line 8
}
template <class T> class Box : public QObject { };
class NotQ : public QRunnable { void run() override { tr("runnable"); } };
"""


class CheckBareTr(unittest.TestCase):
    def tree(self, files):
        root = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def lines(self, faults):
        return sorted(fault.split(": ", 1)[0] for fault in faults)

    def test_finds_every_form_and_only_those(self):
        src = self.tree({"w/window.h": HEADER, "w/window.cpp": SOURCE, "w/sub.cpp": DERIVED})
        self.assertEqual(self.lines(check(src)), [
            "w/sub.cpp:8",
            "w/window.cpp:15", "w/window.cpp:16", "w/window.cpp:7", "w/window.cpp:9",
            "w/window.h:10", "w/window.h:8",
        ])

    def test_program_tr_passes(self):
        fixed = SOURCE.replace("QObject::tr(", "::tr(").replace("this->tr(", "::tr(")
        fixed = fixed.replace('(tr("ctor"))', '(::tr("ctor"))')
        fixed = fixed.replace('(tr("in a lambda"))', '(::tr("in a lambda"))')
        header = HEADER.replace('return tr("inline")', 'return ::tr("inline")')
        header = header.replace('return tr("nested")', 'return ::tr("nested")')
        src = self.tree({"w/window.h": header, "w/window.cpp": fixed})
        self.assertEqual(check(src), [])

    def test_strip_keeps_lines(self):
        text = 'a = "x\\"y"; // c\n/* two\nlines */ b = R"(tr(")"; c = 1\'000;\n#define X \\\n tr(\n'
        stripped = strip_code(text)
        self.assertEqual(stripped.count("\n"), text.count("\n"))
        self.assertNotIn("tr(", stripped)
        self.assertIn("c = 1 000", stripped)


if __name__ == "__main__":
    unittest.main()
