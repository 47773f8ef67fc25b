#include "core/data/apptime.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/keyboardwindows.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/style/theme.h"
#include "support/contrast.h"
#include "support/loopwatchdog.h"
#include "support/recordingkeys.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardsettingspage_p.h"
#include "tools/clipboard/clipboardview_p.h"
#include "tools/clipboard/clipboardwindow.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/display/toaster.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"
#include "widget/text/baselabel.h"

#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList shownTexts(Clipboard& w)
{
    QStringList out;
    for (int i = 0; i < w.adaptor->itemCount(); ++i)
        out << clipText(w.adaptor->recordAt(i)->text);
    return out;
}

QList<Toaster*> toasts()
{
    QList<Toaster*> out;
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* t = qobject_cast<Toaster*>(w); t && t->isVisible())
            out << t;
    }
    return out;
}

void closeToasts()
{
    for (Toaster* t : toasts())
        t->close();
}

} // namespace

class ClipboardWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filterByText();
    void pinnedOnly();
    void rowTextIsCut_data();
    void rowTextIsCut();
    void escapeAndDeactivation();
    void keepsTheFloatWindowTitle();
    void rowDragsItsRecord();
    void leftClickPastesBack();
    void topModeOnlyCopies();
    void goneRowSendsNoKey();
    void enterPastesAfterADeclinedPressElsewhere();
    void currentRowIsMarked_data();
    void currentRowIsMarked();
    void rowMenu();
    void imageRowShowsThumbnail();
    void reusedRowShowsOnlyItsRecord();
    void longTextIsElided_data();
    void longTextIsElided();
    void removeAllKeepsPinnedRows();
    void windowNamesReachTheHistory();
    void settingsRoundTrip();
    void settingsDisableAsksFirst();
    void currentTypeRows_data();
    void currentTypeRows();
    void themeSwitchWhileHidden_data();
    void themeSwitchWhileHidden();
    void screenshots();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Clipboard> m_window;
    testsupport::RecordingKeys m_keys;

    void capture(const QString& text)
    {
        auto* mime = new QMimeData;
        mime->setText(text);
        QGuiApplication::clipboard()->setMimeData(mime);
        m_window->history->lastCapture = 0;
        QVERIFY(m_window->checkClipData());
        QVERIFY(m_window->history->flushWrites());
        QTest::qWait(2);
    }
    // Content that is already a record: no new row.
    void recapture(const QString& text)
    {
        auto* mime = new QMimeData;
        mime->setText(text);
        QGuiApplication::clipboard()->setMimeData(mime);
        m_window->history->lastCapture = 0;
        QVERIFY(!m_window->checkClipData());
        QTest::qWait(2);
    }
    void fill(const QStringList& texts)
    {
        for (const QString& t : texts)
            capture(t);
    }
    QWidget* toolButton(const char* name)
    {
        return m_window->findChild<QWidget*>(QLatin1String(name));
    }
    RecyclerViewHolder* row(int position) { return m_window->recyclerView->holderAt(position); }
    void showWindow()
    {
        m_window->resize(360, 420);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
    }
};

void ClipboardWindowTest::initTestCase()
{
    runAtStartup = true; // no start-with-the-system offer over the window
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
}

void ClipboardWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile::remove(appConfigPath(Clipboard::appId)); // each test from the defaults
    m_window = std::make_unique<Clipboard>(m_dir->filePath("clip.bdb1"));
    QCOMPARE(clipboardWindow.window.data(), static_cast<QWidget*>(m_window.get()));
}

void ClipboardWindowTest::cleanup()
{
    closeToasts();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->history->runningEncodings(), 0, 10000);
    QCoreApplication::processEvents();
    m_window.reset();
    QVERIFY(!clipboardWindow.window);
    QTest::qWait(150); // pastes of the test end on their thread
}

void ClipboardWindowTest::filterByText()
{
    fill({"xabcx", "nothing", "ABC upper", "other"});
    showWindow();
    QCOMPARE(shownTexts(*m_window), (QStringList{"other", "ABC upper", "nothing", "xabcx"}));
    QTest::keyClicks(m_window->searchInput, "aBc");
    QCOMPARE(shownTexts(*m_window), (QStringList{"ABC upper", "xabcx"}));
    QCOMPARE(m_window->countLabel->text(), QStringLiteral("2"));
    m_window->searchInput->clear();
    QCOMPARE(shownTexts(*m_window).size(), 4);
    QCOMPARE(m_window->countLabel->text(), QString());
    // A capture while a filter is shown rebuilds it: no stale record is shown.
    QTest::keyClicks(m_window->searchInput, "abc");
    recapture("nothing"); // a repeat: its old record is deleted and replaced
    capture("new abc");
    QCOMPARE(shownTexts(*m_window), (QStringList{"new abc", "ABC upper", "xabcx"}));
    QCOMPARE(m_window->countLabel->text(), QStringLiteral("3"));
}

