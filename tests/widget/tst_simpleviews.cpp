#include "core/data/globals.h"
#include "core/data/translations.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"
#include "widget/containers/basewidget.h"
#include "widget/containers/scrollview.h"
#include "widget/containers/stackedview.h"
#include "widget/containers/tabview.h"
#include "widget/display/bytesize_p.h"
#include "widget/display/divider.h"
#include "widget/display/downloadprogressbar.h"
#include "widget/display/loadingtext.h"
#include "widget/display/loadingview.h"
#include "widget/display/progressbar.h"
#include "widget/inputs/dateedit.h"
#include "widget/inputs/slideview.h"
#include "widget/style/commonstyle_p.h"
#include "widget/text/baselabel.h"

#include "support/ownmethods.h"

#include <QMovie>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include <time.h>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(std::optional<QLine>)

namespace {

// Makes the process run in `zone` (a tz database name) until destroyed.
class ScopedTimeZone final
{
public:
    explicit ScopedTimeZone(const QByteArray& zone)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// A BaseWidget subclass that, like pages and toolbars, restyles at paint.
class ThemedPage final : public BaseWidget
{
public:
    using BaseWidget::BaseWidget;
    int toggles = 0;
    void toggleTheme() override { ++toggles; }
};

int textNumber(const QString& text, const QString& suffix)
{
    return text.chopped(suffix.size()).toInt();
}

QString pub(const char* result, const char* signature)
{
    return QStringLiteral("public slot %1 %2").arg(QLatin1String(result), QLatin1String(signature));
}

} // namespace

using ObjectFactory = std::function<QObject*()>;
Q_DECLARE_METATYPE(ObjectFactory)

class TestSimpleViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void scriptInterface_data();
    void scriptInterface();
    void baseWidgetIsTransparentAndKeepsTheBridge();

    void formatByteSize_data();
    void formatByteSize();
    void progressScaling_data();
    void progressScaling();
    void firstRefreshShowsSpeedSinceConstruction();
    void textsThrottledButLastUpdateShown();
    void freshOrResetBarShowsNoBogusSize_data();
    void freshOrResetBarShowsNoBogusSize();
    void speedAveragedOverThreeRefreshes();

    void utcRoundTripInTimeZones_data();
    void utcRoundTripInTimeZones();
    void utcTimeOfNonNumbersIsEpoch_data();
    void utcTimeOfNonNumbersIsEpoch();
    void tabsAndWrapping();

    void dividerLine_data();
    void dividerLine();
    void dividerPaintsItsColour();

    void scrollViewSetUp();
    void scrollViewScrolling();

    void loadingSquareSide_data();
    void loadingSquareSide();
    void loadingViewFollowsTheme();
    void loadingViewScalesToSquare();
    void loadingTextRow();
};

void TestSimpleViews::initTestCase()
{
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
}

void TestSimpleViews::init()
{
    darkTheme = false;
}

// --- Script interface ---------------------------------------------------------

