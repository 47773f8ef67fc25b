#include "core/data/fileio.h"
#include "core/data/fileops.h"
#include "core/data/fileutil.h"
#include "core/data/paths.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>

namespace {

using testsupport::FileSizeLimit;
using testsupport::ScopedPath;
using testsupport::writeScript;

bool writeText(const QString& path, const QByteArray& text)
{
    return writeFile(text, path);
}

dev_t deviceOf(const QString& path)
{
    struct stat st
    {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

const QByteArray bigText(64 * 1024, 'x');

} // namespace

class TestFileOps : public QObject
{
    Q_OBJECT
private slots:
    // A fresh folder for each test.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void lastComponent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows folder") << "C:\\a\\b\\"
                                        << "b";
        QTest::newRow("slash wins over backslash") << "C:/a\\b"
                                                   << "a\\b";
        QTest::newRow("bare name") << "notes.txt"
                                   << "notes.txt";
        QTest::newRow("unix folder") << "/usr/share/"
                                     << "share";
        QTest::newRow("one separator dropped only") << "a/b//"
                                                    << "";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void lastComponent()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(lastPathComponent(path), name);
    }

    void existence()
    {
        const QString file = m_folder->filePath(QStringLiteral("file"));
        QVERIFY(writeText(file, "x"));
        QVERIFY(QFile::link(file, m_folder->filePath(QStringLiteral("good-link"))));
        QVERIFY(QFile::link(m_folder->filePath(QStringLiteral("gone")),
                            m_folder->filePath(QStringLiteral("dead-link"))));
        QVERIFY(pathExists(file));
        QVERIFY(pathExists(m_folder->path()));
        QVERIFY(pathExists(m_folder->filePath(QStringLiteral("good-link"))));
        QVERIFY(!pathExists(m_folder->filePath(QStringLiteral("dead-link"))));
        QVERIFY(!pathExists(m_folder->filePath(QStringLiteral("gone"))));
        QVERIFY(canReadPath(file));
        QVERIFY(!canReadPath(m_folder->filePath(QStringLiteral("gone"))));
        QVERIFY(requestReadAccess(nullptr, m_folder->filePath(QStringLiteral("gone"))));
    }

    // A copy that cannot be written whole leaves the old file as it was and
    // no temporary file behind.
    void failedCopyKeepsTheTarget()
    {
        const QString source = m_folder->filePath(QStringLiteral("big.txt"));
        const QString target = m_folder->filePath(QStringLiteral("kept.txt"));
        QVERIFY(writeText(source, bigText));
        QVERIFY(writeText(target, "the old target"));
        {
            FileSizeLimit full(4096);
            QVERIFY(full.ok());
            QVERIFY(!copyPath(source, target, true));
            QVERIFY(!copyFileOver(source, target));
        }
        QCOMPARE(readFile(target), QByteArray("the old target"));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("big.txt"), QStringLiteral("kept.txt")}));

        QVERIFY(copyPath(source, target, false));
        QCOMPARE(readFile(target), bigText);
    }

    void copyReplacesALinkAndKeepsPermissions()
    {
        const QString source = m_folder->filePath(QStringLiteral("run.sh"));
        const QString elsewhere = m_folder->filePath(QStringLiteral("elsewhere.txt"));
        const QString target = m_folder->filePath(QStringLiteral("link"));
        QVERIFY(writeScript(source, "#!/bin/sh\n"));
        QVERIFY(writeText(elsewhere, "not mine to change"));
        QVERIFY(QFile::link(elsewhere, target));
        QVERIFY(copyPath(source, target, false));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(readFile(target), QByteArray("#!/bin/sh\n"));
        QCOMPARE(readFile(elsewhere), QByteArray("not mine to change"));
        QCOMPARE(QFile::permissions(target), QFile::permissions(source));
    }

    void rename()
    {
        const QString a = m_folder->filePath(QStringLiteral("a.txt"));
        const QString b = m_folder->filePath(QStringLiteral("b.txt"));
        QVERIFY(writeText(a, "a"));
        QVERIFY(writeText(b, "b"));
        QVERIFY(renamePath(a, m_folder->filePath(QStringLiteral("./a.txt")), true));

        // Without force an existing name stays.
        QVERIFY(!renamePath(a, b, false));
        QCOMPARE(readFile(a), QByteArray("a"));
        QCOMPARE(readFile(b), QByteArray("b"));

        // A missing source never costs the target.
        QVERIFY(!renamePath(m_folder->filePath(QStringLiteral("missing")), b, true));
        QCOMPARE(readFile(b), QByteArray("b"));

        QVERIFY(renamePath(a, b, true));
        QVERIFY(!QFileInfo::exists(a));
        QCOMPARE(readFile(b), QByteArray("a"));

        // Force makes the missing folders; a folder moves as well.
        const QString nested = m_folder->filePath(QStringLiteral("x/y/b.txt"));
        QVERIFY(renamePath(b, nested, true));
        QCOMPARE(readFile(nested), QByteArray("a"));
        QVERIFY(renamePath(m_folder->filePath(QStringLiteral("x")),
                           m_folder->filePath(QStringLiteral("z")), false));
        QCOMPARE(readFile(m_folder->filePath(QStringLiteral("z/y/b.txt"))), QByteArray("a"));
    }

    // Across file systems the move is a copy; one that fails keeps both files.
    void renameAcrossFileSystems()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/brimlet-XXXXXX"));
        QVERIFY(other.isValid());
        QVERIFY2(deviceOf(other.path()) != deviceOf(m_folder->path()),
                 "the temporary folder must lie outside /dev/shm");
        const QString source = other.filePath(QStringLiteral("big.txt"));
        const QString target = m_folder->filePath(QStringLiteral("target.txt"));
        QVERIFY(writeText(source, bigText));
        QVERIFY(writeText(target, "old"));
        {
            FileSizeLimit full(4096);
            QVERIFY(full.ok());
            QVERIFY(!renamePath(source, target, true));
        }
        QCOMPARE(readFile(target), QByteArray("old"));
        QCOMPARE(readFile(source), bigText);

        QVERIFY(renamePath(source, target, true));
        QCOMPARE(readFile(target), bigText);
        QVERIFY(!QFileInfo::exists(source));
    }

    // Only the named folder goes: not the parent it leaves empty, not what a
    // link inside points to.
    void deleteOnlyTheTarget()
    {
        const QString parent = m_folder->filePath(QStringLiteral("parent"));
        const QString target = parent + QStringLiteral("/target");
        const QString outside = m_folder->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/sub")));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeText(target + QStringLiteral("/sub/f.txt"), "f"));
        QVERIFY(writeText(outside + QStringLiteral("/keep.txt"), "keep"));
        QVERIFY(QFile::link(outside, target + QStringLiteral("/to-outside")));
        QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"),
                            target + QStringLiteral("/to-file")));

        QVERIFY(deleteDir(target));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(parent).isDir());
        QCOMPARE(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));

        // A link named as the target goes as a link.
        const QString link = m_folder->filePath(QStringLiteral("link-to-outside"));
        QVERIFY(QFile::link(outside, link));
        QVERIFY(deleteDir(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    }

    void deleteEdgeCases()
    {
        QVERIFY(!deleteDir(QString()));
        QVERIFY(deleteDir(m_folder->filePath(QStringLiteral("missing"))));
        const QString file = m_folder->filePath(QStringLiteral("plain.txt"));
        QVERIFY(writeText(file, "p"));
        QVERIFY(deleteDir(file));
        QVERIFY(QFileInfo::exists(file));

        // Hidden entries stay, and so does their folder.
        const QString folder = m_folder->filePath(QStringLiteral("with-hidden"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeText(folder + QStringLiteral("/.hidden"), "h"));
        QVERIFY(writeText(folder + QStringLiteral("/shown"), "s"));
        QVERIFY(!deleteDir(folder));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.hidden")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/shown")));
    }

    // Stand-in pkexec programs on PATH: one that lets the program run, one
    // that refuses; and none at all.
    void runAsAdministrator()
    {
        const QString bin = m_folder->filePath(QStringLiteral("bin"));
        const QString record = m_folder->filePath(QStringLiteral("record"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(writeScript(bin + QStringLiteral("/pkexec"),
                            "#!/bin/sh\n"
                            "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                QFile::encodeName(record) +
                                "\"\n"
                                "exec \"$@\"\n"));
        const ScopedPath path(bin);
        const QStringList args = {QStringLiteral("a \"quoted\" word"),
                                  QStringLiteral("back\\\"slash"), QStringLiteral("two  spaces"),
                                  QStringLiteral("$HOME;`x`")};
        QVERIFY(runAdmin(QStringLiteral("/bin/true"), args, m_folder->path()));
        QCOMPARE(QString::fromUtf8(readFile(record)),
                 (QStringList{QDir(m_folder->path()).canonicalPath(), QStringLiteral("/bin/true")} +
                  args)
                         .join(QLatin1Char('\n')) +
                     QLatin1Char('\n'));

        // Still running when the answer comes.
        QVERIFY(runAdmin(QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}));

        QVERIFY(writeScript(bin + QStringLiteral("/pkexec"), "#!/bin/sh\nexit 126\n"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
        QVERIFY(!runAdmin(QStringLiteral("/bin/true")));

        QVERIFY(QFile::remove(bin + QStringLiteral("/pkexec")));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no pkexec")));
        const bool ran = runAdmin(QStringLiteral("/bin/true"));
        qputenv("PATH", oldPath);
        QVERIFY(!ran);
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

BRIMLET_TEST_GUILESS_MAIN(TestFileOps)

#include "tst_fileops.moc"
