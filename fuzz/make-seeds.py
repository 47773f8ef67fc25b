#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into fuzz/corpus/<target>/.

Seeds are small hand-made inputs that reach the main paths of each parser;
the fuzzer mutates them. Files of the corpus that this script does not write
(inputs that once crashed a target) are left alone. Run it after changing a
seed here, and commit what it writes.
"""

import io
import json
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


# A leading byte chooses a path in several targets (see each target's source).
def codec():
    write("codec", "short-stored", b"\x00settings")
    write("codec", "long-compressed", b"\x01" + b'{"hotkey":"Alt+Space","theme":1}' * 8)
    write("codec", "binary-capped", b"\x10" + bytes(range(256)))
    write("codec", "hanzi-text", "\x03计算器 calculator ✓")


def json_documents():
    write("json", "object", '{"id":3,"name":"Tool","tag":["a","b"],"n":-1.5e3,"ok":true}')
    write("json", "nested", '{"a":{"b":[1,[2,{"c":null}]],"d":"\\u4e2d\\ud83d\\ude00"}}')
    write("json", "array", '[0,18446744073709551615,-9223372036854775808,1e308,"x"]')
    write("json", "escapes", '{"s":"\\"\\\\\\/\\b\\f\\n\\r\\t","empty":{},"list":[]}')


def stylesheets():
    write("stylesheet", "units", "title\nwidth: 8ptx; height:-2.5ptx; margin: 0ptx")
    write("stylesheet", "bound-to-id", "panel\n#id{background:#fff;padding: 4ptx}#id:hover{color:red}")
    write("stylesheet", "hash-body", "view\n#border: 1ptx solid #80a0a0a0")
    write("stylesheet", "selectors", "x\nQLabel{font-size:12ptx} QPushButton::pressed{color:0xFF112233}")


def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = compression
            info.external_attr = mode << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def archives():
    update = [
        ("bin/", b"", 0o40755),
        ("bin/brimlet", b"\x7fELF program", 0o100755),
        ("lib/libcore.so", b"library " * 20, 0o100644),
        ("res/lang.txt", "中文".encode("utf-8"), 0o100644),
    ]
    write("ziparchive", "update-deflated.zip", zip_bytes(update))
    write("ziparchive", "update-stored.zip", zip_bytes(update, zipfile.ZIP_STORED))
    write("ziparchive", "climbs-out.zip", zip_bytes([("a/../../evil", b"x", 0o100644)]))
    write("ziparchive", "link.zip", zip_bytes([("link", b"/etc/passwd", 0o120777)]))
    write("ziparchive", "duplicate.zip", zip_bytes([("a/b", b"1", 0o100644), ("a//b", b"2", 0o100644)]))
    # Qt reads a path that begins with ':' as a resource, taken as absolute.
    write("ziparchive", "resource-folder.zip", zip_bytes([(":made-by-update/", b"", 0o40755)]))
    write("ziparchive", "resource-file.zip", zip_bytes([(":in/payload.txt", b"x", 0o100644)]))
    write("ziparchive", "resource-after-dot.zip", zip_bytes([("./:x/", b"", 0o40755)]))


def calculator():
    expressions = [
        "1+2*3-4/5",
        "(2^10)%7+5!",
        "sqrt(16)+√9+cbrt(27)",
        "sin(30°)+cos(pi)+tan(45`)",
        "log(100)+ln(e)+lg(1000)",
        "3&5|8",
        "[1+2]×{3÷4}",
        "-(-5)+abs(-2)+floor(2.7)+ceil(2.1)",
        "1e300*1e10",
    ]
    for i, text in enumerate(expressions):
        write("calculator", "expression-%d" % i, bytes([i * 3]) + text.encode("utf-8"))


def decimal_strings():
    write("decimalstring", "base16", b"\x0e" + b"123456789012345678901234567890\n987654321")
    write("decimalstring", "base36", b"\x22" + b"000999999999999999999\n2147483647")
    write("decimalstring", "base2-small", b"\x00" + b"255\n3")
    write("decimalstring", "letters", b"\x08" + b"zZ09\n-1")


def matchers():
    write("matchers", "latin", b"\x01\x00" + b"Visual Studio Code\nvsc")
    write("matchers", "hanzi", b"\xb0\xa1" + "中国工具箱\nzg".encode("utf-8"))
    write("matchers", "unusual-letters", b"\xd7\xf9" + "İstanbul KELVIN\nik".encode("utf-8"))
    write("matchers", "html", b"\x03\x05" + b"a<b>&\"c\"\n<B")


def desktop_entries():
    entry = (
        "# an application\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Editor\n"
        "Name[zh_CN]=编辑器\n"
        "Name[sr@latin]=Uređivač\n"
        "Icon=accessories-text-editor\n"
        'Exec=editor --new-window "%f" %%done %i %c %k\n'
        "Path=/tmp\\sdir\n"
        "Terminal=false\n"
        "[Desktop Action New]\n"
        "Name=New\n"
    )
    write("desktopentry", "application", b"\x01" + entry.encode("utf-8"))
    write("desktopentry", "quoted-exec", b"\x41" + (
        "[Desktop Entry]\nType=Application\nName=Q\n"
        'Exec="/opt/my app/run" "a \\\\"b\\\\" \\\\$HOME" \\`x\\`\n').encode("utf-8"))
    write("desktopentry", "hidden", b"\x81[Desktop Entry]\nType=Application\nHidden=true\nExec=x\n")
    write("desktopentry", "shortcut", b"\x00" + "计算器 Calc\n/home/u/.local/share/icons/2001.png\n"
          "/usr/bin/brimlet\n--app\nAbC_9-.\nwith space\n100%\n".encode("utf-8"))


def catalogue():
    write("catalogpage", "ext", compact({"id": 3, "appsId": [11, 12, "x"], "lang": ["en", "zh_CN"]}))
    write("catalogpage", "apps-page", compact({"id": 11, "group": [{"apps": [
        {"id": 2001, "name": "计算器", "desc": "Calculator", "tag": ["calc", "math"],
         "ver": "1.2", "time": 1700000000, "require": 30, "icon": "@"},
        {"id": "2002", "name": "Notes", "icon": "", "match1": "@linux"},
        {"id": 2003, "name": "Mac only", "match1": "@mac"},
    ]}]}))
    write("catalogpage", "init", compact({"id": 1, "ext": 3, "msg": "", "host": "https://example.net"}))


def package(header, files):
    head = compact(header).encode("utf-8")
    out = struct.pack(">ii", 0, len(head)) + head
    for name, data in files:
        encoded = name.encode("utf-8")
        out += struct.pack(">i", len(encoded)) + encoded + struct.pack(">i", len(data)) + data
    return out


def tool_packages():
    header = {"id": 2001, "time": 1700000000, "require": 30, "name": "计算器", "desc": "d",
              "ver": "1.0", "icon": "2001.png", "author": "a", "email": "a@b", "tag": ["x", 1]}
    files = [("main.js", b"function main() { return 1; }"), ("main.json", b'{"type":"VLayout"}'),
             ("icon.png", b"\x89PNG\r\n\x1a\n")]
    write("toolpackage", "stored", b"\x00" + package(header, files))
    write("toolpackage", "compressed", b"\x01" + package(header, files * 1))
    write("toolpackage", "no-entries", b"\x00" + package({"id": 7}, []))


def layouts():
    page = {
        "type": "VLayout", "margin": [4, "8px", 4, 4], "spacing": 6, "theme": {"title": "Hello"},
        "ui": [
            {"type": "Text", "text": "@title", "name": "label", "align": "center",
             "style": "#id{color:red}", "tip": "tip"},
            {"type": "HLayout", "ui": [
                {"type": "Button", "text": "OK", "id": "ok", "width": "80px", "focus": "strong"},
                {"type": "Stretch", "weight": 1},
                {"type": "CheckBox", "text": "on", "checked": 1},
            ]},
            {"type": "Input", "hint": "type", "maxLength": 10, "padding": [1, 2]},
            {"type": "ComboView", "ui": ["a", "b"]},
            {"type": "GLayout", "ui": [{"type": "Divider"}, {"type": "Space", "size": 4}]},
        ],
    }
    write("inflater", "page", b"\x01" + compact(page).encode("utf-8"))
    write("inflater", "tabs", b"\x02" + compact({"type": "TabView", "ui": [
        {"type": "ScrollView", "ui": [{"type": "RichText", "text": "<b>x</b>"}]},
        {"type": "StackedView", "ui": [{"type": "SlideView", "min": 0, "max": 9}]},
        {"type": "TableView"}, {"type": "DateEdit"}, {"type": "LoadingView"},
    ]}).encode("utf-8"))
    write("inflater", "frames", b"\x00" + compact({"type": "FLayout", "ui": [
        {"type": "ALayout", "ui": [{"type": "Image", "src": ":res/none.png"},
                                   {"type": "Action", "action": 2, "size": "16px"}]},
        {"type": "unknown", "gravity": "bottom", "hide": 1},
    ]}).encode("utf-8"))


if __name__ == "__main__":
    codec()
    json_documents()
    stylesheets()
    archives()
    calculator()
    decimal_strings()
    matchers()
    desktop_entries()
    catalogue()
    tool_packages()
    layouts()
