#include "support/testenvironment.h"

#include <QLabel>
#include <QTimer>

#include <cstring>

namespace {

// Our own heap block, of a size that names it in the report.
struct Planted
{
    char bytes[400];
};

bool planted = false;

// Leaks one block. The empty asm hands the pointer to code the compiler cannot
// see, so the allocation is neither removed nor kept reachable.
Q_NEVER_INLINE void plantLeak()
{
    auto* block = new Planted;
    std::memset(block->bytes, 0x5a, sizeof block->bytes);
    asm volatile("" : : "g"(block) : "memory");
    planted = true;
}

} // namespace

// Leaks from the event loop, run from a test slot: the stack holds QtCore,
// QtWidgets, QtTest and the event dispatcher's frames, which a suppression by
// library would match. Also leaks a shown window, which LeakSanitizer cannot
// see and the test main reports. The test passes only when both are reported.
class TestPlantedLeak : public QObject
{
    Q_OBJECT
private slots:
    void leakIsReported()
    {
        QTimer::singleShot(0, this, [] { plantLeak(); });
        QTRY_VERIFY(planted);
    }
    void leakedWindowIsReported()
    {
        auto* window = new QLabel(QStringLiteral("planted"));
        window->setObjectName(QStringLiteral("plantedWindow"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
};

BRIMLET_TEST_MAIN(TestPlantedLeak)
#include "tst_plantedleak.moc"
