#include "script/scriptclasses.h"

#include "core/globals.h"
#include "core/paths.h"
#include "net/nethelper.h"
#include "view/scriptownership.h"
#include "view/viewbridge.h"
#include "widget/appdialog.h"
#include "widget/appmenu.h"
#include "widget/baseaction.h"
#include "widget/basebutton.h"
#include "widget/basecomboview.h"
#include "widget/baseinput.h"
#include "widget/baselabel.h"
#include "widget/baselineinput.h"
#include "widget/basewidget.h"
#include "widget/checkbox.h"
#include "widget/dateedit.h"
#include "widget/divider.h"
#include "widget/downloadprogressbar.h"
#include "widget/droplabel.h"
#include "widget/flowlayout.h"
#include "widget/framelayout.h"
#include "widget/gridlayout.h"
#include "widget/hlayout.h"
#include "widget/imageview.h"
#include "widget/loadingtext.h"
#include "widget/loadingview.h"
#include "widget/plaintext.h"
#include "widget/popupview.h"
#include "widget/progressbar.h"
#include "widget/richtext.h"
#include "widget/scrollview.h"
#include "widget/slideview.h"
#include "widget/stackedview.h"
#include "widget/tableview.h"
#include "widget/tabview.h"
#include "widget/toaster.h"
#include "widget/vlayout.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayoutItem>
#include <QMenu>
#include <QOperatingSystemVersion>
#include <QPalette>
#include <QQmlEngine>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSysInfo>
#include <QTableWidgetItem>
#include <QTextEdit>
#include <QTextOption>
#include <QVariantMap>

Q_DECLARE_METATYPE(QTextOption::WrapMode)

