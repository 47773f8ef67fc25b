#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "fakewindowtree.h"
#include "platform/screengrab.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/loopwatchdog.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"
#include "tools/snip/snippingtool.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/text/baselabel.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Handle = platform::WindowTree::Handle;

const QRect screen(0, 0, 800, 600);
const QRect dialogWindow(100, 80, 400, 300);
const QRect buttonInDialog(120, 300, 90, 30);
const QRect otherWindow(550, 100, 200, 200);

// The desktop: grey, a red square at (200, 150), 10 x 10.
QPixmap desktopPicture()
{
    QPixmap picture(screen.size());
    picture.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&picture);
    painter.fillRect(200, 150, 10, 10, Qt::red);
    return picture;
}

// Finds a file dialog once it shows and answers it.
void answerFileDialog(const QString& path)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, path] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            QVERIFY(snippingBusy);
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept(); // virtual: the file dialog's own
            }
            return;
        }
    });
    poll->start();
}

} // namespace

class SnippingToolTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SnippingTool> tool;
    bool screenReadable = true;

    // The pointer, and a move event at it: the offscreen platform drops the
    // move that QCursor::setPos makes now and then.
    void moveTo(const QPoint& p)
    {
        QCursor::setPos(p);
        if (tool && tool->isVisible())
            QTest::mouseMove(tool->windowHandle(), p);
        QCoreApplication::processEvents();
    }
    void press(const QPoint& p)
    {
        moveTo(p);
        QTest::mousePress(tool->windowHandle(), Qt::LeftButton, {}, p);
    }
    void release(const QPoint& p)
    {
        moveTo(p);
        QTest::mouseRelease(tool->windowHandle(), Qt::LeftButton, {}, p);
    }
    void drag(const QPoint& from, const QPoint& to)
    {
        press(from);
        moveTo((from + to) / 2);
        moveTo(to);
        release(to);
    }
    void showTool()
    {
        tool->show();
        QVERIFY(QTest::qWaitForWindowExposed(tool.get()));
    }
    // What the key press did with the event.
    bool key(int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        return tool->handleKey(&e);
    }

