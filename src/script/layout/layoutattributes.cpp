#include "script/layout/layoutattributes.h"

#include "core/data/globals.h"
#include "core/data/json.h"

#include "core/data/translations.h"
#include "script/objects/viewhelper.h"
#include "view/autosize.h"
#include "widget/display/toaster.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/text/baselabel.h"
#include <rapidjson/document.h>

#include <QDateTimeEdit>
#include <QTextBrowser>
#include <QWidget>
#include <QtDebug>

namespace {

QString memberText(const JSON::Value& value)
{
    return JSON::valueToString(value, "");
}

// The first per-language table among the user's locale, language and
// English; only that one is consulted.
QString fromStringTable(const QString& key, const ThemeMap* theme)
{
    if (theme) {
        for (const QString& language : {localeName, languageCode, QStringLiteral("en")}) {
            const auto it = theme->constFind(language);
            if (it == theme->constEnd())
                continue;
            const JSON table(it.value().toUtf8());
            const QByteArray k = key.toUtf8();
            const JSON::Value* entry = table.member(k.constData(), k.size());
            if (entry)
                return memberText(*entry);
            break;
        }
    }
    return tr(key);
}

} // namespace

QString resolveLayoutReference(const QString& text, const ThemeMap* theme)
{
    if (text.startsWith(QLatin1String("@app:")))
        return tr(text.mid(5));
    if (text.startsWith(QLatin1String("@string:")))
        return fromStringTable(text.mid(8), theme);
    if (text.startsWith(QLatin1Char('@'))) {
        const QString key = text.mid(1);
        if (theme) {
            const auto it = theme->constFind(key);
            if (it != theme->constEnd())
                return it.value();
        }
        return tr(key);
    }
    return text;
}

bool readLayoutAttribute(const JSON& node, QString& out, const char* key, const ThemeMap* theme)
{
    const JSON::Value* value = node.member(key, int(qstrlen(key)));
    if (!value)
        return false;
    out = resolveLayoutReference(memberText(*value), theme);
    return true;
}

bool readLayoutAttribute(const JSON& node, QString& out, const QString& key, const ThemeMap* theme)
{
    const QByteArray k = key.toUtf8();
    return readLayoutAttribute(node, out, k.constData(), theme);
}

ThemeMap readThemeMap(const JSON& themeObject)
{
    ThemeMap map;
    const JSON::Value* object = themeObject.value();
    if (!object || !object->IsObject())
        return map;
    for (const auto& member : object->GetObject()) {
        const QString name =
            QString::fromUtf8(member.name.GetString(), int(member.name.GetStringLength()));
        map.insert(name, memberText(member.value));
    }
    return map;
}

bool readLayoutArray(const JSON& node, std::optional<JSON>& out, const char* key)
{
    if (!node.contains(key))
        return false;
    out.emplace(node.get(key));
    return out->isArray();
}

Qt::Alignment alignmentFromWords(const QString& text)
{
    const QString t = text.toLower();
    const struct
    {
        const char* word;
        Qt::AlignmentFlag flag;
    } words[] = {{"left", Qt::AlignLeft},       {"right", Qt::AlignRight},
                 {"top", Qt::AlignTop},         {"bottom", Qt::AlignBottom},
                 {"hcenter", Qt::AlignHCenter}, {"vcenter", Qt::AlignVCenter}};
    Qt::Alignment flags;
    for (const auto& w : words) {
        if (t.contains(QLatin1String(w.word)))
            flags |= w.flag;
    }
    if (t.contains(QLatin1String("|center")) || t.startsWith(QLatin1String("center")))
        flags |= Qt::AlignCenter;
    return flags;
}

std::optional<Qt::FocusPolicy> focusPolicyFromWord(const QString& text)
{
    if (text == QLatin1String("0") || text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return Qt::NoFocus;
    const struct
    {
        const char* word;
        Qt::FocusPolicy policy;
    } words[] = {{"click", Qt::ClickFocus},
                 {"tab", Qt::TabFocus},
                 {"all", Qt::StrongFocus},
                 {"wheel", Qt::WheelFocus}};
    for (const auto& w : words) {
        if (text.compare(QLatin1String(w.word), Qt::CaseInsensitive) == 0)
            return w.policy;
    }
    return std::nullopt;
}

int layoutPixels(const QString& size)
{
    const AutoSize s(size);
    if (s.unit == px || s.value < 1)
        return boundedPixels(s.value);
    return boundedPixels(convertUnit(s.value, pt, px, nullptr));
}

int boundedPixels(int pixels)
{
    return qBound(-QWIDGETSIZE_MAX, pixels, QWIDGETSIZE_MAX);
}

QString namedViewText(const QWidget* view)
{
    if (const auto* line = qobject_cast<const BaseLineInput*>(view))
        return line->text();
    if (const auto* label = qobject_cast<const BaseLabel*>(view))
        return label->text();
    if (const auto* input = qobject_cast<const BaseInput*>(view))
        return input->toPlainText();
    if (const auto* plain = qobject_cast<const BasePlainInput*>(view))
        return plain->toPlainText();
    if (const auto* browser = qobject_cast<const QTextBrowser*>(view))
        return browser->toPlainText();
    if (const auto* edit = qobject_cast<const QDateTimeEdit*>(view))
        return edit->text();
    return QString();
}

void copyNamedViewText(QWidget* from, const QString& name)
{
    if (!from) {
        qWarning() << "copy of" << name << "without a view to search from";
        return;
    }
    QWidget* window = from->window();
    QWidget* target = window->objectName() == name ? window : window->findChild<QWidget*>(name);
    if (!target)
        return;
    const QString text = namedViewText(target);
    if (text.isEmpty()) {
        Toaster::make(tr("Empty Content"), from, 1500);
        return;
    }
    ViewHelper::setClipboardData(text);
    Toaster::make(tr("Copied"), from, 1500);
}
