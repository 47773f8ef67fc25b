#pragma once

// What every fuzz target shares: the input as Qt types, a quiet log and a
// check that aborts (libFuzzer then keeps the input) when a property of the
// code breaks. Qt Core only; fuzzgui.h adds the application of the targets
// that need Qt Gui.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Warnings about bad input are the normal case here; printing each one would
// cost more than the parse. Fatal messages still end the run.
inline void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

inline void quietLog()
{
    qInstallMessageHandler(quietMessages);
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// Takes the input apart: a leading byte for a choice, texts split at a
// separator byte.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(bytes(data, size)) {}

    bool atEnd() const { return m_at >= m_data.size(); }
    // The next byte; 0 at the end.
    quint8 byte() { return atEnd() ? 0 : quint8(m_data.at(m_at++)); }
    // The bytes up to the next `separator` (dropped) or the end.
    QByteArray part(char separator = '\n')
    {
        int end = m_data.indexOf(separator, m_at);
        if (end < 0)
            end = m_data.size();
        const QByteArray out = m_data.mid(m_at, end - m_at);
        m_at = end + 1;
        return out;
    }
    QString text(char separator = '\n') { return QString::fromUtf8(part(separator)); }
    QByteArray rest()
    {
        const QByteArray out = m_data.mid(m_at);
        m_at = m_data.size();
        return out;
    }

private:
    QByteArray m_data;
    int m_at = 0;
};

[[noreturn]] inline void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace fuzz

// A property that holds for every input; on failure the input is kept.
#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzz::fail(#condition, (detail));                                                      \
    } while (false)
