#include "support/testenvironment.h"

// The table, picture and hotkey-editor tests share one executable and one
// application object; each class runs in turn.
int runTableViewTests(int argc, char** argv);
int runImageViewTests(int argc, char** argv);
int runShortcutViewTests(int argc, char** argv);

int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // Qt's own file dialog, which the tests can answer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QApplication app(argc, argv);
    setAppIdentity();
    int failed = 0;
    failed += runTableViewTests(argc, argv);
    failed += runImageViewTests(argc, argv);
    failed += runShortcutViewTests(argc, argv);
    return failed;
}
