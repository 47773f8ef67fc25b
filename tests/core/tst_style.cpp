#include "core/data/globals.h"
#include "core/style/stylesheet.h"
#include "core/style/theme.h"
#include "core/style/units.h"
#include "platform/fonts.h"
#include "platform/systemtheme.h"
#include "support/owntime.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <limits>

using platform::SystemTheme;

class TestStyle : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void styleSheetExpansion_data();
    void styleSheetExpansion();
    void colorStrings_data();
    void colorStrings();
    void longSheetConvertsInOnePass();
    void convertUnitAtDpi_data();
    void convertUnitAtDpi();
    void conversionsUseTheScreensDpi();
    void convertUnitFindsTheViewsScreen();

    void themePalette_data();
    void themePalette();
    void themeStyleSheets_data();
    void themeStyleSheets();
    void systemThemeReloadsOnlyOnChange();
    void desktopSwitchFollowedOnlyWhileFollowing_data();
    void desktopSwitchFollowedOnlyWhileFollowing();

    void chineseFontDrawsChinese();
};

void TestStyle::cleanup()
{
    setLogicalDpiResolver(nullptr);
    SystemTheme::instance()->setReader(nullptr);
}

void TestStyle::styleSheetExpansion_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");

    QTest::newRow("#id rule, ptx") << 96.0 << "BaseButton"
                                   << "#id{color:red;font-size:9ptx}"
                                   << "#BaseButton{color:red;font-size:12px}";
    QTest::newRow("#id pseudo-state") << 96.0 << "BaseButton"
                                      << "#id:hover{border:0}"
                                      << "#BaseButton:hover{border:0}";
    QTest::newRow("sub-control and state")
        << 96.0 << "CheckBox"
        << "#id::indicator{width:10ptx}#id:checked{color:red}"
        << "#CheckBox::indicator{width:13px}#CheckBox:checked{color:red}";
    QTest::newRow("leading # wraps the body")
        << 96.0 << "BaseButton"
        << "#background:transparent;border:0px"
        << "QWidget#BaseButton{background:transparent;border:0px}";
    QTest::newRow("leading #, ptx converted before wrapping") << 96.0 << "Label"
                                                              << "#font-size:9ptx"
                                                              << "QWidget#Label{font-size:12px}";
    QTest::newRow("no object name") << 96.0 << ""
                                    << "#color:red"
                                    << "QWidget#{color:red}";
    QTest::newRow("plain rule unchanged") << 96.0 << "BaseButton"
                                          << "QLabel{color:red}"
                                          << "QLabel{color:red}";
    QTest::newRow("only the value after the colon") << 96.0 << ""
                                                    << "QLabel{margin: 8ptx 16ptx}"
                                                    << "QLabel{margin: 11px 16ptx}";
    QTest::newRow("negative keeps its sign") << 96.0 << ""
                                             << "QSlider::handle{margin: -6ptx 0}"
                                             << "QSlider::handle{margin: -8px 0}";
    QTest::newRow("fractional rounds") << 96.0 << ""
                                       << "QLabel{width:1.5ptx;}"
                                       << "QLabel{width:2px;}";
    // Each further digit weighs a tenth of the one before: 0.38 pt is 0.51 px.
    QTest::newRow("second fraction digit") << 96.0 << ""
                                           << "QLabel{width:0.38ptx;}"
                                           << "QLabel{width:1px;}";
    QTest::newRow("every value in the text") << 96.0 << ""
                                             << "a{b:1ptx;c:2ptx;d:  30ptx}"
                                             << "a{b:1px;c:3px;d:  40px}";
    QTest::newRow("not after a colon") << 96.0 << ""
                                       << "a{b 8ptx; c:x8ptx}"
                                       << "a{b 8ptx; c:x8ptx}";
    QTest::newRow("px and pt stay") << 96.0 << ""
                                    << "a{b:8px;c:9pt}"
                                    << "a{b:8px;c:9pt}";
    QTest::newRow("120 dpi rounds 13.33") << 120.0 << ""
                                          << "QLabel{width:8ptx;}"
                                          << "QLabel{width:13px;}";
    QTest::newRow("144 dpi") << 144.0 << "X"
                             << "#id{font-size:10ptx}"
                             << "#X{font-size:20px}";
}

void TestStyle::styleSheetExpansion()
{
    QFETCH(double, dpi);
    QFETCH(QString, name);
    QFETCH(QString, style);
    QFETCH(QString, expected);
    testsupport::ScopedDpi scopedDpi(dpi);

    QCOMPARE(expandStyleSheet(style, name), expected);
    QWidget view;
    view.setObjectName(name);
    applyStyleSheet(&view, style);
    QCOMPARE(view.styleSheet(), expected);
}

