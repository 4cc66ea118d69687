// The floor for the start-up benchmark: the smallest Qt Widgets program that shows a window
// of the main window's size.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Hello"));
    window.resize(748, 349);
    window.show();
    return app.exec();
}
