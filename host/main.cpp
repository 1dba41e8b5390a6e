#include "app/entry.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// For the start-up benchmark: quit as soon as the first frame has been painted.
class QuitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("orvane-plexa-media-editor");
    QApplication::setOrganizationName("Orvane");
    QuitAfterFirstPaint probe;
    if (qEnvironmentVariableIsSet("ORVANE_QUIT_AFTER_FIRST_FRAME"))
        application.installEventFilter(&probe);
    std::unique_ptr<QWidget> window = orvane::app::entry();
    window->setGeometry(10, 10, 1280, 720);
    window->show();
    const int code = QApplication::exec();
    return code == 0 ? 0 : 1;
}