void ClipboardWindowTest::pinnedOnly()
{
    fill({"a", "b", "c"});
    showWindow();
    // Nothing pinned: a toast and the full list.
    QTest::mouseClick(toolButton("pinButton"), Qt::LeftButton);
    QVERIFY(!m_window->pinnedMode);
    QCOMPARE(toasts().size(), 1);
    QCOMPARE(toasts().at(0)->text(), QStringLiteral("No Pinned Items"));
    closeToasts();
    QCOMPARE(shownTexts(*m_window).size(), 3);

    m_window->history->togglePin(m_window->history->items.at(1)); // "b"
    QTest::keyClicks(m_window->searchInput, "zz");
    QTest::mouseClick(toolButton("pinButton"), Qt::LeftButton);
    QVERIFY(m_window->pinnedMode);
    QCOMPARE(m_window->searchInput->text(), QString());
    QCOMPARE(shownTexts(*m_window), QStringList{"b"});
    // Its strip is orange.
    auto* holder = static_cast<ClipboardHolder*>(row(0));
    QVERIFY(holder->pinStrip->styleSheet().contains("#ff9500"));
    // Typing leaves the pinned-only list.
    QTest::keyClicks(m_window->searchInput, "c");
    QVERIFY(!m_window->pinnedMode);
    QCOMPARE(shownTexts(*m_window), QStringList{"c"});
}

void ClipboardWindowTest::rowTextIsCut_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("512") << QByteArray(512, 'a') << QString(512, 'a');
    QTest::newRow("513") << QByteArray(513, 'a') << QString(512, 'a') + "\n...";
    QTest::newRow("nul") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
}

void ClipboardWindowTest::rowTextIsCut()
{
    QFETCH(QByteArray, text);
    QTEST(rowText(text), "shown");
}

void ClipboardWindowTest::escapeAndDeactivation()
{
    fill({"a"});
    showWindow();
    m_window->searchInput->setFocus();
    QTest::keyClick(m_window->searchInput, Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    // Deactivation right after Show keeps the window. Showing it takes longer
    // than the 100 ms on a loaded machine: the time it was shown is set
    // here, once Show is seen to have set it.
    const qint64 beforeShow = currentMSecsSinceEpoch();
    showWindow();
    QVERIFY(m_window->shownAt >= beforeShow);
    QEvent deactivate(QEvent::WindowDeactivate);
    m_window->shownAt = currentMSecsSinceEpoch();
    QCoreApplication::sendEvent(m_window.get(), &deactivate);
    QVERIFY(m_window->isVisible());
    m_window->shownAt = currentMSecsSinceEpoch() - 120;
    QCoreApplication::sendEvent(m_window.get(), &deactivate);
    QVERIFY(!m_window->isVisible());
    // Hiding reset the search and the pinned-only mode.
    QCOMPARE(m_window->searchInput->text(), QString());
}

// The window keeps the title every float window has; the tool's own name is
// for the tray and the settings.
void ClipboardWindowTest::keepsTheFloatWindowTitle()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("FloatWindow"));
}

void ClipboardWindowTest::rowDragsItsRecord()
{
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("two files"));
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))};
    mime->setUrls(urls);
    mime->setHtml(QStringLiteral("<b>two</b> files"));
    QGuiApplication::clipboard()->setMimeData(mime);
    m_window->history->lastCapture = 0;
    QVERIFY(m_window->checkClipData());
    // lastCapture = 0 skips the time the history keeps between captures:
    // the next record's time stamp, unique in the table, must be a later
    // millisecond, or its row is refused and the record dropped.
    const qint64 stamped = m_window->history->items.at(0)->updateT;
    QTRY_VERIFY(currentMSecsSinceEpoch() > stamped);
    fill({"plain"});
    showWindow();
    QCOMPARE(m_window->history->items.size(), 2);

    QDrag drag(m_window.get());
    m_window->recyclerView->dragOutListener(1, &drag);
    QVERIFY(drag.mimeData());
    QCOMPARE(drag.mimeData()->text(), QStringLiteral("two files"));
    QCOMPARE(drag.mimeData()->urls(), urls);
    QCOMPARE(drag.mimeData()->html(), QStringLiteral("<b>two</b> files"));

    // A position with no record gives the drag nothing to carry.
    QDrag none(m_window.get());
    m_window->recyclerView->dragOutListener(5, &none);
    QVERIFY(!none.mimeData());
}

