#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A byte buffer for scripts: filled from text (as UTF-8) or a file, written
// to disk.
class DataArray final : public QObject
{
    Q_OBJECT

public:
    // Scripts copy a DataArray by passing it: the object is no value.
    Q_INVOKABLE explicit DataArray(DataArray* object);
    Q_INVOKABLE DataArray();
    ~DataArray() override;

public Q_SLOTS:
    // The whole file; false (bytes unchanged) when it is missing, no file,
    // unreadable or too big for one buffer.
    bool readFile(const QString& name);
    // Replaces the file through a temporary one, creating missing folders;
    // false (with a warning) when it cannot be written, and then an old file
    // stays as it was.
    bool save(const QString& path);
    int size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // 0 outside the bytes.
    char at(int i) const;
    int indexOf(char c, int from) const { return m_bytes.indexOf(c, from); }
    int indexOf(char c) const { return m_bytes.indexOf(c); }
    // `from` -1 searches from the end.
    int lastIndexOf(char c, int from) const { return m_bytes.lastIndexOf(c, from); }
    int lastIndexOf(char c) const { return m_bytes.lastIndexOf(c); }
    bool contains(char c) const { return m_bytes.contains(c); }
    QByteArray get() const { return m_bytes; }
    void append(const QString& text) { m_bytes.append(text.toUtf8()); }
    // An index outside 0..size() inserts nothing.
    void insert(int index, const QString& text);
    void setText(const QString& text) { m_bytes = text.toUtf8(); }
    void remove(int index, int len) { m_bytes.remove(index, len); }
    void remove(int index) { m_bytes.remove(index, 1); }
    void clear() { m_bytes.clear(); }

private:
    QByteArray m_bytes;
};
