#include "core/runtime/appshortcut.h"

#include "core/data/appinfo.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/data/settingsfile.h"
#include "core/runtime/seams.h"

#include <QDebug>

QList<AppShortcut*> appShortcuts;

namespace {

struct DefaultShortcut
{
    int appId;
    QKeySequence key;
};

// The tools that always get a hotkey, in the order they are made.
QList<DefaultShortcut> defaultShortcuts()
{
    return {
        {QuickSearchAppId, QKeySequence(QStringLiteral("Ctrl+space"), QKeySequence::NativeText)},
        {ClipboardAppId, QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)},
        {SnippingToolAppId, QKeySequence(QStringLiteral("F1"), QKeySequence::NativeText)},
    };
}

// One element of the table: "key" always, the numbers only when not 0. A key
// that has no name (dead keys, the compose key) gives text that reads back
// as another key: "code" then holds Qt's code of the key and its modifiers.
QByteArray elementText(const AppShortcut& shortcut)
{
    JSON element;
    const QKeySequence key = shortcut.shortcut();
    const QString text = key.toString(QKeySequence::PortableText);
    const bool named = QKeySequence(text, QKeySequence::PortableText) == key;
    element.put("key", named ? text : QString());
    if (!named && key.count() == 1)
        element.put("code", qint64(key[0]));
    if (shortcut.appId != 0)
        element.put("val", qint64(shortcut.appId));
    if (shortcut.type != 0)
        element.put("type", qint64(shortcut.type));
    if (shortcut.ext != 0)
        element.put("ext", qint64(shortcut.ext));
    if (shortcut.nativeKey != 0)
        element.put("native", qint64(shortcut.nativeKey));
    return element.toString().toUtf8();
}

} // namespace

AppShortcut::AppShortcut(QObject* parent) : QHotkey(parent) {}

AppShortcut::~AppShortcut()
{
    appShortcuts.removeAll(this);
}

AppShortcut* AppShortcut::create(int appId, QObject* parent, const QKeySequence& key, int nativeKey)
{
    auto* shortcut = new AppShortcut(parent);
    shortcut->appId = appId;
    shortcut->nativeKey = quint32(nativeKey);
    shortcut->setKeepsTypedKeys(typedIntoAtOnce(appId));
    appShortcuts.append(shortcut);
    connect(shortcut, &QHotkey::activated, mainAppObject(),
            [shortcut] { shortcut->onActivated(); });
    if (!key.isEmpty())
        shortcut->setShortcut(key, true);
    return shortcut;
}

AppShortcut* AppShortcut::create(int appId, QObject* parent, const QString& key, int nativeKey)
{
    return create(appId, parent, QKeySequence(key, QKeySequence::NativeText), nativeKey);
}

QString AppShortcut::appName() const
{
    if (type != 0)
        return {};
    const AppInfo* info = appInfoById(appId);
    return info ? info->name : QString();
}

void AppShortcut::onActivated()
{
    if (type == 0)
        startAppById(mainWindowWidget(), appId, LaunchFromHotkey, false);
}

bool typedIntoAtOnce(int appId)
{
    return appId == QuickSearchAppId || appId == ClipboardAppId;
}

AppShortcut* findAppShortcut(int appId)
{
    for (AppShortcut* shortcut : qAsConst(appShortcuts)) {
        if (shortcut->type == 0 && shortcut->appId == appId)
            return shortcut;
    }
    return nullptr;
}

void loadShortcuts()
{
    // Without a readable table the document has no root: no entries.
    readSettingsFile(shortcutConfig, shortcutConfigPath());

    QObject* parent = mainAppObject();
    const JSON entries = shortcutConfig.get("shortcuts");
    const int count = entries.isArray() ? entries.size() : 0;
    for (int i = 0; i < count; ++i) {
        const JSON entry = entries.at(i);
        const qint64 type = entry.getInt64("type", 0);
        const int appId = int(entry.getInt64("val", 0));
        if (type != 0 || findAppShortcut(appId))
            continue;
        AppShortcut* shortcut = AppShortcut::create(appId, parent, QString(), 0);
        shortcut->ext = int(entry.getInt64("ext", 0));
        shortcut->nativeKey = quint32(entry.getInt64("native", 0));
        const int code = entry.getInt("code", 0);
        const QString key = entry.getString(QStringLiteral("key"), QString());
        shortcut->setShortcut(
            code != 0 ? QKeySequence(code) : QKeySequence(key, QKeySequence::NativeText), true);
    }

    for (const DefaultShortcut& fallback : defaultShortcuts()) {
        if (!findAppShortcut(fallback.appId))
            AppShortcut::create(fallback.appId, parent, fallback.key, 0);
    }
}

void saveShortcuts()
{
    QMutexLocker locker(&shortcutConfig.mutex);
    QByteArray array = "[";
    for (const AppShortcut* shortcut : qAsConst(appShortcuts)) {
        if (array.size() > 1)
            array += ',';
        array += elementText(*shortcut);
    }
    array += ']';
    // Edited under the held lock: the unlocked form of put.
    shortcutConfig.put("shortcuts", JSON(array), false);
    const QString path = shortcutConfigPath();
    if (!writeSettingsFile(shortcutConfig.toString(), path))
        qWarning() << "shortcut table not saved:" << path;
}