void ClipboardWindowTest::leftClickPastesBack()
{
    fill({"first", "second"});
    showWindow();
    const int before = m_keys.pastes;
    QTest::mouseClick(row(1), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
    QCOMPARE(shownTexts(*m_window).first(), QStringLiteral("first"));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_keys.pastes), before + 1, 30000);
    // The restore is no new capture, later either.
    m_window->history->lastCapture -= 1000;
    QVERIFY(!m_window->checkClipData());
    QCOMPARE(m_window->history->items.size(), 2);
}

void ClipboardWindowTest::topModeOnlyCopies()
{
    fill({"first", "second"});
    showWindow();
    QTest::mouseClick(toolButton("topLabel"), Qt::LeftButton);
    QVERIFY(m_window->isTopHint());
    QVERIFY(m_window->findChild<QWidget*>("topBox")->styleSheet().contains("#faa725"));
    const int before = m_keys.pastes;
    QTest::mouseClick(row(1), Qt::LeftButton);
    QVERIFY(m_window->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
    QTest::qWait(250);
    QCOMPARE(int(m_keys.pastes), before);
    // Not saved: the next window starts without it.
    QVERIFY(!m_window->config.contains("__stay_top"));
}

void ClipboardWindowTest::goneRowSendsNoKey()
{
    fill({"first", "second"});
    showWindow();
    m_window->history->storage().removeRow(m_window->history->items.at(1)->id);
    const int before = m_keys.pastes;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("can't find clip data history hash"));
    QTest::mouseClick(row(1), Qt::LeftButton);
    QTest::qWait(250);
    QCOMPARE(int(m_keys.pastes), before);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
}

// A press on a view whose click handler declined the click stays in the
// program's press table (the sticky launcher's empty area leaves one). Enter
// on the row the keys chose still pastes it, wherever that press was.
void ClipboardWindowTest::enterPastesAfterADeclinedPressElsewhere()
{
    fill({"first", "second", "third"});
    BaseWidget elsewhere;
    elsewhere.setClickCallback([](QMouseEvent*, bool) { return false; });
    elsewhere.setGeometry(0, 0, 40, 40);
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    const QPoint press = pressPositions.value(int(Qt::LeftButton), QPoint(-1, -1));
    QCOMPARE(press, elsewhere.mapToGlobal(elsewhere.rect().center()));

    QCursor::setPos(press + QPoint(400, 300));
    showWindow();
    const int chosen = m_window->recyclerView->currentPosition() + 1;
    QTest::keyClick(m_window->searchInput, Qt::Key_Down);
    QCOMPARE(m_window->recyclerView->currentPosition(), chosen);
    const QString record = shownTexts(*m_window).at(chosen);
    const int before = m_keys.pastes;
    QTest::keyClick(m_window->searchInput, Qt::Key_Return);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->text(), record);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_keys.pastes), before + 1, 30000);
}

