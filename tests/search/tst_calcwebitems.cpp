#include "core/data/translations.h"
#include "search/window/calcwebitems_p.h"
#include "support/owntime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

namespace {

const WebSearch* findKeyword(const QString& keyword)
{
    for (const WebSearch& search : webSearchTable()) {
        if (search.keyword == keyword)
            return &search;
    }
    return nullptr;
}

// The keyword of each special row, "=" for the calculator's.
QStringList rowsFor(const QString& query)
{
    QList<LauncherBean> list{LauncherBean(QStringLiteral("/tmp/existing"))};
    buildSpecialResults(list, query);
    QStringList rows;
    for (const LauncherBean& row : list) {
        const auto* item = dynamic_cast<const SpecialItem*>(row.record.get());
        if (!item) {
            rows << QStringLiteral("file");
            continue;
        }
        if (row.type != LauncherBean::Special || row.source != 4)
            rows << QStringLiteral("bad row");
        rows
            << (item->iconPath.endsWith(QLatin1String("calculator.svg"))
                    ? QStringLiteral("=") + row.name
                    : item->iconPath.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0) +
                          QLatin1Char(':') + row.name);
    }
    return rows;
}

} // namespace

class TestSpecialItems final : public QObject
{
    Q_OBJECT

private slots:
    void webSearchUrls_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("url");
        const QString words = QStringLiteral("qt");
        const QList<std::pair<const char*, const char*>> plain = {
            {"baidu", "https://www.baidu.com/s?ie=utf-8&wd=qt"},
            {"bd", "https://www.baidu.com/s?ie=utf-8&wd=qt"},
            {"google", "https://www.google.com/search?ie=utf-8&q=qt"},
            {"gg", "https://www.google.com/search?ie=utf-8&q=qt"},
            {"bing", "https://www.bing.com/search?ie=utf-8&q=qt"},
            {"weibo", "https://s.weibo.com/weibo/qt"},
            {"wb", "https://s.weibo.com/weibo/qt"},
            {"tt", "https://twitter.com/search?q=qt"},
            {"twitter", "https://twitter.com/search?q=qt"},
            {"ytb", "https://www.youtube.com/results?search_query=qt"},
            {"youtube", "https://www.youtube.com/results?search_query=qt"},
            {"bl", "https://search.bilibili.com/all?keyword=qt"},
            {"bili", "https://search.bilibili.com/all?keyword=qt"},
            {"bilibili", "https://search.bilibili.com/all?keyword=qt"},
            {"facebook", "https://www.facebook.com/search/?q=qt"},
            {"fb", "https://www.facebook.com/search/?q=qt"},
            {"git", "https://github.com/search?q=qt"},
            {"github", "https://github.com/search?q=qt"},
            {"csdn", "https://so.csdn.net/so/search?q=qt"},
            {"jd", "https://search.jd.com/Search?keyword=qt"},
            {"tb", "https://s.taobao.com/search?q=qt"},
            {"taobao", "https://s.taobao.com/search?q=qt"},
        };
        for (const auto& [keyword, url] : plain)
            QTest::newRow(keyword)
                << QString::fromLatin1(keyword) << words << QString::fromLatin1(url);
        // The words reach the engine as typed: nothing in them ends the
        // query, starts a fragment or a new path segment.
        QTest::newRow("ampersand and hash")
            << "gg" << QStringLiteral("a&b=c #d")
            << "https://www.google.com/search?ie=utf-8&q=a%26b%3Dc%20%23d";
        QTest::newRow("slash in a path")
            << "wb" << QStringLiteral("x/../y?z") << "https://s.weibo.com/weibo/x%2F..%2Fy%3Fz";
        QTest::newRow("non-Latin")
            << "bd" << QStringLiteral("天气 +1")
            << "https://www.baidu.com/s?ie=utf-8&wd=%E5%A4%A9%E6%B0%94%20%2B1";
        QTest::newRow("percent sign") << "bing" << QStringLiteral("100% %1")
                                      << "https://www.bing.com/search?ie=utf-8&q=100%25%20%251";
        QTest::newRow("empty") << "github" << QString() << "https://github.com/search?q=";
    }
    void webSearchUrls()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, words);
        QFETCH(QString, url);
        const WebSearch* search = findKeyword(keyword);
        QVERIFY(search);
        QCOMPARE(QString::fromLatin1(webSearchUrl(*search, words).toEncoded()), url);
    }

    void everyKeywordHasAnIcon()
    {
        QCOMPARE(webSearchTable().size(), 22);
        for (const WebSearch& search : webSearchTable()) {
            QVERIFY2(QFile::exists(search.icon), qPrintable(search.icon));
            QVERIFY(!webSearchHost(search.engine).isEmpty());
        }
        QVERIFY(QFile::exists(QStringLiteral(":res/svg/calculator.svg")));
    }

    void specialRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("sum") << "1+2*3" << QStringList{"=7", "file"};
        QTest::newRow("pie") << "pie" << QStringList{"file"};
        QTest::newRow("PIE") << "PIE" << QStringList{"file"};
        QTest::newRow("epi") << "epi" << QStringList{"file"};
        QTest::newRow("ee") << "1 ee 2" << QStringList{"file"};
        QTest::newRow("not an expression") << "notepad" << QStringList{"file"};
        QTest::newRow("keyword first") << "google qt" << QStringList{"google:qt", "file"};
        QTest::newRow("keyword last") << "qt google" << QStringList{"google:qt", "file"};
        QTest::newRow("case kept") << "GOOGLE Qt" << QStringList{"google:Qt", "file"};
        QTest::newRow("glued") << "googleqt" << QStringList{"file"};
        QTest::newRow("bd") << "bd x" << QStringList{"baidu:x", "file"};
        QTest::newRow("bili") << "bili x" << QStringList{"bilibili:x", "file"};
        QTest::newRow("bilibili") << "bilibili x" << QStringList{"bilibili:x", "file"};
        QTest::newRow("two keywords")
            << "bl x bili" << QStringList{"bilibili:x bili", "bilibili:bl x", "file"};
        QTest::newRow("empty words") << "google " << QStringList{"google:", "file"};
        QTest::newRow("keyword with an expression")
            << "gg 1+1" << QStringList{"google:1+1", "file"};
    }
    void specialRows()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QCOMPARE(rowsFor(query), rows);
    }

    void calculatorRow()
    {
        LauncherBean row(LauncherBean::Special, 4);
        QVERIFY(matchCalculator(row, QStringLiteral("1+2*3")));
        QCOMPARE(row.name, QStringLiteral("7"));
        QCOMPARE(row.path, QStringLiteral("1+2*3=7"));
        QVERIFY(matchCalculator(row, QStringLiteral("2 × 3")));
        QCOMPARE(row.path, QStringLiteral("2*3=6"));
    }

    void webRowSecondLine()
    {
        LauncherBean row(LauncherBean::Special, 4);
        QVERIFY(matchWebSearch(row, QStringLiteral("gg <b>x</b>"), QStringLiteral("gg"),
                               QStringLiteral("Google")));
        QCOMPARE(row.name, QStringLiteral("<b>x</b>"));
        QVERIFY(row.path.contains(QLatin1String("Google")));
    }

    // Enter copies the result; with a modifier the whole equation.
    void activatingTheCalculatorCopies()
    {
        QList<LauncherBean> list;
        buildSpecialResults(list, QStringLiteral("2*21"));
        QCOMPARE(list.size(), 1);
        LauncherBean row = list.first();
        QVERIFY(openLauncherItem(row, nullptr, nullptr));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("42"));
    }

    // Hostile queries: nothing crashes, nothing takes long.
    void badQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("long") << QString(10000, QLatin1Char('7'));
        QTest::newRow("overflow") << QStringLiteral("9^9^9^9^9");
        QTest::newRow("long sum") << QStringLiteral("1+").repeated(5000) + QLatin1Char('1');
        QTest::newRow("deep nesting")
            << QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'));
        QTest::newRow("control characters") << QStringLiteral("gg \x01\x02\x1b\t\n");
        QTest::newRow("lone surrogate")
            << QStringLiteral("gg ") + QChar(0xdc00) + QStringLiteral("x");
        QTest::newRow("lone high surrogate") << QString(QChar(0xd83d)) + QStringLiteral(" bing");
    }
    void badQueries()
    {
        QFETCH(QString, query);
        const testsupport::OwnTime clock;
        QList<LauncherBean> list;
        buildSpecialResults(list, query);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        for (const LauncherBean& row : list) {
            const auto* item = dynamic_cast<const SpecialItem*>(row.record.get());
            QVERIFY(item);
            if (!item->iconPath.endsWith(QLatin1String("calculator.svg")))
                QVERIFY(webSearchUrl(webSearchTable().first(), row.name).isValid());
        }
    }
};

QObject* createSpecialItemsTest()
{
    return new TestSpecialItems;
}

#include "tst_calcwebitems.moc"
