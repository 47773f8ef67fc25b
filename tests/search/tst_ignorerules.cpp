#include "search/index/ignorerules.h"
#include "search/index/indexentry.h"
#include "search/index/indexsnapshot.h"
#include "search/index/walkdirectory_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString repeat(const QString& unit, int length)
{
    QString text;
    while (text.size() < length)
        text += unit;
    return text.left(length);
}

bool writeFile(const QString& path, const QByteArray& text = QByteArray("x"),
               QFile::Permissions extra = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return !extra || file.setPermissions(file.permissions() | extra);
}

} // namespace

class IgnoreRulesTest final : public QObject
{
    Q_OBJECT

private slots:
    void ignoredNames_data();
    void ignoredNames();
    void ignoredPathFromFileInfo();
    void ignoredItemsOfAWalk();
    void indexEntries_data();
    void indexEntries();
    void programsFirst();
    void missingItemGetsNoEntry();
};

void IgnoreRulesTest::ignoredNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("meanless");
    QTest::addColumn<bool>("ignored");

    const QString hex32 = repeat(QStringLiteral("8f14e45fceea167a"), 32);
    const QString build =
        QStringLiteral("build-2021-") + repeat(QStringLiteral("0123456789abcdef"), 48);
    QCOMPARE(build.size(), 59);

    QTest::newRow("empty name") << ""
                                << "" << true << true << false;
    QTest::newRow("installer") << "Setup_1.2.3.msi"
                               << "" << true << true << false;
    QTest::newRow("hashed exe") << "8f14e45fceea167a.exe"
                                << "" << true << true << false;
    QTest::newRow("file base 32") << repeat("a1", 32) + ".tmp"
                                  << "" << true << true << true;
    QTest::newRow("file base 31") << repeat("a1", 31) + ".tmp"
                                  << "" << true << true << false;
    QTest::newRow("digit folder 32") << hex32 << "" << false << true << true;
    QTest::newRow("digit folder 31") << hex32.left(31) << "" << false << true << false;
    QTest::newRow("digit file 24") << repeat("8f", 24) + ".bin"
                                   << "" << true << true << true;
    QTest::newRow("digit file 23") << repeat("8f", 23) + ".bin"
                                   << "" << true << true << false;
    QTest::newRow("no extension 25") << repeat("abcdefghij", 25) << "" << true << true << true;
    QTest::newRow("no extension 24") << repeat("abcdefghij", 24) << "" << true << true << false;
    QTest::newRow("folder no dot 25") << repeat("abcdefghij", 25) << "" << false << true << false;
    QTest::newRow("underscore and dot") << "ReadMe_2021.txt"
                                        << "" << true << true << false;
    QTest::newRow("two dots") << repeat("a1", 40) + ".tar.gz"
                              << "" << true << true << false;
    QTest::newRow("separated lower") << build << "" << false << true << true;
    QTest::newRow("separated mixed") << "Build" + build.mid(5) << "" << false << true << false;
    QTest::newRow("separated short") << build.left(47) << "" << false << true << false;
    QTest::newRow("separated digit first 32")
        << "2021-" + repeat("0123456789abcdef", 27) << "" << false << true << true;
    QTest::newRow("hanzi") << hex32 + QStringLiteral("中") << "" << false << true << false;
    QTest::newRow("accent") << hex32 + QStringLiteral("é") << "" << false << true << false;
    QTest::newRow("space") << hex32.left(16) + " " + hex32.mid(16) << "" << false << true << false;
    QTest::newRow("mixed case 64") << repeat("aB3", 64) << "" << false << true << true;
    QTest::newRow("mixed case 63") << repeat("aB3", 63) << "" << false << true << false;
    QTest::newRow("upper only 48") << repeat("AB3", 48) << "" << false << true << true;
    QTest::newRow("equals 32") << "tag=abcdefghijklmnopqrstuvwxyzab.txt"
                               << "" << true << true << true;
    QTest::newRow("no equals 31") << "tagabcdefghijklmnopqrstuvwxyzab.txt"
                                  << "" << true << true << false;
    QTest::newRow("meanless off") << hex32 << "" << false << false << false;
    QTest::newRow("meanless off, no ext")
        << repeat("abcdefghij", 30) << "" << true << false << false;
    // The keep-list of program and installer endings on this desktop.
    for (const char* suffix : {".desktop", ".sh", ".AppImage", ".deb", ".run", ".EXE"}) {
        QTest::newRow(qPrintable(QStringLiteral("kept ") + suffix))
            << repeat("a1", 40) + suffix << "" << true << true << false;
    }
    QTest::newRow("dot file") << ".profile"
                              << "" << true << false << true;
    QTest::newRow("dot folder") << ".git"
                                << "" << false << false << true;
    QTest::newRow("file type") << "Main.class"
                               << "" << true << false << true;
    QTest::newRow("file type any case") << "MAIN.CLASS"
                                        << "" << true << false << true;
    QTest::newRow("type is a suffix") << "object.o"
                                      << "" << true << false << true;
    QTest::newRow("type on folder") << "lib.o"
                                    << "" << false << false << false;
    QTest::newRow("folder name") << "Build"
                                 << "/p/Build" << false << false << true;
    QTest::newRow("folder name part") << "mybuild"
                                      << "/p/mybuild" << false << false << false;
    QTest::newRow("folder name on file") << "build"
                                         << "" << true << false << false;
    QTest::newRow("gradle") << "GRADLE"
                            << "/x/GRADLE" << false << false << true;
}

