#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstddef>

#include <rapidjson/fwd.h>

#include <type_traits>

// The program's JSON document: a RapidJSON document (or a value inside another
// wrapper's document) with getters that never fail and writers that always
// write into the root under the wrapper's mutex.
//
// Three kinds exist: owning (holds a document; the value is its root),
// borrowed (made by get() and at(); points into another wrapper's document,
// owns nothing and must not outlive it, nor a write to it: a write may move
// the document to a fresh memory pool) and empty (JSON(false)).
// Booleans are stored as the integers 0 and 1.
class JSON final
{
public:
    using Value = rapidjson::Value;
    using Document = rapidjson::Document;

    explicit JSON(bool createDocument = true);
    explicit JSON(const QByteArray& text);
    // A deep copy: always an owning wrapper. The other's mutex is not taken.
    JSON(const JSON& other);
    JSON(JSON&& other) noexcept;
    JSON& operator=(const JSON&) = delete;
    JSON& operator=(JSON&&) = delete;
    ~JSON();

    // Parses the text into the document, creating one first when there is none
    // (a borrowed wrapper becomes owning). A parse error keeps the previous root.
    // Does not lock.
    void setText(const QString& text);

    // Readers: none of them locks.
    JSON get(const char* key) const;
    JSON at(int index) const;
    bool getBool(const char* key, bool def = false) const;
    int getInt(const char* key, int def = 0) const;
    qint64 getInt64(const char* key, qint64 def = 0) const;
    QString getString(const QString& key, const QString& def = QString()) const;
    QStringList getStringList(const char* key) const;
    bool readString(QString& out, const char* key) const;
    // Whether the value is an object holding `key`.
    bool contains(const char* key) const;
    // The member `key` (UTF-8, `length` bytes) of an object value, else null;
    // for lookups that read the raw value. Valid while the document lives.
    const Value* member(const char* key, int length) const;
    // The compact text; always text that parses back ("" when a value has no
    // text, which parsing never lets in).
    QString toString() const;

    // Writers: each locks the mutex for one replace-or-add step in the root.
    JSON& put(const char* key, const QString& value, bool skipEmpty = false);
    JSON& put(const char* key, const char* value, bool skipEmpty = false)
    {
        return put(key, QString::fromUtf8(value), skipEmpty);
    }
    JSON& put(const char* key, bool value);
    JSON& put(const char* key, qint64 value);
    // Every other integer type goes through the 64-bit form (without this an
    // int literal would be ambiguous between bool and qint64).
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                               !std::is_same_v<T, qint64>,
                                           int> = 0>
    JSON& put(const char* key, T value)
    {
        return put(key, static_cast<qint64>(value));
    }
    JSON& put(const char* key, const JSON& other, bool lock = true);
    JSON& put(const char* key, const QStringList& list);
    // Removes the member `key` of the root, when the root is an object holding it.
    JSON& remove(const char* key);

    // Conversions of one RapidJSON value, shared with code that walks documents.
    static qint64 toInt64(const Value& value, qint64 def);
    static QString valueToString(const Value& value, const char* def);

    // What the getters read (null for an empty wrapper); for code that walks
    // members or elements itself. Valid while the wrapper's document lives.
    const Value* value() const { return m_value; }
    bool isObject() const;
    bool isArray() const;
    // The number of elements of an array value, else 0.
    int size() const;

    // Guards the writers of this wrapper. Code that reads or serialises a
    // document other threads write holds it around the read.
    mutable QMutex mutex;

private:
    struct Borrowed
    {};
    JSON(Borrowed, const Value* value);
    Value& prepareMember(const char* key);
    JSON& putValue(const char* key, Value& value);
    void compactIfWasteful();

    Document* m_document = nullptr;
    const Value* m_value = nullptr;
    // The pool's size when the document was last compacted.
    size_t m_liveBytes = 0;
};