namespace {

QString marginsText(const QMargins& m)
{
    const QJsonObject object{
        {QStringLiteral("left"), m.left()},
        {QStringLiteral("top"), m.top()},
        {QStringLiteral("right"), m.right()},
        {QStringLiteral("bottom"), m.bottom()},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QMargins marginsFromMap(const QVariantMap& map)
{
    return QMargins(
        map.value(QStringLiteral("left")).toInt(), map.value(QStringLiteral("top")).toInt(),
        map.value(QStringLiteral("right")).toInt(), map.value(QStringLiteral("bottom")).toInt());
}

bool registerOnce()
{
    qRegisterMetaType<QScreen*>("QScreen*");
    qRegisterMetaType<QList<QScreen*>>("QList<QScreen*>");
    qRegisterMetaType<NetHelper*>("NetHelper*");
    qRegisterMetaType<AppDialog*>("AppDialog*");
    qRegisterMetaType<AppMenu*>("AppMenu*");
    qRegisterMetaType<QLayoutItem*>("QLayoutItem*");
    qRegisterMetaType<QHeaderView*>("QHeaderView *");
    qRegisterMetaType<QAction*>("QAction*");
    qRegisterMetaType<QMenu*>("QMenu*");
    qRegisterMetaType<ProgressBar*>("ProgressBar*");
    qRegisterMetaType<QTableWidgetItem*>("QTableWidgetItem*");
    qRegisterMetaType<QScrollBar*>("QScrollBar*");
    qRegisterMetaType<QHeaderView::ResizeMode>("ResizeMode");
    qRegisterMetaType<QTextOption::WrapMode>("WrapMode");
    qRegisterMetaType<QTextEdit::LineWrapMode>("LineWrapMode");
    qRegisterMetaType<QStyle::StandardPixmap>("StandardPixmap");
    qRegisterMetaType<QFont::Weight>("Weight");
    qRegisterMetaType<QPalette::ColorRole>("ColorRole");

    setScriptOwnershipHook(
        [](QObject* object) { QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership); });

    // A script sees a returned QMargins (contentsPaddings) only through its
    // text: JSON with left, top, right and bottom, so JSON.parse reads it.
    // Scripts hand margins back as such an object.
    QMetaType::registerConverter<QMargins, QString>(marginsText);
    QMetaType::registerConverter<QVariantMap, QMargins>(marginsFromMap);
    return true;
}

} // namespace

const QVector<ScriptConstructor>& scriptConstructors()
{
    // The next script objects (Timer, ElapsedTimer, Image, File, Settings,
    // DataArray, TableViewItem) take their places in this order when they
    // exist: after Toaster, and between AppMenu's Menu and
    // DownloadProgressBar.
    static const QVector<ScriptConstructor> table = {
        {"BaseLabel", &BaseLabel::staticMetaObject},
        {"DropLabel", &DropLabel::staticMetaObject},
        {"TextView", &BaseLabel::staticMetaObject},
        {"RichText", &RichText::staticMetaObject},
        {"PlainText", &PlainText::staticMetaObject},
        {"BaseLineInput", &BaseLineInput::staticMetaObject},
        {"Input1", &BaseLineInput::staticMetaObject},
        {"Input", &BaseInput::staticMetaObject},
        {"PlainInput", &BasePlainInput::staticMetaObject},
        {"InputView", &BaseInput::staticMetaObject},
        {"BaseButton", &BaseButton::staticMetaObject},
        {"Button", &BaseButton::staticMetaObject},
        {"View", &BaseWidget::staticMetaObject},
        {"BaseView", &BaseWidget::staticMetaObject},
        {"TabView", &TabView::staticMetaObject},
        {"HLayout", &HLayout::staticMetaObject},
        {"VLayout", &VLayout::staticMetaObject},
        {"GLayout", &GridLayout::staticMetaObject},
        {"FLayout", &FrameLayout::staticMetaObject},
        {"FrameLayout", &FrameLayout::staticMetaObject},
        {"ALayout", &FlowLayout::staticMetaObject},
        {"FlowLayout", &FlowLayout::staticMetaObject},
        {"ComboView", &BaseComboView::staticMetaObject},
        {"StackedView", &StackedView::staticMetaObject},
        {"RadioButton", &RadioButton::staticMetaObject},
        {"RadioView", &RadioButton::staticMetaObject},
        {"CheckBox", &CheckBox::staticMetaObject},
        {"Toaster", &Toaster::staticMetaObject},
        {"DateTimeEdit", &DateTimeEdit::staticMetaObject},
        {"DateEdit", &DateEdit::staticMetaObject},
        {"TimeEdit", &TimeEdit::staticMetaObject},
        {"PopupView", &PopupView::staticMetaObject},
        {"ScrollView", &ScrollView::staticMetaObject},
        {"SlideView", &SlideView::staticMetaObject},
        {"Slide", &SlideView::staticMetaObject},
        {"ImageView", &ImageView::staticMetaObject},
        {"TableView", &TableView::staticMetaObject},
        {"Divider", &Divider::staticMetaObject},
        {"LoadingView", &LoadingView::staticMetaObject},
        {"LoadingText", &LoadingText::staticMetaObject},
        {"ProgressBar", &ProgressBar::staticMetaObject},
        {"Dialog", &AppDialog::staticMetaObject},
        {"AppDialog", &AppDialog::staticMetaObject},
        {"Action", &BaseAction::staticMetaObject},
        {"AppMenu", &AppMenu::staticMetaObject},
        {"Menu", &AppMenu::staticMetaObject},
        {"DownloadProgressBar", &DownloadProgressBar::staticMetaObject},
    };
    return table;
}

void installScriptConstructors(QJSEngine* engine)
{
    QJSValue global = engine->globalObject();
    for (const ScriptConstructor& c : scriptConstructors())
        global.setProperty(QLatin1String(c.name), engine->newQMetaObject(c.metaObject));
}

void registerScriptTypes()
{
    static const bool registered = registerOnce();
    Q_UNUSED(registered)
}

void setScriptFacts(QJSValue& helper, const QString& configText)
{
    const auto os = QOperatingSystemVersion::currentType();
    helper.setProperty(QStringLiteral("isWindows"), os == QOperatingSystemVersion::Windows);
    helper.setProperty(QStringLiteral("isLinux"), QSysInfo::kernelType() == QLatin1String("linux"));
    helper.setProperty(QStringLiteral("isMac"), os == QOperatingSystemVersion::MacOS);
    helper.setProperty(QStringLiteral("isDebug"), false);
    helper.setProperty(QStringLiteral("isDarkMode"), darkTheme);
    helper.setProperty(QStringLiteral("isSandbox"), false);
    helper.setProperty(QStringLiteral("is32Ver"), QSysInfo::WordSize == 32);
    helper.setProperty(QStringLiteral("userName"), homeDirName());
    helper.setProperty(QStringLiteral("langName"), localeName);
    helper.setProperty(QStringLiteral("langBase"), languageCode);
    helper.setProperty(QStringLiteral("config"), configText);
    helper.setProperty(QStringLiteral("verCode"), buildCode);
    helper.setProperty(QStringLiteral("verTime"), buildDate);
    helper.setProperty(QStringLiteral("verName"), appVersion);
}