void TestSimpleViews::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("constructors");
    QTest::addColumn<QString>("objectName");

    const QStringList plain = {QStringLiteral("%1(QWidget*)"), QStringLiteral("%1()")};
    auto ctors = [&](const char* name) {
        return QStringList{plain[0].arg(QLatin1String(name)), plain[1].arg(QLatin1String(name))};
    };
    const QStringList utc = {pub("qlonglong", "utcTime()"), pub("void", "setUtcTime(QString)")};

    QTest::newRow("BaseWidget") << &BaseWidget::staticMetaObject << QStringList()
                                << ctors("BaseWidget") << "BaseWidget";
    QTest::newRow("SlideView") << &SlideView::staticMetaObject << QStringList()
                               << ctors("SlideView") << "SlideView";
    QTest::newRow("StackedView") << &StackedView::staticMetaObject << QStringList()
                                 << ctors("StackedView") << "StackedView";
    QTest::newRow("TabView") << &TabView::staticMetaObject
                             << QStringList{pub("int", "addTab(QWidget*,QString)"),
                                            pub("int", "addTab(QWidget*,QIcon,QString)")}
                             << ctors("TabView") << "TabView";
    QTest::newRow("DateEdit") << &DateEdit::staticMetaObject << utc << ctors("DateEdit")
                              << "DateEdit";
    QTest::newRow("TimeEdit") << &TimeEdit::staticMetaObject << utc << ctors("TimeEdit")
                              << "TimeEdit";
    QTest::newRow("DateTimeEdit") << &DateTimeEdit::staticMetaObject << utc << ctors("DateTimeEdit")
                                  << "DateTimeEdit";
    QTest::newRow("Divider") << &Divider::staticMetaObject << QStringList()
                             << QStringList{"Divider(QWidget*,QString)", "Divider(QWidget*)",
                                            "Divider()"}
                             << "Divider";
    QTest::newRow("ProgressBar") << &ProgressBar::staticMetaObject << QStringList()
                                 << QStringList{"ProgressBar(QWidget*)"} << "";
    QTest::newRow("DownloadProgressBar")
        << &DownloadProgressBar::staticMetaObject
        << QStringList{pub("ProgressBar*", "progressBar()"),
                       pub("void", "reset()"),
                       pub("void", "setRange(int,int)"),
                       pub("void", "setMinimum(int)"),
                       pub("void", "setMaximum(int)"),
                       pub("void", "setValue(int)"),
                       pub("void", "setOrientation(Qt::Orientation)"),
                       pub("void", "setProgress(qulonglong,qulonglong)")}
        << QStringList{"DownloadProgressBar(QWidget*)"} << "BaseWidget";
    QTest::newRow("ScrollView") << &ScrollView::staticMetaObject
                                << QStringList{pub("QWidget*", "widget()"),
                                               pub("void", "setWidgetResizable(bool)"),
                                               pub("void", "setWidget(QWidget*)"),
                                               pub("QWidget*", "takeWidget()"),
                                               pub("void", "ensureVisible(int,int,int,int)"),
                                               pub("void", "ensureVisible(int,int,int)"),
                                               pub("void", "ensureVisible(int,int)"),
                                               pub("void", "ensureWidgetVisible(QWidget*,int,int)"),
                                               pub("void", "ensureWidgetVisible(QWidget*,int)"),
                                               pub("void", "ensureWidgetVisible(QWidget*)"),
                                               pub("void", "setScrollX(int)"),
                                               pub("void", "setScrollY(int)"),
                                               pub("void", "setScroll(int,int)"),
                                               pub("QScrollBar*", "verticalScrollBar()"),
                                               pub("QScrollBar*", "horizontalScrollBar()"),
                                               pub("QWidget*", "cornerWidget()"),
                                               pub("void", "setCornerWidget(QWidget*)"),
                                               pub("QWidget*", "viewport()"),
                                               pub("void", "setViewport(QWidget*)")}
                                << ctors("ScrollView") << "ScrollView";
    QTest::newRow("LoadingView") << &LoadingView::staticMetaObject << QStringList()
                                 << ctors("LoadingView") << "BaseLabel";
    QTest::newRow("LoadingText") << &LoadingText::staticMetaObject
                                 << QStringList{pub("void", "setImageHeight(QString)"),
                                                pub("void", "setImageHeight(int)"),
                                                pub("void", "setTextStyle(QString)"),
                                                pub("void", "setText(QString)")}
                                 << ctors("LoadingText") << "BaseWidget";
}

void TestSimpleViews::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, constructors);
    QFETCH(QString, objectName);

    QCOMPARE(testsupport::ownMethods(*meta), methods);
    QCOMPARE(testsupport::constructors(*meta), constructors);

    // Scripts build every one through its first constructor with a parent.
    QWidget parent;
    QObject* made = meta->newInstance(Q_ARG(QWidget*, &parent));
    QVERIFY(made);
    QCOMPARE(made->parent(), &parent);
    QCOMPARE(made->objectName(), objectName);
}