void TestStyle::longSheetConvertsInOnePass()
{
    // Sheets of 75 KB and 300 KB of sizes: each size is converted, and four
    // times the text takes about four times as long (a pass per size would
    // take sixteen). The best of three runs of the thread's own time keeps a
    // busy machine out of it.
    testsupport::ScopedDpi scopedDpi(96.0);
    const auto sheet = [](int bytes, const QString& rule) {
        QString text;
        while (text.size() < bytes)
            text += rule;
        return text;
    };
    const QString rule = QStringLiteral("QLabel{margin:6ptx 2ptx;width:-1.5ptx}");
    const QString converted = QStringLiteral("QLabel{margin:8px 2ptx;width:-2px}");
    const auto bestTime = [](const QString& style) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            const testsupport::OwnTime clock;
            convertStyleSheetUnits(style);
            best = qMin(best, clock.elapsed());
        }
        return best;
    };
    const QString small = sheet(75 * 1000, rule);
    const QString large = sheet(300 * 1000, rule);
    QCOMPARE(convertStyleSheetUnits(large),
             sheet(large.size() / rule.size() * converted.size(), converted));
    const qint64 smallTime = bestTime(small);
    const qint64 largeTime = bestTime(large);
    QVERIFY2(
        largeTime < 8 * smallTime + 50,
        qPrintable(
            QStringLiteral("%1 ms for 75 KB, %2 ms for 300 KB").arg(smallTime).arg(largeTime)));
}

void TestStyle::convertUnitAtDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("expected");

    QTest::newRow("9pt at 96") << 96.0 << 9 << int(pt) << int(px) << 12;
    QTest::newRow("10pt at 96 truncates") << 96.0 << 10 << int(pt) << int(px) << 13;
    QTest::newRow("10pt at 120") << 120.0 << 10 << int(pt) << int(px) << 16;
    QTest::newRow("10pt at 144") << 144.0 << 10 << int(pt) << int(px) << 20;
    QTest::newRow("negative truncates toward zero") << 96.0 << -10 << int(pt) << int(px) << -13;
    QTest::newRow("10px to pt at 96") << 96.0 << 10 << int(px) << int(pt) << 7;
    QTest::newRow("10px to pt at 144") << 144.0 << 10 << int(px) << int(pt) << 5;
    QTest::newRow("pt to pt") << 144.0 << 10 << int(pt) << int(pt) << 10;
    QTest::newRow("px to px") << 144.0 << 10 << int(px) << int(px) << 10;
    QTest::newRow("unknown unit") << 144.0 << 10 << 5 << int(px) << 10;
    QTest::newRow("huge value saturates") << 144.0 << std::numeric_limits<int>::max() << int(pt)
                                          << int(px) << std::numeric_limits<int>::max();
}

void TestStyle::convertUnitAtDpi()
{
    QFETCH(double, dpi);
    QFETCH(int, value);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, expected);
    testsupport::ScopedDpi scopedDpi(dpi);
    QWidget view;
    QCOMPARE(convertUnit(value, AutoType(from), AutoType(to), &view), expected);
    QCOMPARE(convertUnit(value, AutoType(from), AutoType(to)), expected);
}

void TestStyle::conversionsUseTheScreensDpi()
{
    // Without the seam the screen's own value counts: the test run fixes it at 96.
    QScreen* primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    QCOMPARE(logicalDpi(), primary->logicalDotsPerInch());
    QCOMPARE(logicalDpi(nullptr), 96.0);
    QCOMPARE(convertUnit(10, pt, px), 13);
    QCOMPARE(convertStyleSheetUnits("a{b:9ptx}"), QStringLiteral("a{b:12px}"));

    // The seam reaches every conversion, and releasing it restores the screen.
    {
        testsupport::ScopedDpi scopedDpi(144);
        QCOMPARE(logicalDpi(primary), 144.0);
        QCOMPARE(convertUnit(10, pt, px), 20);
        QCOMPARE(convertStyleSheetUnits("a{b:9ptx}"), QStringLiteral("a{b:18px}"));
    }
    QCOMPARE(convertUnit(10, pt, px), 13);
}

void TestStyle::convertUnitFindsTheViewsScreen()
{
    QList<const QScreen*> asked;
    setLogicalDpiResolver([&asked](const QScreen* screen) {
        asked << screen;
        return 96.0;
    });
    QScreen* primary = QGuiApplication::primaryScreen();

    // A shown window: its native window's screen.
    QWidget window;
    window.show();
    QVERIFY(window.windowHandle());
    QWidget child(&window);
    QCOMPARE(convertUnit(9, pt, px, &child), 12);
    QCOMPARE(asked.takeLast(), window.windowHandle()->screen());

    // A window not created yet: its parent's window.
    QDialog dialog(&child);
    QVERIFY(!dialog.windowHandle());
    QCOMPARE(convertUnit(9, pt, px, &dialog), 12);
    QCOMPARE(asked.takeLast(), window.windowHandle()->screen());

    // Neither: the primary screen.
    QWidget lone;
    QCOMPARE(convertUnit(12, px, pt, &lone), 9);
    QCOMPARE(asked.takeLast(), primary);
}

