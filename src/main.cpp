#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vardelos"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vardelos"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
