// The floor for start-up: a Qt Widgets program that opens one 1280 x 720 window and quits
// after its first paint.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                // The same signal the program gives the benchmark at its first frame.
                bool named = false;
                const int fd = qEnvironmentVariableIntValue("ORVANE_FIRST_FRAME_FD", &named);
                if (named && fd > 2)
                    (void)!::write(fd, "f", 1);
                QCoreApplication::quit();
            });
        }
    }

private:
    bool m_painted = false;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.setGeometry(10, 10, 1280, 720);
    w.show();
    return QApplication::exec();
}
