#include "script/host/scriptclasses_p.h"

#include "core/data/globals.h"
#include "core/data/paths.h"
#include "net/nethelper.h"
#include "script/objects/dataarray_p.h"
#include "script/objects/file.h"
#include "script/objects/image_p.h"
#include "script/objects/settings_p.h"
#include "script/objects/timers_p.h"
#include "view/scriptownership.h"
#include "view/viewbridge.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/containers/popupview.h"
#include "widget/containers/scrollview.h"
#include "widget/containers/stackedview.h"
#include "widget/containers/tabview.h"
#include "widget/display/divider.h"
#include "widget/display/downloadprogressbar.h"
#include "widget/display/imagedata.h"
#include "widget/display/imageview.h"
#include "widget/display/loadingtext.h"
#include "widget/display/loadingview.h"
#include "widget/display/progressbar.h"
#include "widget/display/toaster.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/dateedit.h"
#include "widget/inputs/slideview.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"
#include "widget/layouts/flowlayout.h"
#include "widget/layouts/framelayout.h"
#include "widget/layouts/gridlayout.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/text/droplabel.h"
#include "widget/text/plaintext.h"
#include "widget/text/richtext.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/baseaction.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayoutItem>
#include <QMenu>
#include <QMetaMethod>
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

#include <climits>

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

// A script passes its Image object where a view takes a picture.
ImageData imageDataOf(QObject* object)
{
    if (const auto* image = qobject_cast<Image*>(object))
        return ImageData{image->pixmap(), image->image()};
    return ImageData{};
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
    qRegisterMetaType<Image*>("Image*");
    qRegisterMetaType<File*>("File*");
    qRegisterMetaType<DataArray*>("DataArray*");
    qRegisterMetaType<TableViewItem*>("TableViewItem*");
    registerImageDataType();
    QMetaType::registerConverter<QObject*, ImageData>(imageDataOf);

    setScriptOwnershipHook(
        [](QObject* object) { QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership); });
    setScriptReleaseHook([](QObject* object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    });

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
        {"Timer", &Timer::staticMetaObject},
        {"ElapsedTimer", &ElapsedTimer::staticMetaObject},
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
        {"Image", &Image::staticMetaObject},
        {"File", &File::staticMetaObject},
        {"Settings", &Settings::staticMetaObject},
        {"DataArray", &DataArray::staticMetaObject},
        {"TableViewItem", &TableViewItem::staticMetaObject},
        {"DownloadProgressBar", &DownloadProgressBar::staticMetaObject},
    };
    return table;
}

void installScriptConstructors(QJSEngine* engine)
{
    // WORKAROUND: Qt 5.15's script engine dereferences a null object when no
    // invokable constructor can take a `new` call's arguments (too few of
    // them, or a parameter type it does not know), crashing the program on
    // a tool's mistake. Each global is therefore a function that refuses
    // such a call with a TypeError and hands every other to the class.
    QJSValue guard = engine->evaluate(QStringLiteral(R"((function (meta, fewest, name) {
        function construct() {
            if (arguments.length < fewest)
                throw new TypeError(name + ": no constructor takes " + arguments.length +
                                    " arguments");
            return Reflect.construct(meta, arguments);
        }
        Object.getOwnPropertyNames(meta).forEach(function (key) {
            if (!(key in construct))
                construct[key] = meta[key];
        });
        construct.prototype = meta;
        return construct;
    }))"));
    QJSValue global = engine->globalObject();
    for (const ScriptConstructor& c : scriptConstructors()) {
        const int fewest = fewestConstructorArguments(*c.metaObject);
        global.setProperty(QLatin1String(c.name),
                           guard.call({engine->newQMetaObject(c.metaObject),
                                       fewest == INT_MAX ? QJSValue(qInf()) : QJSValue(fewest),
                                       QString::fromLatin1(c.name)}));
    }
}

int fewestConstructorArguments(const QMetaObject& meta)
{
    int fewest = INT_MAX;
    for (int i = 0; i < meta.constructorCount(); ++i) {
        const QMetaMethod constructor = meta.constructor(i);
        bool callable = true;
        for (int p = 0; p < constructor.parameterCount() && callable; ++p) {
            if (constructor.parameterType(p) != QMetaType::UnknownType)
                continue;
            // The engine reads an enumeration of the class as a number.
            const QByteArray name = constructor.parameterTypes().at(p);
            callable = meta.indexOfEnumerator(name.mid(name.lastIndexOf(':') + 1)) >= 0;
        }
        if (callable)
            fewest = qMin(fewest, constructor.parameterCount());
    }
    return fewest;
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
