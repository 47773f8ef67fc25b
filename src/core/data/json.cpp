#include "core/data/json.h"

#include <QMutexLocker>
#include <QtDebug>

#include <rapidjson/document.h>
#include <rapidjson/internal/dtoa.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using rapidjson::SizeType;

// Deeper documents are refused: copying and writing a document recurse once
// per level, and downloaded text must not be able to exhaust the stack.
constexpr int kMaxDepth = 512;
constexpr double kFloatMax = 3.4028234e38;
// Garbage a document's pool may hold beyond twice its live values.
constexpr size_t kCompactSlack = 64 * 1024;

// WORKAROUND: RapidJSON 1.1's internal stack adds an offset to its null
// pointer on its first push, which is undefined behaviour (clang's sanitizer
// stops there). The document, the reader's string copies, the writer and its
// string buffer each start with such a stack, and so does a deep copy of a
// value, so none of them is used: values are built on a stack of our own
// (also for copies), the text is parsed in place (the reader then copies
// nothing), and the text is written here.

// Builds values from a parser's or a value's events and counts the nesting.
class TreeBuilder
{
public:
    TreeBuilder(JSON::Document::AllocatorType& allocator, int maxDepth)
        : m_allocator(allocator), m_maxDepth(maxDepth)
    {}

    bool Null() { return push(JSON::Value()); }
    bool Bool(bool b) { return push(JSON::Value(b)); }
    bool Int(int i) { return push(JSON::Value(i)); }
    bool Uint(unsigned u) { return push(JSON::Value(u)); }
    bool Int64(int64_t i) { return push(JSON::Value(i)); }
    bool Uint64(uint64_t u) { return push(JSON::Value(u)); }
    bool Double(double d) { return push(JSON::Value(d)); }
    // Numbers arrive as text (the parser checked their form) and are read
    // here with correct rounding, so a double written back gives the same
    // text. One beyond the double range would be infinity, which no JSON text
    // can hold: it reads as null, so a reader takes its default for that one
    // value and every other value of the text stays.
    bool RawNumber(const char* s, SizeType length, bool)
    {
        const QByteArray text = QByteArray::fromRawData(s, int(length));
        bool ok = false;
        if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
            if (text.startsWith('-')) {
                const qint64 value = text.toLongLong(&ok);
                if (ok)
                    return Int64(value);
            } else {
                const quint64 value = text.toULongLong(&ok);
                if (ok)
                    return Uint64(value);
            }
        }
        const double value = text.toDouble(&ok);
        return std::isfinite(value) ? Double(value) : Null();
    }
    bool String(const char* s, SizeType length, bool)
    {
        return push(JSON::Value(s, length, m_allocator));
    }
    bool Key(const char* s, SizeType length, bool copy) { return String(s, length, copy); }
    bool StartObject() { return ++m_depth <= m_maxDepth; }
    bool EndObject(SizeType count)
    {
        --m_depth;
        JSON::Value object(rapidjson::kObjectType);
        const size_t first = m_values.size() - 2 * size_t(count);
        for (size_t i = first; i < m_values.size(); i += 2)
            object.AddMember(m_values[i], m_values[i + 1], m_allocator);
        m_values.erase(m_values.begin() + std::ptrdiff_t(first), m_values.end());
        return push(std::move(object));
    }
    bool StartArray() { return ++m_depth <= m_maxDepth; }
    bool EndArray(SizeType count)
    {
        --m_depth;
        JSON::Value array(rapidjson::kArrayType);
        array.Reserve(count, m_allocator);
        const size_t first = m_values.size() - size_t(count);
        for (size_t i = first; i < m_values.size(); ++i)
            array.PushBack(m_values[i], m_allocator);
        m_values.erase(m_values.begin() + std::ptrdiff_t(first), m_values.end());
        return push(std::move(array));
    }

    // The value a whole text leaves.
    JSON::Value& root() { return m_values.back(); }

private:
    bool push(JSON::Value&& value)
    {
        m_values.push_back(std::move(value));
        return true;
    }

    JSON::Document::AllocatorType& m_allocator;
    const int m_maxDepth;
    // Values whose object or array is not complete yet; an object's come as
    // name and value in turn.
    std::vector<JSON::Value> m_values;
    int m_depth = 0;
};

// Whether a number's text lies beyond the double range. Only a text with an
// exponent or of more than 308 digits can.
bool isBeyondDoubleRange(const QByteArray& number)
{
    if (number.size() <= 308 && !number.contains('e') && !number.contains('E'))
        return false;
    return std::isinf(number.toDouble());
}

