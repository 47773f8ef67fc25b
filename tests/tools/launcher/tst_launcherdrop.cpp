#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "support/testenvironment.h"
#include "tools/launcher/stickylauncher.h"
#include "widget/itemviews/recyclerview.h"

#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A drag source that does what the answer to its drag allows, as the drag
// protocol lets it: told "moved", it deletes the original.
class HonouringSource final : public QWidget
{
public:
    QString path;
    Qt::DropActions offered;
    Qt::DropAction result = Qt::IgnoreAction;
    bool finished = false;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        drag->setMimeData(mime);
        result = drag->exec(offered, Qt::MoveAction);
        if (result == Qt::MoveAction)
            QFile::remove(path);
        finished = true;
    }
};

} // namespace

// Real drags through the X server onto the launcher's panel.
class LauncherDropTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sourceKeepsItsFile_data();
    void sourceKeepsItsFile();
};

void LauncherDropTest::initTestCase()
{
    runAtStartup = true;
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
}

void LauncherDropTest::sourceKeepsItsFile_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("answer");
    QTest::newRow("copy, move or link")
        << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
    QTest::newRow("copy or move") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
}

void LauncherDropTest::sourceKeepsItsFile()
{
    QFETCH(int, offered);
    QFETCH(int, answer);
    QFile::remove(appConfigPath(StickyLauncher::appId));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));

    StickyLauncher launcher;
    launcher.move(600, 200);
    launcher.show();
    QVERIFY(QTest::qWaitForWindowExposed(&launcher));
    HonouringSource source;
    source.path = path;
    source.offered = Qt::DropActions(offered);
    source.setGeometry(100, 200, 160, 160);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));

    // The user's hand: press on the source, move over the panel in steps,
    // let go. It runs on while the drag holds this thread in its own loop.
    const QPoint from = source.mapToGlobal(source.rect().center());
    const QRect grid(launcher.recyclerView->mapToGlobal(QPoint(0, 0)),
                     launcher.recyclerView->size());
    const QPoint to = grid.center();
    QStringList args{"mousemove",
                     QString::number(from.x()),
                     QString::number(from.y()),
                     "sleep",
                     "0.2",
                     "mousedown",
                     "1",
                     "sleep",
                     "0.3"};
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        args << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
             << "0.15";
    }
    args << "mousemove" << QString::number(to.x() + 2) << QString::number(to.y()) << "sleep"
         << "0.3"
         << "mouseup"
         << "1";
    QProcess hand;
    hand.start(QStringLiteral("xdotool"), args);
    QVERIFY2(hand.waitForStarted(10000), "xdotool did not start");
    QTRY_VERIFY_WITH_TIMEOUT(source.finished, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(hand.state() == QProcess::NotRunning, 10000);

    QCOMPARE(int(source.result), answer);
    QVERIFY(QFile::exists(path));
    QCOMPARE(launcher.itemPaths(), QStringList{path});
}

BRIMLET_TEST_MAIN(LauncherDropTest)
#include "tst_launcherdrop.moc"