void ClipboardWindowTest::currentRowIsMarked_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The row Enter will take stands out from every other row, shaded or not,
// after Down and after Up.
void ClipboardWindowTest::currentRowIsMarked()
{
    QFETCH(bool, dark);
    testsupport::ScopedTheme theme(dark);
    // Made in the theme it shows in.
    m_window.reset();
    m_window = std::make_unique<Clipboard>(m_dir->filePath("clip.bdb1"));
    fill({"a", "b", "c", "d"});
    showWindow();
    // The background of each row, right of its text.
    const auto rowColours = [this] {
        const QImage picture = m_window->grab().toImage();
        QList<QColor> colours;
        for (int i = 0; i < 4; ++i) {
            RecyclerViewHolder* holder = row(i);
            const QPoint p(holder->width() - 4, holder->height() / 2);
            colours << picture.pixelColor(holder->mapTo(m_window.get(), p));
        }
        return colours;
    };
    const auto standsOut = [&rowColours](int current) {
        const QList<QColor> colours = rowColours();
        for (int i = 0; i < colours.size(); ++i) {
            const double ratio = testsupport::contrastRatio(colours.at(current), colours.at(i));
            if (i != current && ratio < 1.2)
                return QStringLiteral("row %1 (%2) looks like the current row %3 (%4)")
                    .arg(i)
                    .arg(colours.at(i).name(), QString::number(current),
                         colours.at(current).name());
        }
        return QString();
    };
    for (int presses = 0; presses < 5 && m_window->recyclerView->currentPosition() != 2; ++presses)
        QTest::keyClick(m_window->searchInput, Qt::Key_Down);
    QCOMPARE(m_window->recyclerView->currentPosition(), 2);
    QCOMPARE(standsOut(2), QString());
    QTest::keyClick(m_window->searchInput, Qt::Key_Up);
    QCOMPARE(m_window->recyclerView->currentPosition(), 1);
    QCOMPARE(standsOut(1), QString());
    // The odd rows keep their shade.
    const QList<QColor> colours = rowColours();
    QVERIFY2(testsupport::contrastRatio(colours.at(0), colours.at(3)) > 1.05,
             qPrintable(colours.at(0).name() + QLatin1Char(' ') + colours.at(3).name()));
}

void ClipboardWindowTest::rowMenu()
{
    fill({"first", "second"});
    showWindow();
    QTest::mouseClick(toolButton("topLabel"), Qt::LeftButton);
    QTest::mouseClick(row(0), Qt::RightButton);
    AppMenu* menu = nullptr;
    QTRY_VERIFY((menu = m_window->findChild<AppMenu*>()) != nullptr);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{"Copy", "Paste", "Pin", "Remove", "Remove All"}));
    QVERIFY(!menu->actions().at(1)->isEnabled()); // Paste, in stay-on-top mode
    menu->actions().at(2)->trigger();             // Pin
    menu->close();
    QTRY_VERIFY(!m_window->findChild<AppMenu*>());
    QVERIFY(m_window->history->items.at(0)->pinned);
    QTest::mouseClick(row(1), Qt::RightButton);
    QTRY_VERIFY((menu = m_window->findChild<AppMenu*>()) != nullptr);
    menu->actions().at(3)->trigger(); // Remove "first"
    menu->close();
    QCOMPARE(shownTexts(*m_window), QStringList{"second"});
}

void ClipboardWindowTest::imageRowShowsThumbnail()
{
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    auto* mime = new QMimeData;
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);
    QVERIFY(m_window->checkClipData());
    showWindow();
    // Still encoding: a click only says so.
    if (m_window->history->items.at(0)->imagePending) {
        QTest::mouseClick(row(0), Qt::LeftButton);
        QVERIFY(m_window->isVisible());
    }
    closeToasts();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->history->items.at(0)->imagePending, 10000);
    auto* holder = static_cast<ClipboardHolder*>(row(0));
    QVERIFY(!holder->textLabel->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(holder->textLabel->text(), QString());
}

// One row bound in turn to records of every kind, as the list reuses rows:
// it shows each record's content and nothing of the one before.
void ClipboardWindowTest::reusedRowShowsOnlyItsRecord()
{
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    auto* mime = new QMimeData;
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);
    QVERIFY(m_window->checkClipData());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->history->items.at(0)->imagePending, 10000);
    fill({"first text", "second text"});
    // An image whose thumbnail is not stored yet, and a record of neither kind.
    auto* pending = new ClipData;
    pending->hash = 0x7001;
    pending->hasImage = true;
    pending->imagePending = true;
    auto* empty = new ClipData;
    empty->hash = 0x7002;
    m_window->history->items.append(pending);
    m_window->history->items.append(empty);
    m_window->searchTextChanged();
    showWindow();
    // Newest first: "second text", "first text", the image, pending, empty.
    const QList<ClipData*>& records = m_window->history->items;
    QCOMPARE(clipText(records.at(2)->text), QString());
    QVERIFY(records.at(2)->hasImage);

    auto* row = static_cast<ClipboardHolder*>(this->row(0));
    QVERIFY(row);
    struct Step
    {
        int record;
        QString text; // empty: no text shown
        bool picture;
    };
    const QVector<Step> steps{{0, "second text", false}, {2, QString(), true},
                              {1, "first text", false},  {2, QString(), true},
                              {3, QString(), false},     {2, QString(), true},
                              {4, QString(), false},     {0, "second text", false}};
    for (const Step& step : steps) {
        row->position = step.record;
        m_window->adaptor->onBind(row, 0, step.record);
        const QString what = QStringLiteral("record %1").arg(step.record);
        QCOMPARE(row->textLabel->text(), step.text);
        QVERIFY2(row->textLabel->pixmap(Qt::ReturnByValue).isNull() != step.picture,
                 qPrintable(what));
        QCOMPARE(row->toolTip(), step.text);
    }
    // The list as bound by the view: one picture, where the database has one.
    m_window->adaptor->notifyDataSetChanged();
    QCoreApplication::processEvents();
    int pictures = 0;
    for (int i = 0; i < records.size(); ++i) {
        auto* shown = static_cast<ClipboardHolder*>(this->row(i));
        QVERIFY(shown);
        if (!shown->textLabel->pixmap(Qt::ReturnByValue).isNull())
            ++pictures;
    }
    QCOMPARE(pictures, 1);
}

