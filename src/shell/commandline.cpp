#include "shell/commandline.h"

#include "core/data/codec.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/seams.h"

QString argValue(const QString& args, const QString& key)
{
    const int at = args.indexOf(key);
    if (at < 0)
        return {};
    int pos = at + key.size();
    if (!key.endsWith(QLatin1Char('=')))
        ++pos;
    QString value;
    bool quoted = false;
    for (; pos < args.size(); ++pos) {
        const QChar c = args.at(pos);
        if (c == QLatin1Char('"')) {
            if (quoted)
                break;
            quoted = true;
            continue;
        }
        if (c == QLatin1Char(' ') && !quoted)
            break;
        value += c;
    }
    return value;
}

bool handleCommandLine(quint32 instanceId, const QString& args)
{
    Q_UNUSED(instanceId)
    const QString appIdOption = QStringLiteral("--appid=");
    const QString encoded = args.contains(appIdOption) ? argValue(args, appIdOption) : QString();
    if (!encoded.isEmpty()) {
        bool isNumber = false;
        const int appId = decodeEdbString(encoded).toInt(&isNumber, 10);
        const AppInfo* info = isNumber ? appInfoById(appId) : nullptr;
        if (info) {
            startApp(mainWindowWidget(), info, LaunchFromCommandLine, false);
            return true;
        }
    }
    if (args.contains(QLatin1String("-secondary=1")))
        showWindow(mainWindowWidget(), true, true);
    return false;
}