void TestSimpleViews::baseWidgetIsTransparentAndKeepsTheBridge()
{
    QWidget red;
    red.setStyleSheet(QStringLiteral("background:#ff0000"));
    red.resize(60, 60);
    auto* page = new ThemedPage(&red);
    page->setGeometry(10, 10, 40, 40);
    QVERIFY(!page->rescaleFont);
    QCOMPARE(page->styleSheet(),
             QStringLiteral("QWidget#BaseWidget{background-color:transparent;}"));

    // The parent shows through; the subclass still gets its theme hook and
    // the bridge's signals through BaseWidget::event.
    QSignalSpy events(page, &BaseWidget::onEvent);
    page->setAcceptEvent(true);
    const QImage image = red.grab().toImage();
    QCOMPARE(image.pixelColor(30, 30), QColor(Qt::red));
    QCOMPARE(page->toggles, 1);
    QVERIFY(!events.isEmpty());
}

// --- Byte sizes and the download bar ---------------------------------------------

void TestSimpleViews::formatByteSize_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0ull << "0B";
    QTest::newRow("512") << 512ull << "512B";
    QTest::newRow("below a KB") << 1023ull << "1023B";
    QTest::newRow("one KB") << 1024ull << "1.0KB";
    QTest::newRow("1.5 KB") << 1536ull << "1.5KB";
    QTest::newRow("below a MB reads 1024.0KB") << 1048575ull << "1024.0KB";
    QTest::newRow("one MB") << 1048576ull << "1.0MB";
    QTest::newRow("below a GB") << 1073741823ull << "1024.0MB";
    QTest::newRow("one GB") << 1073741824ull << "1.0GB";
    QTest::newRow("3e9") << 3000000000ull << "2.8GB";
    QTest::newRow("largest") << 18446744073709551615ull << "17179869184.0GB";
}

void TestSimpleViews::formatByteSize()
{
    QFETCH(qulonglong, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatByteSize(bytes), text);
}

void TestSimpleViews::progressScaling_data()
{
    QTest::addColumn<qulonglong>("finish");
    QTest::addColumn<qulonglong>("all");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("sizeText");

    QTest::newRow("a quarter") << 50ull << 200ull << 200 << 50 << "50B/200B";
    QTest::newRow("1e8 in steps of one")
        << 99999999ull << 100000000ull << 100000000 << 99999999 << "95.4MB/95.4MB";
    QTest::newRow("above 1e8 in steps of 1e5")
        << 150000ull << 100000001ull << 1000 << 1 << "146.5KB/95.4MB";
    QTest::newRow("3e9") << 1234567890ull << 3000000000ull << 30000 << 12345 << "1.1GB/2.8GB";
}

void TestSimpleViews::progressScaling()
{
    QFETCH(qulonglong, finish);
    QFETCH(qulonglong, all);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, sizeText);

    DownloadProgressBar view(nullptr);
    view.setProgress(finish, all);
    QCOMPARE(view.progressBar()->maximum(), maximum);
    QCOMPARE(view.progressBar()->value(), value);
    QCOMPARE(view.progressBar()->minimum(), 0);
    QCOMPARE(view.sizeLabel->text(), sizeText);
}

void TestSimpleViews::firstRefreshShowsSpeedSinceConstruction()
{
    DownloadProgressBar view(nullptr);
    QCOMPARE(view.sizeLabel->text(), QStringLiteral("0B/0B"));
    QCOMPARE(view.speedLabel->text(), QStringLiteral("0B/s"));

    // 50 bytes over the time since construction plus the history's second.
    const qint64 before = view.timer.elapsed();
    view.setProgress(50, 200);
    const qint64 after = view.timer.elapsed();
    const int speed = textNumber(view.speedLabel->text(), QStringLiteral("B/s"));
    QVERIFY2(speed <= 50 * 1000 / (before + 1000) && speed >= 50 * 1000 / (after + 1000),
             qPrintable(view.speedLabel->text()));
    QCOMPARE(view.progressBar()->value() * 4, view.progressBar()->maximum());
}