void ClipboardWindowTest::longTextIsElided_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shown"); // "*" stands for a cut: the start of the line, then …
    QTest::newRow("fits") << "short" << 2 << "short";
    QTest::newRow("one line too wide") << QString(300, 'w') << 2 << "*";
    QTest::newRow("more lines than fit") << "one\ntwo\nthree" << 2 << "one\ntwo\u2026";
    QTest::newRow("trailing line breaks are no more lines") << "one\n\n" << 1 << "one";
    QTest::newRow("a wide last line with more after it")
        << "one\n" + QString(300, 'w') + "\nthree" << 2 << "one\n*";
}

void ClipboardWindowTest::longTextIsElided()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(QString, shown);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("wwwwwwwwwwwwwwwwwwww"));
    const QString got = elidedRowText(text, metrics, width, lines);
    const QStringList gotLines = got.split('\n');
    QVERIFY(gotLines.size() <= lines);
    for (const QString& line : gotLines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    const QStringList wanted = shown.split('\n');
    QCOMPARE(gotLines.size(), wanted.size());
    for (int i = 0; i < wanted.size(); ++i) {
        if (wanted.at(i) == QLatin1String("*")) {
            QVERIFY2(gotLines.at(i).endsWith(QChar(0x2026)), qPrintable(gotLines.at(i)));
            QVERIFY(gotLines.at(i).startsWith(QStringLiteral("www")));
        } else {
            QCOMPARE(gotLines.at(i), wanted.at(i));
        }
    }
}

void ClipboardWindowTest::removeAllKeepsPinnedRows()
{
    fill({"a", "b", "c"});
    m_window->history->togglePin(m_window->history->items.at(2)); // "a"
    showWindow();
    testsupport::DialogAnswerer answer(AppDialog::Confirm);
    m_window->confirmClear();
    QCOMPARE(answer.titles(), QStringList{"Operation Confirm"});
    QCOMPARE(shownTexts(*m_window), QStringList{"a"});
    // The removals are stored on the writer's thread.
    QVERIFY(m_window->history->flushWrites());
    ClipboardHistory reloaded(m_dir->filePath("clip.bdb1"), m_window->history->settings);
    reloaded.open();
    QCOMPARE(reloaded.items.size(), 1);
}

// The history's state and table operations, through the window's names.
void ClipboardWindowTest::windowNamesReachTheHistory()
{
    fill({"first", "second"});
    QCOMPARE(m_window->items(), m_window->history->items);
    QCOMPARE(m_window->items().size(), 2);
    QCOMPARE(m_window->lastHash(), m_window->items().first()->hash);
    QVERIFY(m_window->lastCapture() > 0);
    QVERIFY(m_window->enabled());
    QCOMPARE(m_window->maxCount(), 128);
    QCOMPARE(m_window->maxDataSize(), 10);
    QCOMPARE(m_window->types(), defaultClipTypes());

    ClipData added;
    added.text = "added";
    QVERIFY(m_window->insertClipData(&added));
    // The row's id comes once the writer has stored it.
    QVERIFY(m_window->history->flushWrites());
    QVERIFY(added.id >= 0);
    QByteArray text;
    QVERIFY(m_window->modifyClipData(added.id, [&text](ClipData* row) {
        text = row ? row->text : QByteArray("none");
        return true;
    }));
    QCOMPARE(text, QByteArray("added"));
    m_window->removeClipData(added);
    QVERIFY(m_window->history->flushWrites());
    m_window->modifyClipData(added.id, [&text](ClipData* row) {
        text = row ? row->text : QByteArray("none");
        return true;
    });
    QCOMPARE(text, QByteArray("none"));

    QVERIFY(m_window->deleteAllClipData());
    QVERIFY(m_window->items().isEmpty());
}

