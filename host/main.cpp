#include "app/entry.h"
#include "app/open_with.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#ifdef _WIN32
#include "host/win32/host_entry.h"
#include "host/windows_view.h"
#else
#include <csignal>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>
#endif

namespace {

// For the start-up benchmark: one byte to the descriptor it names once the first frame is on
// screen, so that it times the start and not the exit after it.
void tellFirstFrame() {
#ifndef _WIN32
    bool named = false;
    const int fd = qEnvironmentVariableIntValue("ORVANE_FIRST_FRAME_FD", &named);
    if (named && fd > 2)
        (void)!::write(fd, "f", 1);
#endif
}

// Runs what the first frame does not need once it has been painted. The window icon is drawn
// from SVG by a plugin that loads Qt's SVG library, a few milliseconds the first frame need not
// wait for. For the start-up benchmark, it also quits there.
class AfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                if (qEnvironmentVariableIsSet("ORVANE_QUIT_AFTER_FIRST_FRAME")) {
                    tellFirstFrame();
                    QCoreApplication::quit();
                    return;
                }
                QApplication::setWindowIcon(QIcon(":/icons/orvane-plexa-media-editor.svg"));
            });
        }
        return false;
    }
};

void prepareApplication(QApplication& application, AfterFirstPaint& afterFirstPaint) {
    QApplication::setApplicationName("orvane-plexa-media-editor");
    QApplication::setOrganizationName("Orvane");
    // Ties the window to the installed desktop entry, so docks show its name and icon.
    QApplication::setDesktopFileName("orvane-plexa-media-editor");
    application.installEventFilter(&afterFirstPaint);
}

} // namespace

#ifdef _WIN32

// The Windows program: the Win32 window of host/win32 around the application's root widget.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Qt reads the real arguments from the wide command line itself; it only needs a name here.
    static char name[] = "orvane_plexa_media_editor";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    QApplication application(argc, argv);
    AfterFirstPaint afterFirstPaint;
    prepareApplication(application, afterFirstPaint);
    orvane::host::win32::HostStart start;
    start.title = L"Orvane Plexa Media Editor";
    start.origin = {10, 10};
    start.size = {1280, 720};
    start.makeView = [](int width, int height, const std::vector<std::string>& arguments) {
        return orvane::host::makeWindowsView(width, height, arguments);
    };
    // Qt's loop gets, translates and dispatches the same messages, and also serves Qt's own
    // timers and posted events; the quit message ends it.
    start.runLoop = [] { return QApplication::exec(); };
    return orvane::host::win32::runHost(start);
}

#else

namespace {

// fontconfig reads its configuration and font caches the first time it is used, about 10 ms
// here, which Qt does on the home screen's first text. Started on a thread of its own before the
// application is made, that work runs beside Qt's own start (the display connection, the
// platform plugin), and Qt finds fontconfig ready. fontconfig is already loaded with Qt's GUI
// library; where it is not, there is nothing to do.
class FontsStartedMeanwhile {
public:
    FontsStartedMeanwhile() {
        using Init = int (*)();
        if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
            m_thread = std::thread(init);
    }
    // Waits until fontconfig is ready, so that Qt does not start the same work a second time.
    void ready() {
        if (m_thread.joinable())
            m_thread.join();
    }
    ~FontsStartedMeanwhile() { ready(); }
    FontsStartedMeanwhile(const FontsStartedMeanwhile&) = delete;
    FontsStartedMeanwhile& operator=(const FontsStartedMeanwhile&) = delete;

private:
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv) {
    // Under a file size limit (ulimit -f) a write past it would end the program on the spot,
    // the user's unsaved work with it. Ignored, the write fails with "File too large" and the
    // editor says there is no room left on the disk, as for a full disk; FFmpeg, started from
    // here, inherits it.
    std::signal(SIGXFSZ, SIG_IGN);
    FontsStartedMeanwhile fonts;
    QApplication application(argc, argv);
    fonts.ready();
    AfterFirstPaint afterFirstPaint;
    prepareApplication(application, afterFirstPaint);
    std::unique_ptr<QWidget> window = orvane::app::entry();
    window->setGeometry(10, 10, 1280, 720);
    window->show();
    // A file handed over by a file manager's "Open with" opens in its editor.
    orvane::app::openFromCommandLine(window.get(), QApplication::arguments().mid(1));
    const int code = QApplication::exec();
    return code == 0 ? 0 : 1;
}

#endif
