#include "core/data/globals.h"
#include "core/runtime/logoutput.h"
#include "scripttools.h"
#include "support/fixturehttpserver.h"
#include "support/testenvironment.h"

#include <QFont>
#include <QHeaderView>
#include <QKeySequence>
#include <QPalette>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QTextOption>
#include <QtTest>

using namespace scripttest;

namespace {

// Every message logged while it lives, and its line as the program prints it.
class LogCapture final
{
public:
    LogCapture()
    {
        s_lines.clear();
        s_printed.clear();
        m_previous = qInstallMessageHandler(handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }
    QList<QByteArray> printed() const { return s_printed; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        s_lines << QStringLiteral("%1 %2").arg(type).arg(message);
        s_printed << formatLogLine(type, context, message, QTime(12, 0));
    }
    static QStringList s_lines;
    static QList<QByteArray> s_printed;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;
QList<QByteArray> LogCapture::s_printed;

} // namespace

class TestPrelude final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void runsCleanly();
    void enumerations_data();
    void enumerations();
    void stringHash_data();
    void stringHash();
    void extensions_data();
    void extensions();
    void dateFormat_data();
    void dateFormat();
    void getRes_data();
    void getRes();
    void inputHashChange();
    void request();
    void fileHelpers();

private:
    std::unique_ptr<RunningTool> m_tool;
    QJSValue eval(const QString& program) { return m_tool->eval(program); }
};

void TestPrelude::initTestCase()
{
    languageTable.setText(R"({"Known":"Known text"})");
    localeName = QStringLiteral("zh_CN");
    languageCode = QStringLiteral("zh");
    m_tool = std::make_unique<RunningTool>(2200, "function main() {}");
    QVERIFY(m_tool->ran);
}

void TestPrelude::cleanupTestCase()
{
    m_tool.reset();
    languageTable.setText("{}");
}

void TestPrelude::runsCleanly()
{
    LogCapture log;
    RunningTool tool(2201, "var ok = typeof Native.request === 'function';");
    QVERIFY(tool.ran);
    QVERIFY(tool.global("ok").toBool());
    QCOMPARE(log.lines(),
             QStringList({QStringLiteral("%1 base.js@@@run base.js").arg(QtDebugMsg)}));
    // Printed with the prelude as its source and without the tag.
    QCOMPARE(log.printed().size(), 1);
    const QByteArray printed = log.printed().first();
    QVERIFY2(QRegularExpression(QStringLiteral("^12:00:00\\.000 \\[base\\.js:[1-9][0-9]*\\] "
                                               "D/%entry: run base\\.js\n$"))
                 .match(QString::fromUtf8(printed))
                 .hasMatch(),
             printed.constData());
}

void TestPrelude::enumerations_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("value");
    QTest::newRow("AlignMent.Center") << "AlignMent.Center" << double(Qt::AlignCenter);
    QTest::newRow("AlignMent.Start") << "AlignMent.Start" << double(Qt::AlignLeft);
    QTest::newRow("AlignMent.End") << "AlignMent.End" << double(Qt::AlignRight);
    QTest::newRow("AlignMent.Vertical_Mask")
        << "AlignMent.Vertical_Mask" << double(Qt::AlignVertical_Mask);
    QTest::newRow("ViewAttribute.DeleteOnClose")
        << "ViewAttribute.DeleteOnClose" << double(Qt::WA_DeleteOnClose);
    QTest::newRow("ViewAttribute.TranslucentBackground")
        << "ViewAttribute.TranslucentBackground" << double(Qt::WA_TranslucentBackground);
    QTest::newRow("WrapMode.WrapAnywhere")
        << "WrapMode.WrapAnywhere" << double(QTextOption::WrapAnywhere);
    QTest::newRow("LineWrapMode.FixedColumnWidth") << "LineWrapMode.FixedColumnWidth" << 3.0;
    QTest::newRow("ItemFlag.No") << "ItemFlag.No" << 0.0;
    QTest::newRow("ItemFlag.Enabled") << "ItemFlag.Enabled" << double(Qt::ItemIsEnabled);
    QTest::newRow("ItemFlag.Tristate") << "ItemFlag.Tristate" << 64.0;
    QTest::newRow("ItemFlag.AutoTristate") << "ItemFlag.AutoTristate" << 64.0;
    QTest::newRow("MatchFlag.Contains") << "MatchFlag.Contains" << double(Qt::MatchContains);
    QTest::newRow("ContextMenuPolicy.Prevent")
        << "ContextMenuPolicy.Prevent" << double(Qt::PreventContextMenu);
    QTest::newRow("ScrollBarPolicy.AlwaysOn")
        << "ScrollBarPolicy.AlwaysOn" << double(Qt::ScrollBarAlwaysOn);
    QTest::newRow("KeyBoard.Key_Escape") << "KeyBoard.Key_Escape" << double(Qt::Key_Escape);
    QTest::newRow("KeyBoard.Key_A") << "KeyBoard.Key_A" << double(Qt::Key_A);
    QTest::newRow("KeyBoard.Key_unknown") << "KeyBoard.Key_unknown" << double(Qt::Key_unknown);
    QTest::newRow("StandardPixmap.DialogCancelButton")
        << "StandardPixmap.DialogCancelButton" << double(QStyle::SP_DialogCancelButton);
    QTest::newRow("FontWeight.Black") << "FontWeight.Black" << double(QFont::Black);
    QTest::newRow("QEvent.MouseButtonPress")
        << "QEvent.MouseButtonPress" << double(QEvent::MouseButtonPress);
    QTest::newRow("ColorRole.Window") << "ColorRole.Window" << double(QPalette::Window);
    QTest::newRow("ResizeMode.Custom") << "ResizeMode.Custom" << 2.0;
    QTest::newRow("ResizeMode.ResizeToContents")
        << "ResizeMode.ResizeToContents" << double(QHeaderView::ResizeToContents);
    QTest::newRow("StandardLocation.Desktop")
        << "StandardLocation.Desktop" << double(QStandardPaths::DesktopLocation);
    QTest::newRow("StandardLocation.AppConfig")
        << "StandardLocation.AppConfig" << double(QStandardPaths::AppConfigLocation);
    QTest::newRow("StandardKey.HelpContents")
        << "StandardKey.HelpContents" << -double(QKeySequence::HelpContents);
    QTest::newRow("StandardKey.Cance") << "StandardKey.Cance" << -70.0;
    QTest::newRow("FilePath.Temp") << "FilePath.Temp" << 6.0;
    QTest::newRow("Result.EXTRA") << "Result.EXTRA" << 2.0;
    QTest::newRow("Result.CANCEL") << "Result.CANCEL" << 1.0;
}

