#include "host_window.h"

#include <cstdio>

namespace orvane::host::win32 {

HostWindow::HostWindow(ViewMaker makeView) : m_makeView(std::move(makeView)) {}

HostWindow::~HostWindow() {
    // The view is a child of this window: it goes first, while the window still exists.
    m_view.reset();
}

bool HostWindow::onCreate() {
    if (!Win32Window::onCreate())
        return false;
    const RECT frame = clientArea();
    if (m_makeView)
        m_view = m_makeView(frame.right - frame.left, frame.bottom - frame.top);
    if (!m_view || !m_view->window()) {
        std::fputs("Failed to create view controller.\n", stderr);
        m_view.reset();
        return false;
    }
    setChildContent(m_view->window());
    m_view->setNextFrameCallback([this] { show(); });
    // The first frame may have been drawn before the callback was set; ask for another so that
    // the window is shown in any case.
    m_view->forceRedraw();
    return true;
}

void HostWindow::onDestroy() {
    m_view.reset();
    Win32Window::onDestroy();
}

LRESULT HostWindow::messageHandler(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
    if (m_view) {
        if (std::optional<LRESULT> result =
                m_view->handleTopLevelMessage(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && m_view)
        m_view->reloadSystemFonts();
    return Win32Window::messageHandler(window, message, wparam, lparam);
}

} // namespace orvane::host::win32
