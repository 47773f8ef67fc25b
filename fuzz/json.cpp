// JSON documents: settings, catalogue pages, package headers and layouts all
// arrive as JSON text.

#include "fuzzsupport.h"

#include "core/data/json.h"

#include <rapidjson/document.h>

#include <QSet>

namespace {

// Reads every member and element the way callers do, down to `depth` levels.
void walk(const JSON& value, int depth)
{
    if (depth == 0)
        return;
    if (const JSON::Value* v = value.value()) {
        JSON::valueToString(*v, "");
        JSON::toInt64(*v, 0);
        if (v->IsObject()) {
            for (const auto& member : v->GetObject()) {
                const char* key = member.name.GetString();
                const int length = int(member.name.GetStringLength());
                FUZZ_CHECK(value.member(key, length) != nullptr, QString::fromUtf8(key, length));
                value.getInt(key);
                value.getString(QString::fromUtf8(key, length));
                value.getStringList(key);
                walk(value.get(key), depth - 1);
            }
        }
    }
    for (int i = 0; i < value.size(); ++i)
        walk(value.at(i), depth - 1);
}

// Whether an object holds a name twice. The writers replace or remove the
// first member of a name only, so a later one of the same name stays and a
// reader still finds it: documents from outside may hold such names.
bool repeatsAName(const JSON& value)
{
    if (!value.isObject())
        return false;
    QSet<QByteArray> names;
    for (const auto& member : value.value()->GetObject()) {
        const QByteArray name(member.name.GetString(), int(member.name.GetStringLength()));
        if (names.contains(name))
            return true;
        names.insert(name);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const JSON document(text);
    walk(document, 8);

    // What the program writes back always parses to itself.
    const QString written = document.toString();
    const JSON reread(written.toUtf8());
    FUZZ_CHECK(reread.toString() == written, written);
    const JSON copy(document);
    FUZZ_CHECK(copy.toString() == written, written);

    // Writers on a parsed document, then the text parsed into it again.
    JSON edited(text);
    edited.put("fuzz", QStringLiteral("value")).put("n", 7).remove("id");
    if (!repeatsAName(document))
        FUZZ_CHECK(edited.getInt("n") == 7 && edited.getString(QStringLiteral("fuzz")) == "value" &&
                       !edited.contains("id"),
                   edited.toString());
    // The same text as a QString: the same document, when the bytes are
    // UTF-8 through and through (a NUL ends the text there).
    const QString utf16 = QString::fromUtf8(text);
    edited.setText(utf16);
    if ((document.isObject() || document.isArray()) && utf16.toUtf8() == text)
        FUZZ_CHECK(edited.toString() == written, edited.toString());
    return 0;
}
