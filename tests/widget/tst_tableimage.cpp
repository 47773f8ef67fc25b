#include "support/testclasses.h"

// The table, picture and hotkey-editor tests share one executable and one
// application object; each class runs in turn.
QObject* createTableViewTest();
QObject* createImageViewTest();
QObject* createShortcutViewTest();

int main(int argc, char* argv[])
{
    // Qt's own file dialog, which the tests can answer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    return testsupport::execTestClasses(
        argc, argv, {createTableViewTest, createImageViewTest, createShortcutViewTest});
}