void TestStyle::themePalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("color");

    const int all = QPalette::Active;
    const int inactive = QPalette::Inactive;
    const int disabled = QPalette::Disabled;
    struct Row
    {
        const char* name;
        int group;
        QPalette::ColorRole role;
        QColor light;
        QColor dark;
    };
    const Row rows[] = {
        {"Window", all, QPalette::Window, "#ffffff", "#121212"},
        {"AlternateBase", inactive, QPalette::AlternateBase, "#ffffff", "#121212"},
        {"Button", disabled, QPalette::Button, "#ffffff", "#121212"},
        {"WindowText", all, QPalette::WindowText, Qt::black, Qt::white},
        {"Text", all, QPalette::Text, Qt::black, Qt::white},
        {"ButtonText", inactive, QPalette::ButtonText, Qt::black, Qt::white},
        {"ToolTipBase", all, QPalette::ToolTipBase, Qt::black, Qt::white},
        {"ToolTipText", all, QPalette::ToolTipText, Qt::black, Qt::white},
        {"Base", all, QPalette::Base, "#fdfdfd", "#2b2b2b"},
        {"BrightText", all, QPalette::BrightText, Qt::red, Qt::red},
        {"Link", all, QPalette::Link, "#0078d4", "#0078d7"},
        {"Highlight", inactive, QPalette::Highlight, "#0078d7", "#0078d7"},
        {"HighlightedText", all, QPalette::HighlightedText, Qt::white, Qt::white},
        {"disabled Text", disabled, QPalette::Text, "#808080", "#808080"},
        {"disabled ButtonText", disabled, QPalette::ButtonText, "#808080", "#808080"},
        {"disabled HighlightedText", disabled, QPalette::HighlightedText, "#808080", "#808080"},
    };
    for (const Row& row : rows) {
        QTest::addRow("light %s", row.name) << false << row.group << int(row.role) << row.light;
        QTest::addRow("dark %s", row.name) << true << row.group << int(row.role) << row.dark;
    }
}

void TestStyle::themePalette()
{
    QFETCH(bool, dark);
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QColor, color);

    // Loaded after the other appearance, so that nothing is left over from it.
    loadThemeStyleSheet(!dark);
    loadThemeStyleSheet(dark);
    QCOMPARE(darkTheme, dark);
    QCOMPARE(QApplication::palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)),
             color);
}

void TestStyle::themeStyleSheets_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QStringList>("expectedRules");
    QTest::addColumn<QStringList>("absentRules");

    QTest::newRow("light") << false
                           << QStringList{"url(:res/svg/keyboard_arrow_down.svg)",
                                          "url(:res/svg/keyboard_arrow_up.svg)",
                                          "background: #d5eeee", "#43ae3c"}
                           << QStringList{"QMenu", "#333333"};
    QTest::newRow("dark") << true
                          << QStringList{"background: #333333", "background: #2b2b2b",
                                         "url(:res/svg/check.svg)", "url(:res/svg/arrow_right.svg)",
                                         "#43ae3c"}
                          << QStringList{"#d5eeee"};
}

void TestStyle::themeStyleSheets()
{
    QFETCH(bool, dark);
    QFETCH(QStringList, expectedRules);
    QFETCH(QStringList, absentRules);
    testsupport::ScopedDpi scopedDpi(96);

    loadThemeStyleSheet(dark);
    const QString sheet = qApp->styleSheet();
    QCOMPARE(sheet, themeStyleSheet(dark));
    for (const QString& rule : expectedRules)
        QVERIFY2(sheet.contains(rule), qPrintable(rule));
    for (const QString& rule : absentRules)
        QVERIFY2(!sheet.contains(rule), qPrintable(rule));

    // Dark line and text inputs get their frame from tiny_dark.qss, with the
    // palette's colours; tiny_win_dark.qss has no rule for them.
    if (dark) {
        QFile winSheet(QStringLiteral(":res/qss/tiny_win_dark.qss"));
        QVERIFY(winSheet.open(QIODevice::ReadOnly));
        const QString win = QString::fromUtf8(winSheet.readAll());
        for (const char* input : {"QLineEdit", "QTextEdit", "QPlainTextEdit"})
            QVERIFY2(!win.contains(QLatin1String(input)), input);
        const QRegularExpression inputRule(
            "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox \\{([^}]*)\\}");
        const QRegularExpressionMatch match = inputRule.match(sheet);
        QVERIFY(match.hasMatch());
        QVERIFY(match.captured(1).contains("background: palette(base);"));
    }

    // Every length reached Qt in pixels: a "ptx" left over (a second value
    // after a colon) would be an invalid length that Qt drops.
    const QRegularExpression leftOver("[0-9.]ptx");
    QVERIFY2(!sheet.contains(leftOver), qPrintable(sheet.mid(sheet.indexOf(leftOver) - 60, 80)));
    // The scroll bars' 8 pt at 96 dpi.
    QVERIFY(sheet.contains(QRegularExpression("QScrollBar:vertical \\{\\s*width: 11px;")));

    // The Windows 11 extra is not among the resources: it adds nothing.
    QVERIFY(!QFile::exists(":res/qss/tiny_win11.qss"));

    // Every icon the sheet names is among the resources.
    const QRegularExpression url("url\\(([^)]*)\\)");
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }
}

