// The start-up baseline: the least a Qt Widgets program does before its window
// is mapped (the application object and one frameless window at 0, 0, shown),
// built with the same compiler and options as the clock and linked only to Qt
// Widgets. bench/startup.sh starts it beside the clock and xclock.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int side = argc > 1 ? QByteArray(argv[argc - 1]).toInt() : 0;
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(0, 0, side > 0 ? side : 256, side > 0 ? side : 256);
    window.show();
    return QApplication::exec();
}