void IgnoreRulesTest::ignoredNames()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(bool, isFile);
    QFETCH(bool, meanless);
    QFETCH(bool, ignored);
    IgnoreRules rules;
    rules.ignoreMeanless = meanless;
    QCOMPARE(isIgnoredName(name, path, isFile, rules), ignored);
}

void IgnoreRulesTest::ignoredPathFromFileInfo()
{
    IgnoreRules rules;
    rules.ignoreDirNames = QStringList{QStringLiteral("/target/classes"), QStringLiteral("node")};
    QVERIFY(isIgnoredPath(QFileInfo("/w/target/classes"), false, rules));
    QVERIFY(isIgnoredPath(QFileInfo("/w/Target/Classes"), false, rules));
    QVERIFY(!isIgnoredPath(QFileInfo("/w/other/classes"), false, rules));
    QVERIFY(!isIgnoredPath(QFileInfo("/w/xtarget/classes"), false, rules));
    QVERIFY(isIgnoredPath(QFileInfo("/w/Node"), false, rules));
    QVERIFY(!isIgnoredPath(QFileInfo("/w/Node"), true, rules));

    rules.ignoreFileDot = false;
    rules.ignoreDirDot = false;
    QVERIFY(!isIgnoredPath(QFileInfo("/w/.hidden"), true, rules));
    QVERIFY(!isIgnoredPath(QFileInfo("/w/.git"), false, rules));
    rules.ignoreFileTypes.clear();
    QVERIFY(!isIgnoredPath(QFileInfo("/w/a.class"), true, rules));
}

