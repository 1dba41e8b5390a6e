// Windows only: joins the Qt application to the Win32 host window.
#include "host/windows_view.h"

#include "app/entry.h"
#include "app/open_with.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace orvane::host {
namespace {

// Calls a callback once, after the widget's next paint has been handed to the screen.
class NextPaint : public QObject {
public:
    explicit NextPaint(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    void set(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_callback)
            QTimer::singleShot(0, this, [this] {
                if (auto callback = std::exchange(m_callback, nullptr))
                    callback();
            });
        return false;
    }

private:
    std::function<void()> m_callback;
};

class WindowsView : public win32::HostedView {
public:
    explicit WindowsView(std::unique_ptr<QWidget> root) : m_root(std::move(root)) {
        m_nextPaint = new NextPaint(m_root.get());
        m_root->setWindowFlag(Qt::FramelessWindowHint);
        m_window = reinterpret_cast<HWND>(m_root->winId());
        // A child of the host window, as the host expects its view to be.
        SetWindowLongPtrW(m_window, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        m_root->show();
    }
    HWND window() const override { return m_window; }
    std::optional<LRESULT> handleTopLevelMessage(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) override {
        // Native event filters the application installed see the host's messages first.
        MSG msg{window, message, wparam, lparam, 0, {}};
        qintptr result = 0;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher &&
            dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result))
            return static_cast<LRESULT>(result);
        return std::nullopt;
    }
    // The system tells top-level windows only; Qt's window for the root is a child now, so the
    // news is passed on to it and Qt refreshes its font list there.
    void reloadSystemFonts() override { SendMessageW(m_window, WM_FONTCHANGE, 0, 0); }
    void setNextFrameCallback(std::function<void()> callback) override {
        m_nextPaint->set(std::move(callback));
    }
    void forceRedraw() override { m_root->update(); }
    QWidget* root() const { return m_root.get(); }

private:
    std::unique_ptr<QWidget> m_root;
    NextPaint* m_nextPaint;
    HWND m_window = nullptr;
};

} // namespace

std::unique_ptr<win32::HostedView> makeWindowsView(int width, int height,
                                                   const std::vector<std::string>& arguments) {
    std::unique_ptr<QWidget> root = app::entry();
    if (!root)
        return nullptr;
    root->resize(width, height);
    auto view = std::make_unique<WindowsView>(std::move(root));
    QStringList utf8Arguments;
    for (const std::string& argument : arguments)
        utf8Arguments << QString::fromStdString(argument);
    app::openFromCommandLine(view->root(), utf8Arguments);
    return view;
}

} // namespace orvane::host
