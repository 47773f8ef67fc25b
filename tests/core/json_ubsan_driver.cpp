// Parses, edits and writes documents of every kind of value, for a build
// under clang's UBSan (json_clang_ubsan.sh): any undefined behaviour stops
// it. Exits with 1 when a document does not come back as expected.
#include "core/data/json.h"

#include <cstdio>

namespace {

int failures = 0;

void expect(const QString& got, const char* wanted)
{
    if (got != QString::fromUtf8(wanted)) {
        std::fprintf(stderr, "got %s, wanted %s\n", got.toUtf8().constData(), wanted);
        ++failures;
    }
}

} // namespace

int main()
{
    const char* const texts[] = {
        "{\"a\":1,\"b\":[1,-2,2.5,\"x\\n\\u0001\\\"\",{\"c\":null,\"d\":[]}],\"e\":true}",
        "[\"s\",false,[[[]]],{}]",
        "{}",
        "[]",
        "{\"n\":-0.0,\"big\":18446744073709551615,\"small\":-9223372036854775808}",
        "{\"f\":1.7976931348623157e308,\"g\":5e-324,\"h\":123456789012345678901234567}",
        "{\"u\":\"\\ud83d\\ude00 \\u00e9\"}",
    };
    for (const char* text : texts) {
        JSON json{QByteArray(text)};
        const QString written = json.toString();
        // What was written parses back to the same text.
        expect(JSON(written.toUtf8()).toString(), written.toUtf8().constData());
        json.put("k", QStringLiteral("v"));
        json.put("list", QStringList{QStringLiteral("a"), QStringLiteral("b")});
        JSON copy(json);
        copy.put("self", json);
        JSON(copy.toString().toUtf8()).getString(QStringLiteral("self"));
    }
    expect(JSON(QByteArray("{\"a\":[1,{\"b\":\"\\t\"}]}")).toString(),
           "{\"a\":[1,{\"b\":\"\\t\"}]}");
    // Damaged text leaves the document as it was.
    JSON kept(QByteArray("{\"keep\":1}"));
    kept.setText(QStringLiteral("{\"a\":[1,"));
    expect(kept.toString(), "{\"keep\":1}");
    return failures == 0 ? 0 : 1;
}
