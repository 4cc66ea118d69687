// The floor for the start-up benchmark: the ordinary Qt Widgets hello-world, one label
// with its text, shown at the main window's size. The text matters: any window that
// shows text loads the font database, and the floor should pay for that too.

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello, world!"));
    window.setWindowTitle(QStringLiteral("Hello"));
    window.resize(748, 349);
    window.show();
    return app.exec();
}