void TestSimpleViews::textsThrottledButLastUpdateShown()
{
    DownloadProgressBar view(nullptr);
    view.setProgress(100, 1000);
    view.setProgress(700, 1000);

    // The bar follows both at once, the texts the first one only ...
    QCOMPARE(view.progressBar()->value(), 700);
    QCOMPARE(view.sizeLabel->text(), QStringLiteral("100B/1000B"));
    // ... until the second is over: then the last update is shown, not lost.
    QElapsedTimer wait;
    wait.start();
    QTRY_COMPARE_WITH_TIMEOUT(view.sizeLabel->text(), QStringLiteral("700B/1000B"), 3000);
    QVERIFY2(wait.elapsed() >= 900, "shown before the second was over");
    QVERIFY(view.timeHistory[0] - view.timeHistory[1] >= 1000);
    QCOMPARE(view.finishHistory[0], Q_INT64_C(700));
}

void TestSimpleViews::freshOrResetBarShowsNoBogusSize_data()
{
    QTest::addColumn<bool>("resetFirst");
    QTest::newRow("fresh") << false;
    QTest::newRow("after reset") << true;
}

void TestSimpleViews::freshOrResetBarShowsNoBogusSize()
{
    QFETCH(bool, resetFirst);

    DownloadProgressBar view(nullptr);
    if (resetFirst) {
        view.setProgress(300, 400);
        view.reset();
        view.timeHistory.fill(-1000); // let the next update refresh at once
    }
    QCOMPARE(view.progressBar()->value(), -1);

    // The bar's -1 ("nothing yet") is no count of 2^64 - 1 bytes.
    view.setMaximum(2048);
    QCOMPARE(view.progressBar()->maximum(), 2048);
    QCOMPARE(view.progressBar()->value(), -1);
    QCOMPARE(view.sizeLabel->text(), QStringLiteral("0B/2.0KB"));
    QCOMPARE(view.speedLabel->text(), QStringLiteral("0B/s"));

    view.timeHistory.fill(-1000);
    view.setValue(1024);
    QCOMPARE(view.progressBar()->value(), 1024);
    QCOMPARE(view.sizeLabel->text(), QStringLiteral("1.0KB/2.0KB"));
}

void TestSimpleViews::speedAveragedOverThreeRefreshes()
{
    DownloadProgressBar view(nullptr);
    const qint64 now = view.timer.elapsed();
    // Three refreshes one second apart, 1000 bytes each.
    view.finishHistory = {3000, 2000, 1000};
    view.timeHistory = {now - 1000, now - 2000, now - 3000};

    const qint64 before = view.timer.elapsed();
    view.setProgress(4000, 10000);
    const qint64 after = view.timer.elapsed();
    // 3000 bytes over the (at least) 3 s since the oldest of the three.
    const int speed = textNumber(view.speedLabel->text(), QStringLiteral("B/s"));
    QVERIFY2(speed <= 3000 * 1000 / (before - now + 3000) &&
                 speed >= 3000 * 1000 / (after - now + 3000),
             qPrintable(view.speedLabel->text()));
    QCOMPARE(view.finishHistory, (std::array<qint64, 3>{4000, 3000, 2000}));
    QCOMPARE(view.timeHistory[1], now - 1000);

    // A new transfer starting below the old counts has no speed yet.
    view.timeHistory.fill(-1000);
    view.setProgress(10, 10000);
    QCOMPARE(view.speedLabel->text(), QStringLiteral("0B/s"));
}

// --- Date and time edits -----------------------------------------------------------

void TestSimpleViews::utcRoundTripInTimeZones_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("shown");

    // 86400000 ms is 2 January 1970, 00:00 UTC.
    QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai")
                           << QDateTime(QDate(1970, 1, 2), QTime(8, 0));
    QTest::newRow("UTC-5") << QByteArray("America/New_York")
                           << QDateTime(QDate(1970, 1, 1), QTime(19, 0));
}

void TestSimpleViews::utcRoundTripInTimeZones()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, shown);

    ScopedTimeZone inZone(zone);
    DateTimeEdit edit;
    edit.setUtcTime(QStringLiteral("86400000"));
    QCOMPARE(edit.dateTime().date(), shown.date());
    QCOMPARE(edit.dateTime().time(), shown.time());
    QCOMPARE(edit.utcTime(), Q_INT64_C(86400000));

    // What the user edits is local time; scripts read it back in UTC.
    edit.setDateTime(QDateTime(QDate(2024, 6, 30), QTime(23, 30)));
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(edit.utcTime(), Qt::UTC);
    QCOMPARE(utc, QDateTime(QDate(2024, 6, 30), QTime(23, 30)).toUTC());
    QVERIFY(utc.time() != QTime(23, 30));

    // The date edit keeps the date of the instant in this zone.
    DateEdit date;
    date.setUtcTime(QStringLiteral("86400000"));
    QCOMPARE(date.date(), shown.date());
}

