#include <QApplication>

void ensureResourcesRegistered();

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ensureResourcesRegistered();
    return 0;
}