void TestPrelude::enumerations()
{
    QFETCH(QString, expression);
    QFETCH(double, value);
    QCOMPARE(eval(expression).toNumber(), value);
}

void TestPrelude::stringHash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hash");
    QTest::newRow("abc") << "abc"
                         << "3@LUGiL";
    QTest::newRow("empty") << ""
                           << "0@FUB";
}

void TestPrelude::stringHash()
{
    QFETCH(QString, text);
    QFETCH(QString, hash);
    m_tool->window->engine->globalObject().setProperty("sample", text);
    QCOMPARE(eval("sample.hash()").toString(), hash);
    // Long texts wrap in 32 bits and stay stable.
    QCOMPARE(eval("new Array(5000).join('xy').hash()").toString(),
             eval("new Array(5000).join('xy').hash()").toString());
    QVERIFY(eval("'xy'.repeat(4999).hash().indexOf('9998@') === 0").toBool());
}

void TestPrelude::extensions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");
    QTest::newRow("replaceAll") << "'a.b.c'.replaceAll('.', '--')"
                                << "a--b--c";
    QTest::newRow("has") << "'hello'.has('ell') + ',' + 'hello'.has('x')"
                         << "true,false";
    QTest::newRow("removeIndex") << "var a = [1,2,3]; a.removeIndex(1); a.join()"
                                 << "1,3";
    QTest::newRow("last") << "[1,2,3].last()"
                          << "3";
    QTest::newRow("removeValue") << "var a = [1,2,1]; a.removeValue(1); a.join()"
                                 << "2,1";
    QTest::newRow("move") << "var a = [1,2,3,4]; a.move(0, 2); a.join()"
                          << "2,3,1,4";
    QTest::newRow("has") << "[0].has(0) + ',' + [undefined].has(undefined)"
                         << "true,false";
    QTest::newRow("append prepend") << "[2].append(3).prepend(1).join()"
                                    << "1,2,3";
    QTest::newRow("for in sees elements only")
        << "var keys = []; for (var k in [5,6]) keys.push(k); keys.join()"
        << "0,1";
    QTest::newRow("formatNum")
        << "formatNum(7, 3) + ',' + formatNum(1234, 3) + ',' + formatNum(5, 3, ' ')"
        << "007,1234,  5";
    QTest::newRow("getTime") << "Math.abs(getTime() - Date.now()) < 5000"
                             << "true";
}

void TestPrelude::extensions()
{
    QFETCH(QString, expression);
    QFETCH(QString, result);
    QCOMPARE(eval(expression).toString(), result);
}