// Writes "null" over every number of the text that lies beyond the double
// range, padded with blanks to its length. Strings are left alone.
void nullNumbersBeyondRange(QByteArray& text)
{
    const int size = text.size();
    char* bytes = text.data();
    bool inString = false;
    for (int i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // Outside strings only numbers hold digits.
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        int end = i + 1;
        while (end < size &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == '.' ||
                bytes[end] == 'e' || bytes[end] == 'E' || bytes[end] == '+' || bytes[end] == '-'))
            ++end;
        if (end - i >= 4 && isBeyondDoubleRange(QByteArray::fromRawData(bytes + i, end - i))) {
            std::memcpy(bytes + i, "null", 4);
            std::memset(bytes + i + 4, ' ', size_t(end - i - 4));
        }
        i = end - 1;
    }
}

// Parses UTF-8 text into the document's root; on any error the root stays.
void parseInto(JSON::Document& document, const QByteArray& text)
{
    const auto parse = [&document](QByteArray& buffer) {
        TreeBuilder builder(document.GetAllocator(), kMaxDepth);
        rapidjson::InsituStringStream stream(buffer.data());
        rapidjson::Reader reader;
        constexpr unsigned flags =
            rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
        const rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);
        if (!result.IsError())
            static_cast<JSON::Value&>(document) = builder.root();
        return result.Code();
    };
    // A copy the parser may overwrite; QByteArray ends it with a NUL.
    QByteArray buffer(text.constData(), text.size());
    if (parse(buffer) != rapidjson::kParseErrorNumberTooBig)
        return;
    // The reader refuses some numbers far beyond the double range itself;
    // as null, like the others, they cost no other value.
    buffer = QByteArray(text.constData(), text.size());
    nullNumbersBeyondRange(buffer);
    parse(buffer);
}

// A deep copy of `value` whose memory comes from `allocator`.
JSON::Value copyValue(const JSON::Value& value, JSON::Document::AllocatorType& allocator)
{
    TreeBuilder builder(allocator, std::numeric_limits<int>::max());
    value.Accept(builder);
    JSON::Value copy;
    copy = builder.root();
    return copy;
}

JSON::Document* newDocument()
{
    return new JSON::Document;
}

// A string value, escaped as JSON asks: quotes, backslashes and control
// characters; every other byte as it is.
void appendString(QByteArray& out, const char* s, SizeType length)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    out += '"';
    for (SizeType i = 0; i < length; ++i) {
        const auto c = uchar(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20) {
            out += char(c);
        } else if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
            out += '\\';
            out += "btn?fr"[c - '\b'];
        } else {
            out += "\\u00";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
        }
    }
    out += '"';
}

// Appends the compact text of `value`; false for a number that has no text.
bool appendText(QByteArray& out, const JSON::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        out += "null";
        return true;
    case rapidjson::kFalseType:
        out += "false";
        return true;
    case rapidjson::kTrueType:
        out += "true";
        return true;
    case rapidjson::kStringType:
        appendString(out, value.GetString(), value.GetStringLength());
        return true;
    case rapidjson::kNumberType:
        if (value.IsDouble()) {
            const double d = value.GetDouble();
            if (!std::isfinite(d))
                return false;
            // The shortest text that reads back as the same double.
            char digits[32];
            const char* end = rapidjson::internal::dtoa(d, digits);
            out.append(digits, int(end - digits));
        } else if (value.IsInt64()) {
            out += QByteArray::number(qint64(value.GetInt64()));
        } else {
            out += QByteArray::number(quint64(value.GetUint64()));
        }
        return true;
    case rapidjson::kObjectType: {
        out += '{';
        bool first = true;
        for (const auto& member : value.GetObject()) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, member.name.GetString(), member.name.GetStringLength());
            out += ':';
            if (!appendText(out, member.value))
                return false;
        }
        out += '}';
        return true;
    }
    case rapidjson::kArrayType: {
        out += '[';
        bool first = true;
        for (const JSON::Value& element : value.GetArray()) {
            if (!first)
                out += ',';
            first = false;
            if (!appendText(out, element))
                return false;
        }
        out += ']';
        return true;
    }
    }
    return false;
}

// Empty when a value has no text: cut-off text must never be saved.
QString compactText(const JSON::Value& value)
{
    QByteArray text;
    if (!appendText(text, value)) {
        qWarning("a JSON document holds a value that has no text");
        return QString();
    }
    return QString::fromUtf8(text);
}

