#pragma once
#include "win32_window.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvane::host::win32 {

// The application's view as the host window sees it: the child window that shows the
// application, and what runs it. Destroying it ends both.
class HostedView {
public:
    virtual ~HostedView() = default;
    virtual HWND window() const = 0;
    // Every top-level message is offered here first; a value means the view consumed it and is
    // the result to return.
    virtual std::optional<LRESULT> handleTopLevelMessage(HWND window, UINT message, WPARAM wparam,
                                                         LPARAM lparam) = 0;
    // Fonts were added to or removed from the system.
    virtual void reloadSystemFonts() = 0;
    // Runs `callback` once, after the next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // Schedules a frame.
    virtual void forceRedraw() = 0;
};

// Makes the view at a size in physical pixels; nullptr when it cannot be made.
using ViewMaker = std::function<std::unique_ptr<HostedView>(int width, int height)>;

// The program's main window: it hosts the application's view and shows itself only once the
// application has drawn its first frame, so the user never sees an empty window.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(ViewMaker makeView);
    ~HostWindow() override;

    HostedView* view() const { return m_view.get(); }

protected:
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) noexcept override;
    bool onCreate() override;
    void onDestroy() override;

private:
    ViewMaker m_makeView;
    std::unique_ptr<HostedView> m_view;
};

} // namespace orvane::host::win32
