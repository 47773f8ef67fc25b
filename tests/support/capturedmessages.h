#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects the messages logged while it lives, each as "<level letter>: text"
// (D, I, W, C, F), instead of printing them. One at a time.
class CapturedMessages final
{
public:
    CapturedMessages()
    {
        clear();
        m_previous = qInstallMessageHandler(&CapturedMessages::handle);
    }
    ~CapturedMessages() { qInstallMessageHandler(m_previous); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        store().clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        static const char letters[] = {'D', 'W', 'C', 'F', 'I'};
        QMutexLocker lock(&mutex());
        store() << QString(QLatin1Char(letters[int(type) % 5])) + QStringLiteral(": ") + text;
    }
    static QStringList& store()
    {
        static QStringList lines;
        return lines;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