private slots:
    void initTestCase()
    {
        trackPressedButtons(qApp);
        loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
        // The double click that copies is process-wide: each test waits it out.
        QApplication::setDoubleClickInterval(100);
        platform::setScreenGrabber([this] {
            return QVector<platform::ScreenPicture>{
                {screen, screenReadable ? desktopPicture() : QPixmap()}};
        });
        platform::setWindowTreeFactory([] {
            auto tree = std::make_unique<FakeWindowTree>();
            const Handle dialog = tree->add(dialogWindow);
            tree->add(buttonInDialog, dialog);
            tree->add(otherWindow);
            return std::unique_ptr<platform::WindowTree>(std::move(tree));
        });
    }

    void cleanupTestCase()
    {
        platform::setScreenGrabber(nullptr);
        platform::setWindowTreeFactory(nullptr);
    }

    void init()
    {
        QTest::qWait(QApplication::doubleClickInterval() + 10);
        QFile::remove(appConfigPath(SnippingTool::appId));
        screenReadable = true;
        moveTo({700, 500});
        tool = std::make_unique<SnippingTool>();
    }

    void cleanup()
    {
        tool.reset();
        QTest::qWait(20); // finished workers delete themselves
    }

    void showFreezesTheDesktopAndHideLetsItGo()
    {
        QCOMPARE(tool->size(), QSize(1, 1));
        showTool();
        QCOMPARE(tool->desktopRect, screen);
        QCOMPARE(tool->geometry(), screen);
        QCOMPARE(tool->desktopGrab.size(), screen.size());
        QCOMPARE(tool->devicePixelRatio, 1.0f);
        QCOMPARE(windowRects.size(), 3);
        QCOMPARE(&SnippingTool::detectedWindows(), &windowRects);
        QVERIFY(tool->magnifierPanel->isVisible());

        // A region pushed off the desktop comes back whole.
        tool->selection = QRect(screen.width() - 50, -30, 200, 100);
        tool->clampSelection();
        QCOMPARE(tool->selection.size(), QSize(200, 100));
        QVERIFY(QRect(QPoint(0, 0), screen.size()).contains(tool->selection));

        tool->hide();
        QCOMPARE(tool->size(), QSize(1, 1));
        QCOMPARE(tool->pos(), QPoint(1, 1));
        QVERIFY(tool->desktopGrab.isNull());
        QVERIFY(tool->selection.isNull());
        QVERIFY(!tool->selected && !tool->finished);
    }

    void anUnreadableScreenHidesTheOverlay()
    {
        screenReadable = false;
        tool->show();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->isVisible(), 30000);
        QCOMPARE(tool->size(), QSize(1, 1));
    }

    void theWindowUnderTheCursorIsOffered()
    {
        showTool();
        moveTo({130, 310});
        QCOMPARE(tool->selection, buttonInDialog);
        moveTo({300, 100});
        QCOMPARE(tool->selection, dialogWindow);
        moveTo({600, 150});
        QCOMPARE(tool->selection, otherWindow);
        moveTo({700, 500}); // bare desktop: the last offer stays
        QCOMPARE(tool->selection, otherWindow);
    }

    void detectionSettingsAndTab()
    {
        tool->settings.detectChildWindow = false;
        showTool();
        moveTo({130, 310});
        QCOMPARE(tool->selection, dialogWindow);
        // Tab: children too, then top-level only again.
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(tool->selection, buttonInDialog);
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(tool->selection, dialogWindow);

        tool->hide();
        tool->settings.detectWindow = false;
        showTool();
        moveTo({130, 310});
        QVERIFY(tool->selection.isNull());
        // Both off: Tab switches detection on, top-level windows first.
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(tool->selection, dialogWindow);
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(tool->selection, buttonInDialog);
    }

    void aDragDrawsANormalisedRegion_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("down right") << QPoint(600, 400) << QPoint(700, 450);
        QTest::newRow("up left") << QPoint(700, 450) << QPoint(600, 400);
    }

    void aDragDrawsANormalisedRegion()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        tool->settings.detectWindow = false;
        showTool();
        drag(from, to);
        QCOMPARE(tool->selection, QRect(QPoint(600, 400), QPoint(700, 450)));
        QVERIFY(tool->selected && tool->finished);
        QVERIFY(tool->toolbar->isVisible());
        QVERIFY(tool->sizeLabel->isVisible());
        QVERIFY(tool->sizeLabel->text().startsWith(QLatin1String("101 x 51")));
    }

    void aClickKeepsTheOfferedWindow()
    {
        showTool();
        moveTo({600, 150});
        press({600, 150});
        release({603, 152}); // moved 4 px at most
        QCOMPARE(tool->selection, otherWindow);
        QVERIFY(tool->finished);
        moveTo({130, 310}); // chosen: no more offers
        QCOMPARE(tool->selection, otherWindow);
    }

    void edgesResizeAndTheMiddleMoves()
    {
        tool->settings.detectWindow = false;
        showTool();
        drag({200, 200}, {400, 300});
        QCOMPARE(tool->selection, QRect(QPoint(200, 200), QPoint(400, 300)));
        // The right edge, dragged further right.
        moveTo({398, 250});
        QCOMPARE(tool->cursor().shape(), Qt::SizeHorCursor);
        drag({398, 250}, {500, 260});
        QCOMPARE(tool->selection, QRect(QPoint(200, 200), QPoint(500, 300)));
        // The middle moves it all.
        moveTo({350, 250});
        QCOMPARE(tool->cursor().shape(), Qt::SizeAllCursor);
        drag({350, 250}, {300, 230});
        QCOMPARE(tool->selection, QRect(QPoint(150, 180), QPoint(450, 280)));
        // Onto the screen, not past it.
        drag({300, 230}, {100, 230});
        QCOMPARE(tool->selection.left(), 0);
        QCOMPARE(tool->selection.width(), 301);
    }

    void aSecondReleaseInsideCopiesThePicture()
    {
        tool->settings.detectWindow = false;
        showTool();
        drag({180, 130}, {239, 189});
        QApplication::clipboard()->clear();
        // Slow machines: a generous double click, for this test only.
        QApplication::setDoubleClickInterval(3000);
        const auto restore = qScopeGuard([] { QApplication::setDoubleClickInterval(100); });
        press({210, 160});
        release({210, 160});
        QVERIFY(tool->isVisible()); // the first release only notes the time
        press({211, 161});
        release({211, 161});
        QVERIFY(!tool->isVisible());
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(60, 60));
        QCOMPARE(copied.pixelColor(25, 25), QColor(Qt::red));
        QCOMPARE(copied.pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
    }

    void areaKeysMoveTheRegionArrowsThePointer()
    {
        tool->settings.detectWindow = false;
        showTool();
        // No region yet: W moves the pointer.
        moveTo({300, 300});
        QVERIFY(key(Qt::Key_W));
        QCOMPARE(QCursor::pos(), QPoint(300, 299));
        QTest::qWait(120);
        drag({100, 100}, {200, 200});
        const QRect before = tool->selection;
        QVERIFY(key(Qt::Key_D));
        QCOMPARE(tool->selection, before.translated(1, 0));
        // Arrows move the pointer even now.
        moveTo({150, 150});
        QTest::qWait(120);
        QVERIFY(key(Qt::Key_Left));
        QCOMPARE(QCursor::pos(), QPoint(149, 150));
        QCOMPARE(tool->selection, before.translated(1, 0));
        QVERIFY(!key(Qt::Key_Q));
    }

    void copyKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("colour") << int(Qt::Key_C) << "#ff0000";
        QTest::newRow("position") << int(Qt::Key_P) << "(205, 155)";
        QTest::newRow("size") << int(Qt::Key_L) << "20 x 20";
    }

    void copyKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        tool->settings.detectWindow = false;
        showTool();
        drag({195, 145}, {214, 164});
        moveTo({205, 155});
        tool->zoomLabel->repaint(); // the magnifier picks the colour as it paints
        QVERIFY(this->key(key));
        QCOMPARE(QApplication::clipboard()->text(), text);
        QVERIFY(!tool->isVisible());
    }

    void sizeKeyWithoutARegionIsNotTaken()
    {
        tool->settings.detectWindow = false;
        showTool();
        QVERIFY(!key(Qt::Key_L));
        QVERIFY(tool->isVisible());
    }

    void shiftTogglesHexAndStoresIt()
    {
        showTool();
        moveTo({205, 155});
        tool->zoomLabel->repaint();
        QCOMPARE(tool->colorLabel->text(), QStringLiteral("#ff0000"));
        QVERIFY(key(Qt::Key_Shift));
        tool->zoomLabel->repaint();
        QCOMPARE(tool->colorLabel->text(), QStringLiteral("(255, 0, 0)"));
        QCOMPARE(SnippingTool().settings.hex, false);
    }

    void escapeAndTheRightButtonHide()
    {
        showTool();
        QTest::keyClick(tool.get(), Qt::Key_Escape);
        QVERIFY(!tool->isVisible());
        showTool();
        moveTo({300, 300});
        QTest::mousePress(tool->windowHandle(), Qt::RightButton, {}, QPoint(300, 300));
        QVERIFY(!tool->isVisible());
    }

    void whileBusyShowAndHideChangeNothing()
    {
        showTool();
        moveTo({600, 150});
        snippingBusy = true;
        QVERIFY(tool->isBusing());
        tool->hide();
        tool->show();
        QCOMPARE(tool->selection, otherWindow);
        QVERIFY(!tool->desktopGrab.isNull());
        snippingBusy = false;
        tool->hide();
        QVERIFY(tool->desktopGrab.isNull());
    }

    void savingWritesPngWhateverTheName()
    {
        QTemporaryDir folder;
        tool->settings.detectWindow = false;
        showTool();
        drag({195, 145}, {214, 164});
        const QString path = folder.filePath(QStringLiteral("shot.jpg"));
        answerFileDialog(path);
        {
            testsupport::LoopWatchdog watchdog;
            tool->saveSelection();
        }
        QVERIFY(!snippingBusy);
        QVERIFY(!tool->isVisible());
        const QByteArray bytes = testsupport::readBytes(path);
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        QImage saved;
        QVERIFY(saved.loadFromData(bytes, "png"));
        QCOMPARE(saved.size(), QSize(20, 20));
        QCOMPARE(saved.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(lastDir, folder.path());
        QCOMPARE(globalConfig.getString(QStringLiteral("lastDir")), folder.path());
    }

    void cancellingKeepsTheRegion()
    {
        lastDir = QStringLiteral("/nowhere/before");
        tool->settings.detectWindow = false;
        showTool();
        drag({195, 145}, {214, 164});
        answerFileDialog(QString());
        {
            testsupport::LoopWatchdog watchdog;
            tool->saveSelection();
        }
        QVERIFY(tool->isVisible());
        QCOMPARE(tool->selection, QRect(QPoint(195, 145), QPoint(214, 164)));
        QCOMPARE(lastDir, QStringLiteral("/nowhere/before"));
    }

    // The folder went away while the dialog was open: the user is told, and
    // the region stays on screen to be saved elsewhere.
    void aFailedSaveIsReportedAndTheRegionStays()
    {
        QTemporaryDir folder;
        const QString gone = folder.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        tool->settings.detectWindow = false;
        showTool();
        drag({195, 145}, {214, 164});
        QVERIFY(QDir(gone).removeRecursively());
        answerFileDialog(gone + QStringLiteral("/shot.png"));
        {
            testsupport::LoopWatchdog watchdog;
            tool->saveSelection();
        }
        QVERIFY(tool->isVisible());
        QCOMPARE(tool->selection, QRect(QPoint(195, 145), QPoint(214, 164)));
        AppDialog* failed = nullptr;
        QTRY_VERIFY((failed = testsupport::shownDialog()) != nullptr);
        QCOMPARE(failed->title, QStringLiteral("Save Failed"));
        QVERIFY(failed->message.contains(QLatin1String("shot.png")));
        failed->confirm();
        QTRY_VERIFY(!tool->dialog);
    }

    // A full disk: the user is told, and the picture saved there before
    // stays whole.
    void aFullDiskIsReportedAndKeepsTheEarlierFile()
    {
        QTemporaryDir folder;
        const QByteArray earlier = "an earlier picture";
        const testsupport::FullDisk disk(folder.path(), {{QStringLiteral("shot.png"), earlier}});
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.full());
        const QString path = folder.filePath(QStringLiteral("shot.png"));
        tool->settings.detectWindow = false;
        showTool();
        drag({195, 145}, {214, 164});
        // Written as the save does once the file dialog gave the path (the
        // dialog would ask first whether to replace the file).
        QVERIFY(!tool->writeSelection(tool->croppedSelection(), path));
        QVERIFY(tool->isVisible());
        AppDialog* failed = nullptr;
        QTRY_VERIFY((failed = testsupport::shownDialog()) != nullptr);
        QCOMPARE(failed->title, QStringLiteral("Save Failed"));
        QVERIFY(failed->message.contains(QLatin1String("shot.png")));
        failed->confirm();
        QTRY_VERIFY(!tool->dialog);
        QCOMPARE(testsupport::readBytes(path), earlier);
    }

    void saveWithoutARegionDoesNothing()
    {
        tool->settings.detectWindow = false;
        showTool();
        tool->saveSelection(); // no dialog opens: the test would hang
        QVERIFY(tool->isVisible());
    }

    void settingsPageWritesOnClose()
    {
        QCOMPARE(tool->settings.detectChildWindow, true);
        auto* poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [poll] {
            AppDialog* dialog = testsupport::shownDialog();
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            auto* box = dialog->findChild<CheckBox*>(QStringLiteral("detectChildWindow"));
            QVERIFY(box);
            QVERIFY(box->isChecked());
            box->click();
            auto* name = dialog->findChild<BaseLineInput*>(QStringLiteral("saveName"));
            QVERIFY(name);
            name->setText(QStringLiteral("snap_$HHmm$.png"));
            testsupport::clickDialogButton(dialog, QStringLiteral("OK"));
        });
        poll->start();
        {
            testsupport::LoopWatchdog watchdog;
            tool->showSettings();
        }
        QCOMPARE(tool->config.getInt("detectChildWindow", -1), 0);
        const SnippingSettings reloaded = SnippingTool().settings;
        QCOMPARE(reloaded.detectChildWindow, false);
        QCOMPARE(reloaded.detectWindow, true);
        QCOMPARE(reloaded.saveName, QStringLiteral("snap_$HHmm$.png"));
    }

    void resetRestoresTheDefaults()
    {
        // Stored earlier: a changed hex, a window key, an option.
        QVERIFY(key(Qt::Key_Shift));
        tool->config.put("__last_rect", QStringLiteral("[1,2,3,4]"));
        tool->settings.upperHex = true;
        tool->saveSettings();

        QStringList seen;
        auto* poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [poll, &seen] {
            const QList<AppDialog*> shown = testsupport::shownDialogs();
            AppDialog* top = nullptr;
            for (AppDialog* dialog : shown) {
                if (dialog->message == ::tr("tip_reset")) {
                    seen << dialog->message;
                    testsupport::clickDialogButton(dialog, QStringLiteral("Reset"));
                    return;
                }
                top = dialog;
            }
            if (!top)
                return;
            auto* upper = top->findChild<CheckBox*>(QStringLiteral("upperHex"));
            if (!upper)
                return;
            if (seen.isEmpty()) {
                QVERIFY(upper->isChecked());
                seen << QStringLiteral("page");
                // Later: the confirmation blocks, and this poll must go on.
                auto* reset = top->findChild<BaseButton*>(QStringLiteral("reset"));
                QTimer::singleShot(0, reset, [reset] { QTest::mouseClick(reset, Qt::LeftButton); });
                return;
            }
            if (seen.size() < 2)
                return; // the confirmation is still to come
            poll->stop();
            poll->deleteLater();
            QVERIFY(!upper->isChecked());
            QCOMPARE(top->findChild<BaseLineInput*>(QStringLiteral("saveName"))->text(),
                     SnippingSettings::defaultSaveName());
            seen << QStringLiteral("defaults shown");
            testsupport::clickDialogButton(top, QStringLiteral("OK"));
        });
        poll->start();
        {
            testsupport::LoopWatchdog watchdog(10000);
            tool->showSettings();
        }
        QCOMPARE(seen, (QStringList{"page", ::tr("tip_reset"), "defaults shown"}));
        for (const char* k : {"upperHex", "hideSharp", "detectWindow", "detectChildWindow"})
            QVERIFY2(tool->config.contains(k), k);
        QCOMPARE(tool->config.getString(QStringLiteral("saveName")),
                 SnippingSettings::defaultSaveName());
        QVERIFY(!tool->config.contains("hex"));
        QVERIFY(!tool->config.contains("__last_rect"));
        QCOMPARE(SnippingTool().settings.hex, true);
    }

    // Looked at by eye: the overlay with a region and the magnifier.
    void overlayInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void overlayInBothThemes()
    {
        QFETCH(bool, dark);
        testsupport::ScopedTheme theme(dark);
        tool->settings.detectWindow = false;
        showTool();
        drag({150, 120}, {420, 330});
        moveTo({205, 155});
        QTest::qWait(50);
        const QImage shot = tool->grab().toImage();

        const QString out = qEnvironmentVariable("BRIMLET_SNIP_SHOTS");
        if (!out.isEmpty())
            shot.save(QStringLiteral("%1/snip-%2.png").arg(out, dark ? "dark" : "light"));
        // Dimmed outside, clear inside, the dashed border on the edge.
        QVERIFY(qAbs(shot.pixelColor(700, 20).red() - 0x40) <= 1);
        QCOMPARE(shot.pixelColor(300, 300), QColor(0x80, 0x80, 0x80));
        int border = 0;
        for (int y = 200; y < 260; ++y)
            border += shot.pixelColor(148, y) == QColor(0x43, 0xae, 0x3c) ? 1 : 0;
        QVERIFY2(border > 10 && border < 60, qPrintable(QString::number(border)));
        QVERIFY(tool->toolbar->isVisible());
        QVERIFY(tool->toolbar->width() > 60);
        // The magnifier stands dark with white text over either theme.
        const QRect panel = tool->magnifierPanel->geometry();
        QVERIFY2(shot.pixelColor(panel.center().x(), panel.bottom() - 4).red() < 0x30,
                 qPrintable(shot.pixelColor(panel.center().x(), panel.bottom() - 4).name()));
        QCOMPARE(tool->positionLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
};

BRIMLET_TEST_MAIN(SnippingToolTest)
#include "tst_snippingtool.moc"
