/*
 * Wraps a native top-level window in a C++ object. `create` registers the shared class when
 * needed, scales the logical position and size by the monitor's DPI and passes the object's own
 * pointer along; WM_NCCREATE stores that pointer in the window, and `windowProcedure` uses it to
 * route later messages to the virtual `messageHandler`. Teardown can start from `destroy` or from
 * the system's WM_DESTROY, and both paths meet in `destroy`. A count of live objects decides when
 * the shared class is given up.
 */
#include "win32_window.h"

#include "resources/resource_ids.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <cmath>

namespace orvane::host::win32 {
namespace {

constexpr const wchar_t windowClassName[] = L"ORVANE_PLEXA_MEDIA_EDITOR_WINDOW";
constexpr const wchar_t personalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t lightThemeValue[] = L"AppsUseLightTheme";

// One class serves every window; it goes away with the last window object, so a program that
// makes windows again later registers it anew.
int liveWindows = 0;
bool classIsRegistered = false;

// Never null: `setWindowAttributeCall` turns null into the system's function, so callers need no
// check.
SetWindowAttribute setAttribute = &DwmSetWindowAttribute;

void unregisterWindowClass() {
    if (!classIsRegistered)
        return;
    // While a window of the class is still being torn down the call fails; the class then
    // stays registered and the next window reuses it.
    if (UnregisterClassW(windowClassName, GetModuleHandleW(nullptr)))
        classIsRegistered = false;
}

// Scales a logical length to physical pixels.
int scaled(int length, double scale) {
    // Rounds to the nearest pixel, halves away from zero: 5 at a scale of 1.5 is 7.5 and becomes
    // 8.
    return static_cast<int>(std::lround(length * scale));
}

// Windows 10 1607 and later scale the caption and menus of per-monitor windows on request;
// older systems lack the call, so it is looked up rather than linked.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (!user32)
        return;
    FARPROC proc = GetProcAddress(user32, "EnableNonClientDpiScaling");
    if (!proc)
        return;
    using Enable = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<Enable>(reinterpret_cast<void (*)()>(proc));
    enable(window);
}

} // namespace

void setWindowAttributeCall(SetWindowAttribute call) {
    setAttribute = call ? call : &DwmSetWindowAttribute;
}

// Tries the monitor's effective DPI, then the screen's, then the default of 96. The result is
// never 0, so callers can scale by it without a check.
unsigned monitorDpi(HMONITOR monitor) {
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) && dpiX)
        return dpiX;
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

Win32Window::Win32Window() {
    ++liveWindows;
}

Win32Window::~Win32Window() {
    // Lowered before `destroy`, which unregisters the class only when it finds the count at 0. By
    // now a derived part is gone, so the virtual calls made from `destroy` reach this class's own
    // versions.
    --liveWindows;
    destroy();
}

bool Win32Window::classRegistered() {
    return classIsRegistered;
}

bool Win32Window::create(const std::wstring& title, const Point& origin, const Size& size) {
    // A second call replaces the earlier window. The class stays registered meanwhile, because
    // this object itself keeps the count above 0.
    destroy();
    if (!classIsRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &Win32Window::windowProcedure;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.lpszClassName = windowClassName;
        if (!RegisterClassW(&windowClass))
            return false;
        classIsRegistered = true;
    }

    const POINT target{origin.x, origin.y};
    // The monitor is looked up with the unscaled origin, since the scale is not known before. At
    // 144 DPI it is 144 / 96 = 1.5, turning 1280 x 720 into 1920 x 1080.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = monitorDpi(monitor) / static_cast<double>(USER_DEFAULT_SCREEN_DPI);

    HWND window = CreateWindowW(windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                scaled(origin.x, scale), scaled(origin.y, scale),
                                scaled(size.width, scale), scaled(size.height, scale), nullptr,
                                nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    // `m_handle` was already set while CreateWindowW ran, by the WM_NCCREATE branch of
    // `windowProcedure`, so the theme and `onCreate` can use it.
    applyTitleBarTheme();
    return onCreate();
}

bool Win32Window::show() {
    if (!m_handle)
        return false;
    ShowWindow(m_handle, SW_SHOWNORMAL);
    return true;
}

void Win32Window::destroy() {
    // Can run several times for one window: here, and again when DestroyWindow below sends
    // WM_DESTROY. Overrides must therefore accept being called with nothing left to release.
    onDestroy();
    if (m_handle) {
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
    // For the last object this is reached twice: inside WM_DESTROY, where the window still exists
    // and unregistering fails, and again after DestroyWindow has returned, where it can succeed.
    if (liveWindows == 0)
        unregisterWindowClass();
}

void Win32Window::setChildContent(HWND content) {
    m_childContent = content;
    SetParent(content, m_handle);
    const RECT frame = clientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               TRUE);
    SetFocus(content);
}

RECT Win32Window::clientArea() const {
    RECT frame{};
    if (m_handle)
        GetClientRect(m_handle, &frame);
    return frame;
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        // Cleared first so that `destroy` does not call DestroyWindow on a window that is already
        // going away.
        m_handle = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // The suggested rectangle is the outer one for the new DPI. A changed size brings a
        // WM_SIZE, which in turn fits the child content.
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent) {
            const RECT frame = clientArea();
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left,
                       frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_childContent)
            SetFocus(m_childContent);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme();
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::onCreate() {
    return true;
}

void Win32Window::onDestroy() {}

Win32Window* Win32Window::fromHandle(HWND window) {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* that = static_cast<Win32Window*>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        enableNonClientDpiScaling(window);
        // Later messages sent during creation already find a valid handle. WM_NCCREATE itself
        // still goes on to DefWindowProcW, whose result lets the creation continue. Messages that
        // arrive before it find no object and get the default handling.
        that->m_handle = window;
    } else if (Win32Window* that = fromHandle(window)) {
        return that->messageHandler(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::applyTitleBarTheme() {
    DWORD light = 1;
    DWORD size = sizeof light;
    // Without a readable setting the system's own title bar stays.
    if (RegGetValueW(HKEY_CURRENT_USER, personalizeKey, lightThemeValue, RRF_RT_REG_DWORD, nullptr,
                     &light, &size) != ERROR_SUCCESS)
        return;
    // The setting says "light" while the attribute asks for "dark", so the value is inverted: 0
    // gives TRUE, anything else FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    setAttribute(m_handle, immersiveDarkModeAttribute, &dark, sizeof dark);
}

} // namespace orvane::host::win32