void ClipboardWindowTest::settingsRoundTrip()
{
    fill({"a", "b"});
    auto* mime = new QMimeData;
    mime->setData("application/x-extra", "payload");
    mime->setText("t");
    QGuiApplication::clipboard()->setMimeData(mime);
    showWindow();

    QTimer::singleShot(100, this, [this] {
        AppDialog* dialog = testsupport::shownDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title, QStringLiteral("Settings"));
        auto* maxCount = dialog->findChild<BaseLineInput*>("maxCount");
        auto* maxDataSize = dialog->findChild<BaseLineInput*>("maxDataSize");
        QCOMPARE(maxCount->text(), QStringLiteral("128"));
        maxCount->setText("0");
        maxDataSize->setText("");
        auto* current = dialog->findChild<TableView*>("currentTypes");
        auto* support = dialog->findChild<TableView*>("supportTypes");
        QCOMPARE(support->rowCount(), 5);
        QList<QTableWidgetItem*> extra =
            current->findItems("application/x-extra", Qt::MatchExactly);
        QCOMPARE(extra.size(), 1);
        // Nothing selected: a toast.
        QTest::mouseClick(dialog->findChild<BaseButton*>("add"), Qt::LeftButton);
        QCOMPARE(toasts().size(), 1);
        current->selectRow(extra.at(0)->row());
        QTest::mouseClick(dialog->findChild<BaseButton*>("add"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<BaseButton*>("add"), Qt::LeftButton);
        QCOMPARE(support->rowCount(), 6);
        // "text/plain" cannot go.
        support->selectRow(0);
        QTest::mouseClick(dialog->findChild<BaseButton*>("remove"), Qt::LeftButton);
        QCOMPARE(support->item(0, 0)->text(), QStringLiteral("text/plain"));
        dialog->confirm();
    });
    {
        testsupport::LoopWatchdog watchdog;
        QVERIFY(m_window->showSettings());
    }
    const ClipboardSettings& s = m_window->history->settings;
    QCOMPARE(s.maxCount, 10);
    QCOMPARE(s.maxDataSize, 1);
    QCOMPARE(s.types.last(), QStringLiteral("application/x-extra"));
    // Stored: the next window reads the same.
    JSON stored;
    stored.setText(QString::fromUtf8(readEdbFile(appConfigPath(Clipboard::appId), true)));
    const ClipboardSettings back = readClipboardSettings(stored);
    QCOMPARE(back.maxCount, 10);
    QCOMPARE(back.maxDataSize, 1);
    QCOMPARE(back.types, s.types);

    // Reset: the defaults, stored as they differ from the list before.
    QTimer::singleShot(100, this, [] {
        AppDialog* dialog = testsupport::shownDialog();
        QVERIFY(dialog);
        testsupport::DialogAnswerer answer(AppDialog::Confirm, [](const AppDialog* d) {
            return d->message == QStringLiteral("Are you sure to reset?");
        });
        QTest::mouseClick(dialog->findChild<BaseButton*>("reset"), Qt::LeftButton);
        QCOMPARE(dialog->findChild<TableView*>("supportTypes")->rowCount(), 5);
        dialog->confirm();
    });
    {
        testsupport::LoopWatchdog watchdog;
        QVERIFY(m_window->showSettings());
    }
    QCOMPARE(m_window->history->settings.types, defaultClipTypes());
    stored.setText(QString::fromUtf8(readEdbFile(appConfigPath(Clipboard::appId), true)));
    QCOMPARE(stored.getStringList("types"), defaultClipTypes());
}