void TestStyle::systemThemeReloadsOnlyOnChange()
{
    loadThemeStyleSheet(false);
    SystemTheme* theme = SystemTheme::instance();

    theme->setReader([] { return SystemTheme::Scheme::Dark; });
    applySystemTheme();
    QVERIFY(darkTheme);
    QCOMPARE(qApp->styleSheet(), themeStyleSheet(true));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#121212"));

    // The same answer again: nothing is reloaded.
    const QString marker = QStringLiteral("QLabel{color:red}");
    qApp->setStyleSheet(marker);
    theme->setReader([] { return SystemTheme::Scheme::Dark; });
    applySystemTheme();
    QVERIFY(darkTheme);
    QCOMPARE(qApp->styleSheet(), marker);

    // No answer counts as light.
    theme->setReader([] { return SystemTheme::Scheme::NoAnswer; });
    applySystemTheme();
    QVERIFY(!darkTheme);
    QCOMPARE(qApp->styleSheet(), themeStyleSheet(false));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#ffffff"));
}

void TestStyle::desktopSwitchFollowedOnlyWhileFollowing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dark");
    QTest::newRow("following the system") << 0 << true;
    QTest::newRow("light chosen") << 1 << false;
}

void TestStyle::desktopSwitchFollowedOnlyWhileFollowing()
{
    QFETCH(int, mode);
    QFETCH(bool, dark);
    SystemTheme* theme = SystemTheme::instance();
    theme->setReader([] { return SystemTheme::Scheme::Light; });
    themeMode = mode;
    loadThemeStyleSheet(false);
    followSystemTheme();

    // The desktop switches to dark.
    theme->setReader([] { return SystemTheme::Scheme::Dark; });
    emit theme->changed(true);
    themeMode = 0;
    QCOMPARE(darkTheme, dark);
    QCOMPARE(qApp->styleSheet(), themeStyleSheet(dark));
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             dark ? QColor("#121212") : QColor("#ffffff"));
}

// The installer puts a Chinese font on the machine; the family the program
// chooses draws the Chinese texts of the language table, not boxes.
void TestStyle::chineseFontDrawsChinese()
{
    const QString family = platform::chooseCjkFamily(platform::installedCjkFamilies());
    QVERIFY2(!family.isEmpty(), "no Chinese font: scripts/install-deps.sh installs one");
    const QFontMetrics metrics{QFont(family)};
    QVERIFY(metrics.inFont(QChar(0x4E2D))); // 中
    QFile table(QStringLiteral(":res/lang/lang_zh.json"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(table.readAll());
    int chinese = 0;
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han) {
            QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
            ++chinese;
        }
    }
    QVERIFY(chinese > 100);
}

void TestStyle::colorStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("six digits") << "#888888" << QColor(136, 136, 136, 255);
    QTest::newRow("three digits") << "#888" << QColor(136, 136, 136, 255);
    QTest::newRow("eight digits") << "#80FF0000" << QColor(255, 0, 0, 128);
    QTest::newRow("four digits") << "#8f00" << QColor(255, 0, 0, 136);
    QTest::newRow("0x form") << "0xff8000" << QColor(255, 128, 0, 255);
    // Decided by the value: "000123" is the short form.
    QTest::newRow("leading zeros") << "#000123" << QColor(17, 34, 51, 255);
    QTest::newRow("no number") << "#zz" << QColor(0, 0, 0, 255);
}

void TestStyle::colorStrings()
{
    QFETCH(QString, text);
    QTEST(parseColorString(text), "colour");
}

BRIMLET_TEST_MAIN(TestStyle)
#include "tst_style.moc"