const JSON::Value* findMember(const JSON::Value* object, const char* key, SizeType length)
{
    if (!object || !object->IsObject())
        return nullptr;
    const JSON::Value name(rapidjson::StringRef(key, length));
    const auto it = object->FindMember(name);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

const JSON::Value* findMember(const JSON::Value* object, const char* key)
{
    return key ? findMember(object, key, SizeType(qstrlen(key))) : nullptr;
}

// A 32-bit truncation that never converts an out-of-range value: those give
// the smallest 32-bit integer.
qint64 truncateToInt32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

} // namespace

JSON::JSON(bool createDocument)
{
    if (createDocument) {
        m_document = newDocument();
        m_value = m_document;
    }
}

JSON::JSON(const QByteArray& text) : m_document(newDocument()), m_value(m_document)
{
    parseInto(*m_document, text);
}

JSON::JSON(const JSON& other) : m_document(newDocument()), m_value(m_document)
{
    if (other.m_value)
        static_cast<Value&>(*m_document) = copyValue(*other.m_value, m_document->GetAllocator());
}

JSON::JSON(JSON&& other) noexcept
    : m_document(other.m_document), m_value(other.m_value), m_liveBytes(other.m_liveBytes)
{
    other.m_document = nullptr;
    other.m_value = nullptr;
}

JSON::JSON(Borrowed, const Value* value) : m_value(value) {}

JSON::~JSON()
{
    delete m_document;
}

void JSON::setText(const QString& text)
{
    if (!m_document) {
        m_document = newDocument();
        m_value = m_document;
    }
    parseInto(*m_document, text.toUtf8());
    compactIfWasteful();
}

void JSON::compactIfWasteful()
{
    // Replaced and removed values stay in the pool until the document goes:
    // a long-lived document that is written often is copied into a fresh
    // pool once the garbage outweighs what is live.
    if (m_document->GetAllocator().Size() <= 2 * m_liveBytes + kCompactSlack)
        return;
    auto* fresh = newDocument();
    static_cast<Value&>(*fresh) = copyValue(*m_document, fresh->GetAllocator());
    delete m_document;
    m_document = fresh;
    m_value = fresh;
    m_liveBytes = fresh->GetAllocator().Size();
}

JSON JSON::get(const char* key) const
{
    if (const Value* member = findMember(m_value, key))
        return JSON(Borrowed{}, member);
    return JSON(true);
}

JSON JSON::at(int index) const
{
    if (!m_value || !m_value->IsArray()) {
        qWarning("try to get index of !Array");
        return JSON(true);
    }
    if (index < 0 || SizeType(index) >= m_value->Size())
        return JSON(true);
    return JSON(Borrowed{}, &(*m_value)[SizeType(index)]);
}

bool JSON::getBool(const char* key, bool def) const
{
    const Value* member = findMember(m_value, key);
    return member ? toInt64(*member, def ? 1 : 0) == 1 : def;
}

int JSON::getInt(const char* key, int def) const
{
    const Value* member = findMember(m_value, key);
    return member ? int(quint32(quint64(toInt64(*member, def)))) : def;
}

qint64 JSON::getInt64(const char* key, qint64 def) const
{
    const Value* member = findMember(m_value, key);
    return member ? toInt64(*member, def) : def;
}

QString JSON::getString(const QString& key, const QString& def) const
{
    const QByteArray name = key.toUtf8();
    const Value* member = findMember(m_value, name.constData(), SizeType(name.size()));
    if (!member)
        return def;
    // def passes through valueToString only for the member types that give it.
    if (member->IsNull() || member->IsBool() || member->IsArray())
        return def;
    return valueToString(*member, "");
}

QStringList JSON::getStringList(const char* key) const
{
    QStringList list;
    const Value* member = findMember(m_value, key);
    if (!member || !member->IsArray())
        return list;
    list.reserve(int(member->Size()));
    for (const Value& element : member->GetArray())
        list.append(valueToString(element, ""));
    return list;
}

bool JSON::readString(QString& out, const char* key) const
{
    const Value* member = findMember(m_value, key);
    if (!member)
        return false;
    out = valueToString(*member, "");
    return true;
}

bool JSON::contains(const char* key) const
{
    return findMember(m_value, key) != nullptr;
}

const JSON::Value* JSON::member(const char* key, int length) const
{
    return key && length >= 0 ? findMember(m_value, key, SizeType(length)) : nullptr;
}

bool JSON::isObject() const
{
    return m_value && m_value->IsObject();
}

bool JSON::isArray() const
{
    return m_value && m_value->IsArray();
}