void ClipboardWindowTest::settingsDisableAsksFirst()
{
    showWindow();
    QTimer::singleShot(100, this, [this] {
        AppDialog* dialog = testsupport::shownDialog();
        QVERIFY(dialog);
        auto* enable = dialog->findChild<CheckBox*>("enable");
        QCOMPARE(enable->text(), QStringLiteral("Enable Clipboard History"));
        const auto isDisableQuestion = [](const AppDialog* d) {
            return d->message == QStringLiteral("Are you sure to disable Clipboard History?");
        };
        {
            // Cancelled: recording stays on.
            testsupport::DialogAnswerer answer(AppDialog::Cancel, isDisableQuestion);
            enable->click();
            QVERIFY(answer.titles().contains("Operation Confirm"));
        }
        QVERIFY(enable->isChecked());
        QVERIFY(m_window->history->settings.enabled);
        // Confirmed: off, and stored at once.
        testsupport::DialogAnswerer answer(AppDialog::Confirm, isDisableQuestion);
        enable->click();
        QVERIFY(!enable->isChecked());
        QVERIFY(!m_window->history->settings.enabled);
        JSON stored;
        stored.setText(QString::fromUtf8(readEdbFile(appConfigPath(Clipboard::appId), true)));
        QCOMPARE(stored.getInt("on", 1), 0);
        dialog->confirm();
    });
    testsupport::LoopWatchdog watchdog;
    m_window->showSettings();
    QVERIFY(!m_window->clipDataChange());
}

void ClipboardWindowTest::currentTypeRows_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("plain and html")
        << QStringList{"text/plain", "TEXT/HTML"} << QStringList{"text/plain", "text/html"};
    QTest::newRow("quoted windows name")
        << QStringList{"application/x-qt-windows-mime;value=\"Rich Text Format\""}
        << QStringList{"rich text format"};
}

void ClipboardWindowTest::currentTypeRows()
{
    QFETCH(QStringList, formats);
    QMimeData mime;
    for (const QString& f : formats)
        mime.setData(f.toLower(), "x");
    mime.setData("empty/payload", "");
    QTEST(::currentTypeRows(&mime), "rows");
}

// The history is built at start and stays hidden until its hotkey: a theme
// chosen meanwhile reaches its background and its rows' text.
void ClipboardWindowTest::themeSwitchWhileHidden_data()
{
    testsupport::addHiddenSwitchRows();
}

void ClipboardWindowTest::themeSwitchWhileHidden()
{
    QFETCH(bool, builtDark);
    QFETCH(bool, shownBefore);
    m_window.reset();
    testsupport::ScopedTheme theme(builtDark);
    m_window = std::make_unique<Clipboard>(m_dir->filePath("clip.bdb1"));
    fill({"Meeting notes"});
    if (shownBefore) {
        showWindow();
        m_window->hide();
    }
    loadThemeStyleSheet(!builtDark);
    showWindow();
    const QImage picture = m_window->grab().toImage();
    auto* holder = qobject_cast<ClipboardHolder*>(row(0));
    QVERIFY(holder);
    QCOMPARE(holder->textLabel->text(), QStringLiteral("Meeting notes"));
    const QRect text(holder->textLabel->mapTo(m_window.get(), QPoint(0, 0)),
                     holder->textLabel->size());
    const QString fault = testsupport::themeTextFault(picture, text, !builtDark);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void ClipboardWindowTest::screenshots()
{
    fill({"https://example.org/a/long/path/to/somewhere", "Meeting notes\nline two",
          "git commit -m \"Clipboard history\"", "SELECT * FROM clipboard;"});
    m_window->history->togglePin(m_window->history->items.at(2));
    QImage image(320, 120, QImage::Format_RGB32);
    image.fill(QColor("#3b82f6"));
    auto* mime = new QMimeData;
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);
    m_window->history->lastCapture = 0;
    QVERIFY(m_window->checkClipData());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->history->items.at(0)->imagePending, 10000);
    for (const bool dark : {false, true}) {
        testsupport::ScopedTheme theme(dark);
        m_window->toggleTheme();
        showWindow();
        QTest::keyClicks(m_window->searchInput, dark ? "" : "");
        QCoreApplication::processEvents();
        const QString path = QStringLiteral("/tmp/clipboard_%1.png").arg(dark ? "dark" : "light");
        QVERIFY(m_window->grab().save(path));
        QTimer::singleShot(300, this, [dark] {
            AppDialog* dialog = testsupport::shownDialog();
            QVERIFY(dialog);
            const QString page =
                QStringLiteral("/tmp/clipboard_settings_%1.png").arg(dark ? "dark" : "light");
            QVERIFY(dialog->grab().save(page));
            dialog->confirm();
        });
        testsupport::LoopWatchdog watchdog;
        m_window->showSettings();
        m_window->hide();
    }
}

BRIMLET_TEST_MAIN(ClipboardWindowTest)
#include "tst_clipboardwindow.moc"
