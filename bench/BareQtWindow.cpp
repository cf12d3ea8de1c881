// Baseline: a bare Qt window of the configurator's size with one label. It pays what any Qt
// application with text pays (platform plugin, fonts), and nothing of Vardel's own.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    const QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(216, 424);
    const QLabel label("Basic Settings:", &window);
    window.show();
    return QApplication::exec();
}