void TestSimpleViews::utcTimeOfNonNumbersIsEpoch_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("negative") << "-86400000";
    QTest::newRow("empty") << "";
    QTest::newRow("fraction") << "1.5";
}

void TestSimpleViews::utcTimeOfNonNumbersIsEpoch()
{
    QFETCH(QString, text);

    ScopedTimeZone inZone("Asia/Shanghai");
    DateTimeEdit edit;
    edit.setUtcTime(QStringLiteral("86400000"));
    edit.setUtcTime(text);
    QCOMPARE(edit.utcTime(), Q_INT64_C(0));
    QCOMPARE(edit.dateTime().time(), QTime(8, 0));
}

void TestSimpleViews::tabsAndWrapping()
{
    TabView tabs;
    QCOMPARE(tabs.addTab(new BaseWidget, QStringLiteral("One")), 0);
    QCOMPARE(tabs.addTab(new BaseWidget, QIcon(), QStringLiteral("Two")), 1);
    QCOMPARE(tabs.tabText(1), QStringLiteral("Two"));
    // Scripts call it by name with a view pointer.
    int index = -1;
    QVERIFY(QMetaObject::invokeMethod(&tabs, "addTab", Q_RETURN_ARG(int, index),
                                      Q_ARG(QWidget*, new BaseWidget),
                                      Q_ARG(QString, QStringLiteral("Three"))));
    QCOMPARE(index, 2);

    // Stepping past a section's end wraps around.
    TimeEdit time;
    time.setTime(QTime(23, 59));
    time.setCurrentSection(QDateTimeEdit::HourSection);
    time.stepBy(1);
    QCOMPARE(time.time(), QTime(0, 59));
    DateEdit date;
    QVERIFY(date.wrapping());
    DateTimeEdit both;
    QVERIFY(both.wrapping());

    SlideView slider;
    QCOMPARE(slider.orientation(), Qt::Horizontal);
}

// --- Divider ----------------------------------------------------------------------------

void TestSimpleViews::dividerLine_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<std::optional<QLine>>("line");

    QTest::newRow("horizontal") << QSize(100, 1) << QMargins()
                                << std::optional<QLine>(QLine(0, 0, 100, 0));
    QTest::newRow("horizontal in margins")
        << QSize(100, 1) << QMargins(8, 0, 8, 0) << std::optional<QLine>(QLine(8, 0, 92, 0));
    QTest::newRow("horizontal, middle shifted by half the margin difference")
        << QSize(100, 10) << QMargins(0, 6, 0, 1) << std::optional<QLine>(QLine(0, 7, 100, 7));
    QTest::newRow("vertical") << QSize(1, 40) << QMargins()
                              << std::optional<QLine>(QLine(0, 0, 0, 40));
    QTest::newRow("vertical in margins")
        << QSize(9, 40) << QMargins(3, 4, 0, 5) << std::optional<QLine>(QLine(5, 4, 5, 35));
    QTest::newRow("half differences truncate toward zero")
        << QSize(9, 40) << QMargins(0, 0, 3, 0) << std::optional<QLine>(QLine(3, 0, 3, 40));
    QTest::newRow("square is vertical")
        << QSize(10, 10) << QMargins() << std::optional<QLine>(QLine(5, 0, 5, 10));
    QTest::newRow("no height") << QSize(100, 0) << QMargins() << std::optional<QLine>();
    QTest::newRow("nothing at all") << QSize(0, 0) << QMargins() << std::optional<QLine>();
}

void TestSimpleViews::dividerLine()
{
    QFETCH(QSize, size);
    QFETCH(QMargins, margins);
    QFETCH(std::optional<QLine>, line);
    QCOMPARE(::dividerLine(size, margins), line);
}