void IgnoreRulesTest::ignoredItemsOfAWalk()
{
    // What a walk meets is judged by the same rules, the path rule by the
    // folder's whole path, files and folders each by their own rules.
    QTemporaryDir dir;
    const QString root = dir.filePath("w");
    for (const char* folder : {"target/classes", "Target2/classes", "other/classes", "Node",
                               "0123456789abcdef0123456789abcdef", "keep"})
        QVERIFY(QDir().mkpath(root + "/" + folder));
    for (const char* file :
         {"keep/node", "keep/a.class", "keep/B.CLASS", "keep/abcdefghijklmnopqrstuvwxyz",
          "keep/abcdefghijklmnopqrstuvwxyz.sh", "keep/中文abcdefghijklmnopqrstuvwxyz"})
        QVERIFY(writeFile(root + "/" + file));
    IgnoreRules rules;
    rules.ignoreDirNames = QStringList{QStringLiteral("/target/classes"), QStringLiteral("node")};
    QMutex lock;
    QStringList visited;
    walkDirectory(
        root, false, false, 9,
        [&](const std::vector<WalkItem>& items) {
            QMutexLocker locker(&lock);
            for (const WalkItem& item : items)
                visited << QDir(root).relativeFilePath(item.filePath());
        },
        [&rules](const WalkItem& item) { return !isIgnoredItem(item, rules); }, nullptr);
    QStringList expected{".",
                         "Target2",
                         "Target2/classes",
                         "keep",
                         "keep/node",
                         "keep/abcdefghijklmnopqrstuvwxyz.sh",
                         QStringLiteral("keep/中文abcdefghijklmnopqrstuvwxyz"),
                         "other",
                         "other/classes",
                         "target"};
    expected.sort();
    visited.sort();
    QCOMPARE(visited, expected);
}

void IgnoreRulesTest::indexEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("pinyin");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("isApp");

    const QByteArray terminal = "[Desktop Entry]\nType=Application\nName=终端\nExec=xterm\n";
    const QByteArray monitor = "[Desktop Entry]\nType=Application\nName=System Monitor\nExec=top\n";
    QTest::newRow("plain file") << "notes.txt" << QByteArray("x") << false << false << true << true
                                << ""
                                << "" << QStringList() << false;
    QTest::newRow("two words") << "My File.txt" << QByteArray("x") << false << false << true << true
                               << ""
                               << "" << QStringList{"MF"} << false;
    QTest::newRow("hanzi") << "中国地图.png" << QByteArray("x") << false << false << true << true
                           << ""
                           << "ZHONGGUODITU" << QStringList{"ZGDT.png"} << false;
    QTest::newRow("uninstaller filtered")
        << "Uninstall.exe" << QByteArray("x") << false << false << true << false << ""
        << "" << QStringList() << false;
    QTest::newRow("uninstaller kept")
        << "Uninstall.exe" << QByteArray("x") << false << false << false << true << ""
        << "" << QStringList() << false;
    QTest::newRow("uninstall folder")
        << "Uninstall" << QByteArray() << false << true << true << true << ""
        << "" << QStringList() << false;
    QTest::newRow("pinyin uninstaller")
        << "卸载程序" << QByteArray("x") << false << false << true << false << ""
        << "" << QStringList() << false;
    QTest::newRow("pinyin uninstaller kept")
        << "卸载程序" << QByteArray("x") << false << false << false << true << ""
        << "XIEZAICHENGXU" << QStringList{"XZCX"} << false;
    QTest::newRow("desktop entry")
        << "org.example.Term.desktop" << terminal << false << false << true << true << "终端"
        << "ZHONGDUAN" << QStringList{"ZD"} << true;
    QTest::newRow("desktop entry words")
        << "monitor.desktop" << monitor << false << false << true << true << "System Monitor"
        << "" << QStringList{"SM"} << true;
    // An entry is read in one piece when it fits 8 KiB: one that fills it
    // exactly, one beyond it with its name at the end, and an empty file.
    const auto padded = [](int size) {
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=x\n";
        const QByteArray tail = "Name=Far Away\n";
        return head + "#" + QByteArray(size - head.size() - tail.size() - 2, 'c') + "\n" + tail;
    };
    QTest::newRow("desktop entry of 8 KiB")
        << "full.desktop" << padded(8192) << false << false << true << true << "Far Away"
        << "" << QStringList{"FA"} << true;
    QTest::newRow("desktop entry beyond 8 KiB")
        << "long.desktop" << padded(40000) << false << false << true << true << "Far Away"
        << "" << QStringList{"FA"} << true;
    QTest::newRow("empty desktop entry")
        << "empty.desktop" << QByteArray() << false << false << true << true << ""
        << "" << QStringList() << true;
    QTest::newRow("executable") << "run-me" << QByteArray("#!/bin/sh\n") << true << false << true
                                << true << ""
                                << "" << QStringList() << true;
    QTest::newRow("executable script")
        << "backup.sh" << QByteArray("#!/bin/sh\n") << true << false << true << true << ""
        << "" << QStringList() << true;
    QTest::newRow("script not executable")
        << "backup.sh" << QByteArray("#!/bin/sh\n") << false << false << true << true << ""
        << "" << QStringList() << false;
    // Some mounts mark every file executable: a document stays a document.
    QTest::newRow("executable document")
        << "photo.png" << QByteArray("x") << true << false << true << true << ""
        << "" << QStringList() << false;
    QTest::newRow("folder named .desktop")
        << "odd.desktop" << QByteArray() << false << true << true << true << ""
        << "" << QStringList() << true;
}