int JSON::size() const
{
    return isArray() ? int(m_value->Size()) : 0;
}

QString JSON::toString() const
{
    if (!m_document && !m_value)
        return QString();
    if (!m_value || m_value->IsNull())
        return QStringLiteral("{}");
    if (m_value->IsArray())
        return m_value->Empty() ? QStringLiteral("[]") : compactText(*m_value);
    if (!m_value->IsObject() || m_value->MemberCount() == 0)
        return QStringLiteral("{}");
    return compactText(*m_value);
}

qint64 JSON::toInt64(const Value& value, qint64 def)
{
    if (value.IsUint64())
        return qint32(quint32(value.GetUint64()));
    if (value.IsInt64())
        return qint32(quint32(quint64(value.GetInt64())));
    if (value.IsDouble()) {
        const double d = value.GetDouble();
        if (d >= -kFloatMax && d <= kFloatMax)
            return truncateToInt32(double(float(d)));
        return truncateToInt32(d);
    }
    if (value.IsString()) {
        bool ok = false;
        const qint64 n = valueToString(value, "").toLongLong(&ok, 10);
        return ok ? n : def;
    }
    return def;
}

QString JSON::valueToString(const Value& value, const char* def)
{
    if (value.IsString())
        return QString::fromUtf8(value.GetString());
    if (value.IsInt())
        return QString::number(value.GetInt());
    if (value.IsInt64())
        return QString::number(value.GetInt64());
    if (value.IsUint64())
        return QString::number(value.GetUint64());
    if (value.IsDouble()) {
        const double d = value.GetDouble();
        if (d >= -kFloatMax && d <= kFloatMax)
            return QString::number(double(float(d)), 'g', 6);
        return QString::number(d, 'g', 6);
    }
    if (value.IsObject())
        return compactText(value);
    return def ? QString::fromUtf8(def) : QString(QLatin1String(""));
}

JSON::Value& JSON::prepareMember(const char* key)
{
    // Replacing removes the old member first: the root's last member moves into
    // its place, so the member order changes (stored files rely on nothing else).
    Value& root = *m_document;
    if (root.IsObject()) {
        const auto it = root.FindMember(key);
        if (it != root.MemberEnd())
            root.RemoveMember(it);
    }
    return root;
}

JSON& JSON::putValue(const char* key, Value& value)
{
    Value& root = prepareMember(key);
    auto& allocator = m_document->GetAllocator();
    Value name(key, SizeType(qstrlen(key)), allocator);
    if (!root.IsObject())
        root.SetObject();
    root.AddMember(name, value, allocator);
    compactIfWasteful();
    return *this;
}

JSON& JSON::put(const char* key, const QString& value, bool skipEmpty)
{
    if ((skipEmpty && value.isEmpty()) || !m_document || !key)
        return *this;
    QMutexLocker locker(&mutex);
    const QByteArray utf8 = value.toUtf8();
    Value member(utf8.constData(), SizeType(utf8.size()), m_document->GetAllocator());
    return putValue(key, member);
}

JSON& JSON::put(const char* key, bool value)
{
    return put(key, qint64(value ? 1 : 0));
}

JSON& JSON::put(const char* key, qint64 value)
{
    if (!m_document || !key)
        return *this;
    QMutexLocker locker(&mutex);
    Value member(int64_t{value});
    return putValue(key, member);
}

JSON& JSON::put(const char* key, const JSON& other, bool lock)
{
    if (!m_document || !key || !other.m_document)
        return *this;
    QMutexLocker locker(lock ? &mutex : nullptr);
    // The copy is made before the root changes, so putting a document into
    // itself copies what it held.
    Value member = copyValue(*other.m_document, m_document->GetAllocator());
    return putValue(key, member);
}

JSON& JSON::put(const char* key, const QStringList& list)
{
    if (!m_document || !key)
        return *this;
    QMutexLocker locker(&mutex);
    auto& allocator = m_document->GetAllocator();
    Value member; // an empty list is stored as null
    if (!list.isEmpty()) {
        member.SetArray();
        member.Reserve(SizeType(list.size()), allocator);
        for (const QString& s : list) {
            const QByteArray utf8 = s.toUtf8();
            member.PushBack(Value(utf8.constData(), SizeType(utf8.size()), allocator), allocator);
        }
    }
    return putValue(key, member);
}

JSON& JSON::remove(const char* key)
{
    if (!m_document || !key)
        return *this;
    QMutexLocker locker(&mutex);
    prepareMember(key);
    return *this;
}
