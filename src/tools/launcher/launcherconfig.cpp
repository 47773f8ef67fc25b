#include "tools/launcher/launcherconfig.h"

#include "core/data/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <rapidjson/document.h>

namespace {

struct SizeRow
{
    int iconPx;
    int fontPx;
};
constexpr SizeRow sizeRows[] = {{72, 11}, {64, 10}, {56, 9}, {48, 8}};

// A stored int inside [low, high], else `def`.
int intInRange(const JSON& config, const char* key, int low, int high, int def)
{
    const int value = config.getInt(key, def);
    return value < low || value > high ? def : value;
}

// A JSON string literal for `text`, escaped as the JSON writer does.
QByteArray jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

LauncherSettings readLauncherSettings(const JSON& config)
{
    LauncherSettings s;
    s.fileName = config.getInt("file_name", 0) == 1;
    s.showFloat = config.getInt("show_float", 1) == 1;
    s.dragAction = intInRange(config, "drag_action", DragNothing, DragFloat, DragFloat);
    s.mouseAction = intInRange(config, "mouse_action", 0, 1, 0);
    s.fixed = config.getInt("fixed", 0) == 1;
    s.opacity = qBound(launcherMinOpacity, config.getInt("opacity", 95), 100);
    s.dark = config.getInt("dark", 0) == 1;
    s.size = qBound(0, config.getInt("size", 1), 3);
    return s;
}

QStringList readLauncherFileList(const JSON& config)
{
    const JSON list = config.get("fileList");
    QStringList paths;
    QSet<QString> seen;
    const rapidjson::Value* array = list.value();
    if (!array || !array->IsArray())
        return paths;
    for (const auto& element : array->GetArray()) {
        if (!element.IsString())
            continue;
        const QString path = QString::fromUtf8(element.GetString(), element.GetStringLength());
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        paths.append(path);
    }
    return paths;
}

QVector<FloatRecord> readLauncherFloatList(const JSON& config)
{
    const JSON list = config.get("floatList");
    QVector<FloatRecord> records;
    QSet<QString> seen;
    for (int i = 0; i < list.size(); ++i) {
        const JSON entry = list.at(i);
        if (!entry.isObject())
            continue;
        FloatRecord record;
        record.path = entry.getString(QStringLiteral("path"));
        if (record.path.isEmpty() || seen.contains(record.path))
            continue;
        seen.insert(record.path);
        record.x = entry.getInt("x", 0);
        record.y = entry.getInt("y", 0);
        record.fixed = entry.getInt("fixed", 0) == 1;
        records.append(record);
    }
    return records;
}

QByteArray floatListJson(const QVector<FloatRecord>& records)
{
    QByteArray out("[");
    for (const FloatRecord& r : records) {
        if (out.size() > 1)
            out += ',';
        out += "{\"path\":" + jsonString(r.path) + ",\"x\":" + QByteArray::number(r.x) +
               ",\"y\":" + QByteArray::number(r.y) + ",\"fixed\":" + (r.fixed ? "1" : "0") + '}';
    }
    return out + ']';
}

LauncherItemSize launcherItemSize(int index, double factor, bool showNames)
{
    LauncherItemSize size;
    if (index < 0 || index > 3)
        return size;
    size.width = static_cast<int>(sizeRows[index].iconPx * factor);
    size.fontPx = sizeRows[index].fontPx * factor;
    size.height = showNames ? static_cast<int>(size.width + size.fontPx * 1.75) : size.width;
    return size;
}

DragOutKind dragOutKind(int dragAction, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return DragOutKind::Float;
    const bool other = modifiers & (Qt::ShiftModifier | Qt::AltModifier);
    switch (dragAction) {
    case DragFloat:
        return other ? DragOutKind::File : DragOutKind::Float;
    case DragCopy:
    case DragMove:
        return DragOutKind::File;
    default:
        return other ? DragOutKind::File : DragOutKind::Nothing;
    }
}
