#pragma once
#include <windows.h>

#include <string>

namespace orvane::host::win32 {

// The window manager's "set window attribute" call. Tests swap it to see which title bar was
// asked for; nullptr puts the real one back.
using SetWindowAttribute = HRESULT(WINAPI*)(HWND window, DWORD attribute, LPCVOID value,
                                            DWORD size);
void setWindowAttributeCall(SetWindowAttribute call);

// The window attribute that asks for the immersive dark title bar.
inline constexpr DWORD immersiveDarkModeAttribute = 20;

// Dots per inch of a monitor (96 = 100 %).
unsigned monitorDpi(HMONITOR monitor);

// A DPI-aware top-level window that hosts one child window filling its client area and follows
// the system's light or dark title bar. Subclasses add behaviour through the virtuals.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Makes the window, hidden, at `origin` and `size` in logical pixels scaled for the monitor
    // nearest to `origin`. Any window this object had before is destroyed first.
    bool create(const std::wstring& title, const Point& origin, const Size& size);
    bool show();
    void destroy();

    // Makes `content` a child of this window, filling its client area, with the focus.
    void setChildContent(HWND content);
    HWND handle() const { return m_handle; }
    HWND childContent() const { return m_childContent; }
    RECT clientArea() const;
    // Closing the window then ends the thread's message loop.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    // Whether the window class is registered now (it lives while any window object does).
    static bool classRegistered();

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept;
    // Runs once the window exists; false ends creation.
    virtual bool onCreate();
    // Runs as the window goes away.
    virtual void onDestroy();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept;
    static Win32Window* fromHandle(HWND window);
    void applyTitleBarTheme();

    HWND m_handle = nullptr;
    HWND m_childContent = nullptr;
    bool m_quitOnClose = false;
};

} // namespace orvane::host::win32