void TestPrelude::dateFormat_data()
{
    QTest::addColumn<QString>("date"); // year, month (0-based), day, hours, minutes, seconds, ms
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << "2021, 0, 5, 0, 7, 3, 9"
                          << "yyyy-MM-dd HH:mm:ss.SSS"
                          << "2021-01-05 00:07:03.009";
    QTest::newRow("short") << "2021, 0, 5, 0, 7, 3, 9"
                           << "yy/M/d H:m:s S q"
                           << "21/1/5 0:7:3 0 1";
    QTest::newRow("hour 0 in 12") << "2021, 9, 5, 0, 0, 0, 0"
                                  << "h"
                                  << "0";
    QTest::newRow("hour 13 in 12") << "2021, 9, 5, 13, 0, 0, 0"
                                   << "hh q"
                                   << "01 4";
    QTest::newRow("hour 12 in 12") << "2021, 9, 5, 12, 0, 0, 0"
                                   << "h"
                                   << "12";
    QTest::newRow("first run only") << "2021, 10, 25, 8, 0, 0, 0"
                                    << "MM/MM dd"
                                    << "11/MM 25";
    QTest::newRow("long year run") << "2021, 10, 25, 8, 0, 0, 0"
                                   << "yyyyy"
                                   << "2021";
    QTest::newRow("two S") << "2021, 10, 25, 8, 0, 0, 987"
                           << "SS"
                           << "98";
}

void TestPrelude::dateFormat()
{
    QFETCH(QString, date);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(eval(QStringLiteral("new Date(%1).format('%2')").arg(date, format)).toString(), text);
}

void TestPrelude::getRes_data()
{
    QTest::addColumn<QString>("res");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("program text first") << "{zh_CN:{Known:'mine'}}"
                                        << "Known"
                                        << "Known text";
    QTest::newRow("no RES") << "undefined"
                            << "title"
                            << "title";
    QTest::newRow("locale table") << "{zh_CN:{title:'zh_CN'},zh:{title:'zh'},en:{title:'en'}}"
                                  << "title"
                                  << "zh_CN";
    QTest::newRow("language table") << "{zh:{title:'zh'},en:{title:'en'}}"
                                    << "title"
                                    << "zh";
    QTest::newRow("English table") << "{en:{title:'en'}}"
                                   << "title"
                                   << "en";
    // Only the first table found is consulted.
    QTest::newRow("first table lacks it") << "{zh_CN:{},en:{title:'en'}}"
                                          << "title"
                                          << "title";
}

void TestPrelude::getRes()
{
    QFETCH(QString, res);
    QFETCH(QString, name);
    QFETCH(QString, text);
    eval(QStringLiteral("var RES = %1;").arg(res));
    QCOMPARE(eval(QStringLiteral("getRes('%1')").arg(name)).toString(), text);
}

void TestPrelude::inputHashChange()
{
    const QJSValue r = eval(R"(
        var input = new Input1(mainView);
        input.text = "one";
        var seen = [inputHashChange(input), inputHashChange(input)];
        input.text = "two";
        seen.push(inputHashChange(input), inputHashChange(null), inputHashChange({}));
        seen.join()
    )");
    QCOMPARE(r.toString(), QStringLiteral("true,false,true,true,true"));
}

void TestPrelude::request()
{
    testsupport::FixtureHttpServer server;
    QVERIFY(server.isListening());
    server.setRoute("/data.json",
                    testsupport::FixtureResponse::ok(R"({"a":[1,"é"]})", "application/json"));
    server.setRoute("/text", testsupport::FixtureResponse::ok("plain ü"));
    m_tool->window->engine->globalObject().setProperty("base", server.baseUrl());
    eval(R"(
        var results = [];
        Native.request({url: base + "/data.json", type: "json",
            success: function (body, net) { results.push("json:" + body.a[1]); },
            finish: function (code) { results.push("finish:" + code); }});
        Native.request({url: base + "/text", method: "POST",
            data: {k: "v", list: [1, 2], skipped: "", zero: 0},
            header: {"X-Token": "t", "X-Empty": ""},
            success: function (body) { results.push("text:" + body); }});
        Native.request({url: base + "/missing",
            error: function (text, net) { results.push("error:" + (text.length > 0)); },
            finish: function (code) { results.push("finish:" + (code != 0)); }});
    )");
    QTRY_COMPARE_WITH_TIMEOUT(eval("results.length").toInt(), 5, 10000);
    const QString results = eval("results.sort().join('|')").toString();
    QCOMPARE(results, QStringLiteral("error:true|finish:0|finish:true|json:é|text:plain ü"));
    const auto posts = server.requests("/text");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().method, QByteArray("POST"));
    QCOMPARE(posts.first().body, QByteArray("k=v&list=1,2"));
    QCOMPARE(posts.first().header("X-Token"), QByteArray("t"));
    QVERIFY(posts.first().header("X-Empty").isEmpty());
}

void TestPrelude::fileHelpers()
{
    const QJSValue r = eval(R"(
        var label = new BaseLabel(mainView);
        setAcceptFile(label, function (path) {});
        var button = new Button(mainView);
        setSelectFile(button, function (path) {});
        setSelectImageFile(label, function (path) {});
        label.acceptDrops
    )");
    QVERIFY2(!r.isError(), qPrintable(r.toString()));
    QVERIFY(r.toBool());
}

BRIMLET_TEST_MAIN(TestPrelude)
#include "tst_prelude.moc"
