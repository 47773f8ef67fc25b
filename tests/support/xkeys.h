#pragma once

#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace testsupport {

// Presses keys through the X server as a user would ("ctrl+space", "F1"),
// one xdotool key argument each, in order. Fails the calling test when
// xdotool cannot do it.
inline void pressKeys(const QStringList& keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    QVERIFY2(xdotool.waitForFinished(10000), "xdotool did not finish");
    QCOMPARE(xdotool.exitCode(), 0);
}

} // namespace testsupport
