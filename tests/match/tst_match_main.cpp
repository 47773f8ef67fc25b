#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* createPinyinTest();
QObject* createMatchersTest();

// Pinyin keys and the matchers need no widgets: one guiless executable.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const auto make : {createPinyinTest, createMatchersTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
