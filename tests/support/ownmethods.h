#pragma once

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

// Tables of cases carry the meta-object under test.
Q_DECLARE_METATYPE(const QMetaObject*)

// What scripts see of a class is its own meta-object interface, in order;
// these list it so that a test can compare it with the expected one.
namespace testsupport {

// A class's own methods as "access kind result signature", in meta-object
// order, e.g. "public slot int prompt(QStringList,int)".
inline QStringList ownMethods(const QMetaObject& meta)
{
    static const char* const access[] = {"private", "protected", "public"};
    static const char* const kind[] = {"method", "signal", "slot", "constructor"};
    QStringList out;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QLatin1String(access[m.access()]), QLatin1String(kind[m.methodType()]),
                        QLatin1String(m.typeName()), QLatin1String(m.methodSignature()));
    }
    return out;
}

// The signatures of a class's own methods of one kind, in meta-object order.
inline QStringList ownSignatures(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList out;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() == type)
            out << QString::fromLatin1(m.methodSignature());
    }
    return out;
}

// The invokable constructors' signatures, in order.
inline QStringList constructors(const QMetaObject& meta)
{
    QStringList out;
    for (int i = 0; i < meta.constructorCount(); ++i)
        out << QString::fromLatin1(meta.constructor(i).methodSignature());
    return out;
}

} // namespace testsupport