void TestSimpleViews::dividerPaintsItsColour()
{
    QWidget white;
    white.setStyleSheet(QStringLiteral("background:#ffffff"));
    white.resize(100, 5);
    auto* divider = new Divider(&white, QStringLiteral("#ff0000"));
    QCOMPARE(divider->keyColor, QStringLiteral("#ff0000"));
    divider->setGeometry(0, 1, 100, 3);
    divider->setContentsMargins(20, 0, 20, 0);

    const QImage image = white.grab().toImage();
    // The antialiased line at y = 1 of the view covers half of two pixel rows.
    const QColor middle = image.pixelColor(50, 2);
    QVERIFY2(middle.red() == 255 && middle.green() < 160, qPrintable(middle.name()));
    QCOMPARE(image.pixelColor(10, 2), QColor(Qt::white)); // inside the left margin
    QCOMPARE(image.pixelColor(50, 0), QColor(Qt::white)); // outside the view

    Divider grey;
    QCOMPARE(grey.keyColor, QStringLiteral("#80a0a0a0"));
}

// --- ScrollView --------------------------------------------------------------------------

void TestSimpleViews::scrollViewSetUp()
{
    ScrollView view;
    QCOMPARE(view.styleSheet(), QStringLiteral("QWidget#ScrollView{border: 0}"));
    QVERIFY(view.widgetResizable());
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // One plain style per scroll bar, owned by the view (the bars answer a
    // style-sheet proxy over it, as the view has a sheet).
    QCOMPARE(view.findChildren<CommonStyle*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);

    // An empty view takes every call a script can make.
    QWidget stray;
    view.ensureWidgetVisible(&stray);
    view.ensureWidgetVisible(nullptr);
    view.ensureVisible(10, 10);
    view.setScroll(5, 5);
    QVERIFY(!view.takeWidget());
}

void TestSimpleViews::scrollViewScrolling()
{
    ScrollView view;
    auto* content = new BaseWidget;
    content->setMinimumSize(1000, 1000);
    view.setWidget(content);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int viewportHeight = view.viewport()->height();

    view.setScroll(40, 120);
    QCOMPARE(content->pos(), QPoint(-40, -120));
    view.setScrollY(300);
    QCOMPARE(content->pos(), QPoint(-40, -300));
    view.setScrollX(0);
    QCOMPARE(content->pos(), QPoint(0, -300));

    // The two-argument form keeps 50 px on both axes.
    view.setScroll(0, 0);
    view.ensureVisible(600, 500);
    QCOMPARE(view.verticalScrollBar()->value(), 500 + 50 - viewportHeight);
    QCOMPARE(view.horizontalScrollBar()->value(), 600 + 50 - view.viewport()->width());
    view.ensureVisible(600, 100, 10);
    QCOMPARE(view.verticalScrollBar()->value(), 100 - 50);

    auto* child = new BaseWidget(content);
    child->setGeometry(0, 900, 20, 20);
    view.ensureWidgetVisible(child);
    QCOMPARE(view.verticalScrollBar()->value(), 920 + 50 - viewportHeight);
}

// --- Loading views ---------------------------------------------------------------------------

void TestSimpleViews::loadingSquareSide_data()
{
    QTest::addColumn<AutoSize>("width");
    QTest::addColumn<AutoSize>("height");
    QTest::addColumn<int>("side");

    // The view is 50 wide and 30 high.
    QTest::newRow("height only") << AutoSize() << AutoSize(pt, 18) << 30;
    QTest::newRow("width 0 counts as unset") << AutoSize(pt, 0) << AutoSize(pt, 18) << 30;
    QTest::newRow("both the same: width") << AutoSize(pt, 18) << AutoSize(pt, 18) << 50;
    QTest::newRow("height smaller") << AutoSize(pt, 30) << AutoSize(pt, 18) << 30;
    QTest::newRow("height larger") << AutoSize(pt, 10) << AutoSize(pt, 18) << 50;
    QTest::newRow("units not converted") << AutoSize(pt, 20) << AutoSize(px, 18) << 30;
    QTest::newRow("no height") << AutoSize(pt, 18) << AutoSize() << 50;
    QTest::newRow("height 0") << AutoSize() << AutoSize(pt, 0) << 50;
}