void IgnoreRulesTest::indexEntries()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, folder);
    QFETCH(bool, filter);
    QFETCH(bool, entered);
    QFETCH(QString, secondName);
    QFETCH(QString, pinyin);
    QFETCH(QStringList, keys);
    QFETCH(bool, isApp);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (folder)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(writeFile(path, content, executable ? QFile::ExeOwner : QFile::Permissions()));

    // The entry of the item alone, and the one a walk of its folder makes.
    IndexBuilder alone;
    buildIndexEntry(alone, QFileInfo(path), filter);
    IndexBuilder walked;
    walkDirectory(
        dir.path(), false, false, 0,
        [&](const std::vector<WalkItem>& items) {
            IndexBatch batch;
            for (const WalkItem& item : items) {
                if (item.name == name)
                    addWalkedEntry(batch, item, filter);
            }
            walked.add(batch, *items.front().folder);
        },
        [](const WalkItem&) { return true; }, nullptr);
    for (const IndexSnapshotPtr& index : {alone.finish(), walked.finish()}) {
        QCOMPARE(index->size(), entered ? 1 : 0);
        if (!entered)
            continue;
        const auto entry = index->entry(0);
        QCOMPARE(entry->name, name);
        QCOMPARE(entry->filePath, path);
        QCOMPARE(entry->secondName, secondName);
        QCOMPARE(entry->pinyin, pinyin);
        QStringList entryKeys = entry->keys.values();
        entryKeys.sort();
        QCOMPARE(entryKeys, keys);
        QCOMPARE(entry->isApp, isApp);
        QCOMPARE(index->isApp(0), isApp);
        QCOMPARE(index->filePath(0), path);
    }
}

void IgnoreRulesTest::programsFirst()
{
    QTemporaryDir dir;
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Notes\nExec=true\n";
    const QStringList names{"notes.txt", "Notepad++.desktop", "zeta.txt", "editor.desktop"};
    for (const QString& name : names)
        QVERIFY(writeFile(dir.filePath(name), name.endsWith(".desktop") ? entry : "x"));
    IndexBuilder builder;
    for (const QString& name : names)
        buildIndexEntry(builder, QFileInfo(dir.filePath(name)), true);
    const IndexSnapshotPtr index = builder.finish();
    // Programs at the front, the most recently found first; the rest in order.
    QStringList order;
    for (int i = 0; i < index->size(); ++i)
        order.append(index->name(i).toString());
    QCOMPARE(order, (QStringList{"editor.desktop", "Notepad++.desktop", "notes.txt", "zeta.txt"}));
}

void IgnoreRulesTest::missingItemGetsNoEntry()
{
    IndexBuilder builder;
    buildIndexEntry(builder, QFileInfo("/nonexistent/folder/file.txt"), false);
    QCOMPARE(builder.size(), 0);
}

QObject* createIgnoreRulesTest()
{
    return new IgnoreRulesTest;
}

#include "tst_ignorerules.moc"