void TestSimpleViews::loadingSquareSide()
{
    QFETCH(AutoSize, width);
    QFETCH(AutoSize, height);
    QFETCH(int, side);
    QCOMPARE(::loadingSquareSide(width, height, QSize(50, 30)), side);
}

void TestSimpleViews::loadingViewFollowsTheme()
{
    darkTheme = true;
    LoadingView view;
    QMovie* movie = view.movie();
    QVERIFY(movie);
    QCOMPARE(movie->parent(), &view);
    QVERIFY(movie->fileName().isEmpty()); // nothing is played before the first paint
    QSignalSpy started(movie, &QMovie::started);

    view.resize(40, 40);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(movie->fileName(), QStringLiteral(":res/img/loading_dark.gif"));
    QCOMPARE(movie->state(), QMovie::Running);
    QVERIFY(movie->isValid());
    QCOMPARE(movie->frameCount(), 12);
    QCOMPARE(started.count(), 1);

    // A switch to light takes the light animation at the next paint, and restarts it.
    darkTheme = false;
    view.repaint();
    QCOMPARE(movie->fileName(), QStringLiteral(":res/img/loading.gif"));
    QCOMPARE(movie->state(), QMovie::Running);
    QVERIFY(movie->isValid());
    QCOMPARE(started.count(), 2);

    // Another paint in the same theme changes nothing.
    view.repaint();
    QCOMPARE(movie->fileName(), QStringLiteral(":res/img/loading.gif"));
    QCOMPARE(started.count(), 2);
}

void TestSimpleViews::loadingViewScalesToSquare()
{
    testsupport::ScopedDpi dpi(96);
    LoadingView view;
    view.setHeight(18, pt); // 24 px
    view.resize(100, 24);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.height(), 24);
    QCOMPARE(view.movie()->scaledSize(), QSize(24, 24));

    view.setSize(30, 30, px);
    QTRY_COMPARE(view.movie()->scaledSize(), QSize(30, 30));
    QTRY_COMPARE(view.movie()->currentPixmap().size(), QSize(30, 30));
}

void TestSimpleViews::loadingTextRow()
{
    testsupport::ScopedDpi dpi(96);
    LoadingText view;
    QVERIFY(!view.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(view.label()->text(), ::tr("loading_dot"));
    QCOMPARE(view.label()->text(), QStringLiteral("Loading ···"));
    QCOMPARE(view.label()->styleSheet(), QStringLiteral("font-size:12pt"));
    QCOMPARE(view.image()->autoHeight, AutoSize(pt, 24));
    QCOMPARE(view.image()->autoWidth, AutoSize());

    view.resize(400, 60);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect image = view.image()->geometry();
    const QRect text = view.label()->geometry();
    QCOMPARE(image.height(), 32);
    QCOMPARE(view.image()->movie()->scaledSize(), QSize(32, 32));
    QCOMPARE(text.left() - image.right() - 1, 8);
    // The pair sits in the middle of the row.
    QVERIFY2(qAbs(image.left() - (view.width() - 1 - text.right())) <= 1,
             qPrintable(QStringLiteral("%1 .. %2").arg(image.left()).arg(text.right())));

    view.setImageHeight(18);
    QCOMPARE(view.image()->size(), QSize(24, 24));
    view.setImageHeight(QStringLiteral("30px"));
    QCOMPARE(view.image()->size(), QSize(30, 30));
    view.setTextStyle(QStringLiteral("#id{font-size:9ptx}"));
    QCOMPARE(view.label()->styleSheet(), QStringLiteral("#BaseLabel{font-size:12px}"));
    view.setText(QStringLiteral("Checking"));
    QCOMPARE(view.label()->text(), QStringLiteral("Checking"));

    view.close();
    QVERIFY(!view.isVisible()); // closed, not deleted (the stack object survives)
}

BRIMLET_TEST_MAIN(TestSimpleViews)
#include "tst_simpleviews.moc"
