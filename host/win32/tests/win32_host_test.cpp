// The Windows host layer against the real Win32 API (run under Wine on Linux). Cases that need
// a fresh process (DPI is read once per process, exit codes, the real command line) run this
// program again as a child with "--child <mode>".
#include "host/win32/host_entry.h"
#include "host/win32/resources/resource_ids.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace orvane::host::win32;

namespace {

// ---- a small harness: every check that fails is printed; a test passes when none failed ----

int failedChecks = 0;

// A failure is counted and the test goes on, so one run shows each broken expectation. `main`
// compares `failedChecks` before and after a test to choose PASS or FAIL.
void check(bool ok, const std::string& what) {
    if (ok)
        return;
    ++failedChecks;
    std::printf("    failed: %s\n", what.c_str());
}

template <typename T> std::string text(const T& value) {
    return std::to_string(value);
}

// Two lowercase digits per byte, high half first: the bytes c3 a9 become "c3a9". Reading them as
// unsigned char keeps both indexes within 0 to 15; a negative char would index outside `digits`.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::wstring ownPath() {
    wchar_t path[MAX_PATH];
    // The returned length leaves out the terminator, so the string is built from exactly that many
    // characters; on failure it is 0 and the path comes back empty.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

// ---- registry values that the tests set and put back ----

class RegistryDword {
public:
    // Reads the present value before a test can change it. Only the pointers of `key` and `name`
    // are kept, so both texts must outlive this object; the callers pass literals and constants.
    RegistryDword(const wchar_t* key, const wchar_t* name) : m_key(key), m_name(name) {
        DWORD size = sizeof m_original;
        m_hadValue = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr,
                                  &m_original, &size) == ERROR_SUCCESS;
    }
    // A value that did not exist is deleted again rather than written as 0, because a missing
    // value and 0 mean different things to the code that reads the theme.
    ~RegistryDword() {
        if (m_hadValue)
            set(m_original);
        else
            remove();
    }
    void set(DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, m_key, m_name, REG_DWORD, &value, sizeof value);
    }
    void remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key, m_name); }

private:
    const wchar_t* m_key;
    const wchar_t* m_name;
    DWORD m_original = 0;
    bool m_hadValue = false;
};

constexpr const wchar_t personalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// ---- a view made of a plain child window, standing in for the application ----

constexpr UINT consumedMessage = WM_APP + 1;
// Differs from the 0 that DefWindowProcW gives for an application message, so receiving 42 proves
// that the view's own result was handed back.
constexpr LRESULT consumedResult = 42;

// Frames come from a timer or from a test calling `drawFrame` itself. The native window carries a
// pointer to this object as a property, which is how the timer's static callback finds its way
// back.
class TestView : public HostedView {
public:
    TestView(int width, int height, bool* destroyed = nullptr)
        : m_width(width), m_height(height), m_destroyed(destroyed) {
        // Made as a popup because there is no parent yet, and Windows refuses to create a WS_CHILD
        // window without one. The style is switched to child afterwards, and `setChildContent`
        // later attaches it to the host window.
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        // The application's view is a child window, as an embedded engine's view is.
        SetWindowLongPtrW(m_window, GWL_STYLE, WS_CHILD | WS_VISIBLE);
        // Must be set before the first `forceRedraw`, since `frameDrawn` draws nothing when the
        // property is missing.
        SetPropW(m_window, L"orvane.test.view", this);
    }
    // When the host window is destroyed, it resets the view while handling WM_DESTROY. Child
    // windows still exist at that point, so the handle is valid here.
    ~TestView() override {
        DestroyWindow(m_window);
        if (m_destroyed)
            *m_destroyed = true;
    }
    HWND window() const override { return m_window; }
    std::optional<LRESULT> handleTopLevelMessage(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == consumedMessage)
            return consumedResult;
        // No value lets the message travel on to the host window's own handling, which is what
        // makes the WM_FONTCHANGE check possible.
        return std::nullopt;
    }
    void reloadSystemFonts() override { ++fontReloads; }
    void setNextFrameCallback(std::function<void()> callback) override {
        m_nextFrame = std::move(callback);
    }
    // A frame is "drawn" a moment later, from the message loop, as a real engine's would be.
    void forceRedraw() override {
        ++redraws;
        // Asking again before the timer fires replaces timer 1 of this window, so several requests
        // within 10 ms end in a single frame.
        SetTimer(m_window, 1, 10, &TestView::frameDrawn);
    }
    // `onFrame` runs before the host's callback, so a test can see the window while it is still
    // hidden; the callback then shows it.
    void drawFrame() {
        if (onFrame)
            onFrame();
        // The member is emptied before the call, so the callback runs for one frame only and may
        // itself set a new one without that being wiped out.
        if (auto callback = std::exchange(m_nextFrame, nullptr))
            callback();
    }

    int madeWidth() const { return m_width; }
    int madeHeight() const { return m_height; }
    int fontReloads = 0;
    int redraws = 0;
    std::function<void()> onFrame;

private:
    static void CALLBACK frameDrawn(HWND window, UINT, UINT_PTR id, DWORD) {
        // A Win32 timer repeats until it is killed; stopping it here makes each request yield one
        // frame.
        KillTimer(window, id);
        if (auto* view = static_cast<TestView*>(GetPropW(window, L"orvane.test.view")))
            view->drawFrame();
    }

    HWND m_window = nullptr;
    int m_width;
    int m_height;
    // May be null. Otherwise the flag it points to must outlive the view, as the destructor writes
    // to it.
    bool* m_destroyed;
    std::function<void()> m_nextFrame;
};

// ---- the title bar seam ----

struct AttributeCall {
    DWORD attribute;
    BOOL value;
};
// Global because the replaced system call is a plain function pointer with no room for a context.
// Tests clear it just before the step they want to observe.
std::vector<AttributeCall> attributeCalls;

// Has the signature of DwmSetWindowAttribute so that it can take its place, and reports success
// without touching any window.
HRESULT WINAPI recordAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
    // A value of the wrong size is stored as -1, which equals neither TRUE nor FALSE and so fails
    // the comparisons in the test.
    attributeCalls.push_back(
        {attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : BOOL(-1)});
    return S_OK;
}

// ---- running this program again ----

struct ChildRun {
    // Besides the child's own code this can be 0xDEAD, when the pipe or process could not be made,
    // or 0xBAD, when the child was ended after 60 seconds.
    DWORD exitCode = 0;
    std::string output;
};

// Starts the child with both output streams on one pipe, waits for it to end, then collects what
// it wrote. Nothing is read while it runs, so its output has to fit the pipe's buffer, requested
// as 1 << 16 = 65536 bytes.
ChildRun runChild(const std::wstring& arguments) {
    ChildRun run;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1 << 16)) {
        run.exitCode = 0xDEAD;
        return run;
    }
    // The pipe was created with both ends inheritable; the child needs the write end only, so the
    // read end is withdrawn before it starts.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // The path is quoted because it may contain spaces. `arguments` is appended as it is, so
    // callers do their own quoting. CreateProcessW may write into the command line, hence a
    // modifiable string.
    std::wstring commandLine = L"\"" + ownPath() + L"\" " + arguments;
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // A started child holds its own inherited copy, so this one is closed whether or not the start
    // succeeded.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        run.exitCode = 0xDEAD;
        return run;
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 0xBAD);
        // Termination is not immediate; without this second wait the exit code read next could
        // still be the "still active" value.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    // Read only what is there: a process the child started (Wine's desktop, say) may hold the
    // pipe open long after the child has gone.
    DWORD available = 0;
    // PeekNamedPipe returns at once with the number of waiting bytes, and ReadFile asks for no
    // more than that, so neither blocks. The loop ends when the pipe is empty or broken.
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!ReadFile(readEnd, chunk.data(), available, &got, nullptr) || got == 0)
            break;
        run.output.append(chunk, 0, got);
    }
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// Accepts both line endings because a text-mode stream on Windows writes "\n" as "\r\n". Requiring
// the ending stops "outer 15 15 1920 1080" from matching a line that goes on with further digits.
bool outputHas(const ChildRun& run, const std::string& line) {
    return run.output.find(line + "\n") != std::string::npos ||
           run.output.find(line + "\r\n") != std::string::npos;
}

// The two numbers that the child printed after `label`.
std::pair<int, int> reported(const ChildRun& run, const std::string& label) {
    // Stays at -1, -1 when the label is not in the output. The first place where the label is
    // followed by a space is used.
    std::pair<int, int> numbers{-1, -1};
    const std::size_t at = run.output.find(label + " ");
    if (at != std::string::npos)
        std::sscanf(run.output.c_str() + at + label.size(), "%d %d", &numbers.first,
                    &numbers.second);
    return numbers;
}

// ---- the child modes ----

// The whole entry with a stand-in view: it reports what the window looked like around the first
// frame, then closes the window as the user would.
int childHost(bool viewFails) {
    HostStart start;
    start.title = L"Orvane Plexa Media Editor";
    // Logical units: at 144 DPI the factor is 144 / 96 = 1.5, so the window lands at (15, 15) with
    // 1920 x 1080 pixels.
    start.origin = {10, 10};
    start.size = {1280, 720};
    start.makeView = [viewFails](int width, int height,
                                 const std::vector<std::string>&) -> std::unique_ptr<HostedView> {
        if (viewFails)
            return nullptr;
        auto view = std::make_unique<TestView>(width, height);
        TestView* raw = view.get();
        // The raw pointer cannot dangle here, since the function holding it is a member of the
        // view it points to.
        raw->onFrame = [raw] {
            // The host has attached the view by the time a frame is drawn, so the parent is the
            // main window.
            HWND top = GetParent(raw->window());
            std::printf("hidden before the first frame %d\n", IsWindowVisible(top) ? 0 : 1);
            std::printf("view %d %d\n", raw->madeWidth(), raw->madeHeight());
        };
        return view;
    };
    // Once the host's callback has shown the window, report what it looks like and close it.
    start.runLoop = [] {
        MSG message;
        bool reported = false;
        // Ends on WM_QUIT, which returns 0, and also on an error, which returns -1.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            // The loop is not given the window's handle, so it looks the window up by title after
            // each message. The text must match `start.title`.
            HWND top = FindWindowW(nullptr, L"Orvane Plexa Media Editor");
            // After the report the loop only pumps messages, so WM_CLOSE is posted once and the
            // window can finish closing.
            if (reported || !top || !IsWindowVisible(top))
                continue;
            reported = true;
            RECT outer;
            GetWindowRect(top, &outer);
            RECT client;
            GetClientRect(top, &client);
            // Stays all zero when the window has no child, which prints "child 0 0" and fails the
            // parent's comparison.
            RECT childFrame{};
            if (HWND child = GetWindow(top, GW_CHILD))
                GetClientRect(child, &childFrame);
            std::printf("outer %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                        outer.bottom - outer.top);
            std::printf("client %ld %ld\n", client.right, client.bottom);
            std::printf("child %ld %ld\n", childFrame.right, childFrame.bottom);
            // Posted rather than sent, so the window closes through this same loop on a later
            // turn.
            PostMessageW(top, WM_CLOSE, 0, 0);
        }
        // For WM_QUIT, wParam carries the code that was given to PostQuitMessage.
        return static_cast<int>(message.wParam);
    };
    const int code = runHost(start);
    std::fflush(stdout);
    return code;
}

// Prints the arguments as the host hands them on, one per line in hex.
int childArguments() {
    // Hex keeps the bytes intact whatever they are, and an empty argument still shows up as a bare
    // "arg:" line.
    for (const std::string& argument : commandLineArguments(GetCommandLineW()))
        std::printf("arg:%s\n", hex(argument).c_str());
    std::fflush(stdout);
    return 0;
}

// ---- the tests ----

void argumentConversion() {
    struct Case {
        const char* name;
        std::wstring utf16;
        std::string utf8;
    };
    // Longer than the limit of 32 767 characters: the expected result is the text cut to that
    // length, not an empty one.
    const std::wstring longest(40000, L'x');
    // The literal after \xd800 is split because a hex escape takes in all hex digits that follow;
    // written together, the "b" would become part of the number.
    const std::vector<Case> cases = {
        {"empty", L"", ""},
        {"ascii", L"song.wav", "song.wav"},
        {"accents and euro", L"caf\u00e9 \u20ac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"surrogate pair", L"\xd83d\xde00", "\xf0\x9f\x98\x80"},
        {"lone high surrogate",
         L"a\xd800"
         L"b",
         ""},
        {"lone low surrogate", L"\xdc00x", ""},
        {"longer than a command line", longest, std::string(32767, 'x')},
    };
    for (const Case& c : cases)
        check(utf8FromUtf16(c.utf16.c_str()) == c.utf8, std::string("utf8FromUtf16: ") + c.name);

    struct Split {
        const char* name;
        const wchar_t* commandLine;
        std::vector<std::string> arguments;
    };
    // The first word is the program and never appears in the result, so a bare program path gives
    // an empty list.
    const std::vector<Split> splits = {
        {"program only", L"C:\\app\\editor.exe", {}},
        {"quoted program and spaces",
         L"\"C:\\My Apps\\editor.exe\" \"a b.wav\" c",
         {"a b.wav", "c"}},
        {"empty argument keeps its place", L"editor.exe \"\" last", {"", "last"}},
        {"bad argument keeps its place", L"editor.exe x\xd800 y", {"", "y"}},
    };
    for (const Split& s : splits)
        check(commandLineArguments(s.commandLine) == s.arguments,
              std::string("commandLineArguments: ") + s.name);
}

// Unlike the table of splits above, this sends the text through CreateProcessW and reads it back
// in the child, so it also covers what the system does to quotes and unpaired surrogates on the
// way.
void argumentsFromTheRealCommandLine() {
    const ChildRun run = runChild(L"--child arguments plain \"two words\" \u00e9\u20ac\xd83d\xde00 "
                                  L"a\xd800"
                                  L"b \"\" \xdc00 last");
    check(run.exitCode == 0, "child exit code " + text(run.exitCode));
    // The three empty entries have different causes: an unpaired high surrogate, a genuine "" and
    // an unpaired low surrogate. The mode words come first because only the program's name is
    // dropped.
    const std::vector<std::string> expected = {
        "--child", "arguments", "plain", "two words", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
        "",        "",          "",      "last"};
    std::string wanted;
    for (const std::string& argument : expected)
        wanted += "arg:" + hex(argument) + "\n";
    std::string got = run.output;
    std::erase(got, '\r');
    check(got == wanted, "arguments seen by the child:\n" + got + "wanted:\n" + wanted);
}

void windowAtHighDpi() {
    RegistryDword logPixels(L"Control Panel\\Desktop", L"LogPixels");
    // Written before the child starts, so that the child picks it up. The destructor restores the
    // setting once the checks are done.
    logPixels.set(144);
    const ChildRun run = runChild(L"--child host");
    check(run.exitCode == 0, "closing the window exits with 0, got " + text(run.exitCode));
    check(outputHas(run, "outer 15 15 1920 1080"),
          "window at (15, 15), 1920 x 1080 at 144 DPI; child said:\n" + run.output);
    check(outputHas(run, "hidden before the first frame 1"), "window hidden until first frame");
    // The view is made at the client size, and after the size message it still fills it.
    const auto client = reported(run, "client");
    // The outer size is 1920 x 1080, so these bounds leave less than 120 and 130 pixels for
    // borders and caption. This check also backs the next two: labels missing from the output all
    // read as -1, -1 and would compare equal.
    check(client.first > 1800 && client.second > 950, "client area at 144 DPI");
    check(reported(run, "view") == client, "view made at the client size");
    check(reported(run, "child") == client, "view fills the client area");
}

void failedViewExitsWithOne() {
    const ChildRun run = runChild(L"--child host-without-view");
    check(run.exitCode == 1, "exit code without a view: " + text(run.exitCode));
    // `runChild` joins standard error to the same pipe, so the message is found in the common
    // output.
    check(outputHas(run, "Failed to create view controller."), "the reason on standard error");
}

void titleBarFollowsTheSystemTheme() {
    RegistryDword theme(personalizeKey, L"AppsUseLightTheme");
    // From here on, title bar requests are recorded instead of reaching the system, until the null
    // call at the end of the test.
    setWindowAttributeCall(&recordAttribute);
    struct Case {
        const char* name;
        std::optional<DWORD> value;
        std::vector<BOOL> darkAsked;
    };
    // 0 means dark and 1 light. With no setting the window must make no request at all, so the
    // expected list is empty.
    const std::vector<Case> cases = {
        {"dark setting", 0, {TRUE}},
        {"light setting", 1, {FALSE}},
        {"no setting", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        if (c.value)
            theme.set(*c.value);
        else
            theme.remove();
        attributeCalls.clear();
        Win32Window window;
        check(window.create(L"theme", {10, 10}, {320, 200}), std::string(c.name) + ": create");
        std::vector<BOOL> asked;
        for (const AttributeCall& call : attributeCalls) {
            check(call.attribute == immersiveDarkModeAttribute,
                  std::string(c.name) + ": attribute " + text(call.attribute));
            asked.push_back(call.value);
        }
        // Comparing whole lists also proves the count: creating a window makes exactly one request
        // when the setting exists.
        check(asked == c.darkAsked, std::string(c.name) + ": title bar asked for");
    }

    // Switching the system setting while the window is open takes effect on the next
    // colour-scheme message.
    theme.set(0);
    Win32Window window;
    window.create(L"theme", {10, 10}, {320, 200});
    // Drops the dark request made by `create`, so the single entry expected below can only come
    // from the message.
    attributeCalls.clear();
    theme.set(1);
    // SendMessageW returns after the window has handled the message, so the result can be checked
    // at once without a message loop.
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    check(attributeCalls.size() == 1 && attributeCalls[0].value == FALSE,
          "colour-scheme message applies the new light setting");
    // Null brings back the real system call; without this, windows of later tests would keep
    // writing to the recorder.
    setWindowAttributeCall(nullptr);
}

void windowClassLivesWithTheLastWindow() {
    WNDCLASSW info;
    // Asks the system itself, so the class's own flag is checked against an independent source.
    // The name repeats the constant in win32_window.cpp and has to stay equal to it.
    auto registeredWithSystem = [&] {
        return GetClassInfoW(GetModuleHandleW(nullptr), L"ORVANE_PLEXA_MEDIA_EDITOR_WINDOW",
                             &info) != FALSE;
    };
    auto first = std::make_unique<Win32Window>();
    auto second = std::make_unique<Win32Window>();
    check(first->create(L"one", {0, 0}, {200, 100}), "first window");
    check(second->create(L"two", {40, 40}, {200, 100}), "second window");
    check(registeredWithSystem() && GetClassLongPtrW(first->handle(), GCLP_HICON) != 0,
          "class registered with the program's icon");
    // The number of window objects falls from 2 to 1 here and to 0 at the next reset. This relies
    // on no other `Win32Window` being alive, so tests keep theirs local.
    first.reset();
    check(Win32Window::classRegistered() && registeredWithSystem(),
          "class stays while a window is left");
    second.reset();
    check(!Win32Window::classRegistered() && !registeredWithSystem(),
          "class goes with the last window");
    Win32Window again;
    check(again.create(L"again", {0, 0}, {200, 100}), "a later window registers it again");
}

void hostWindowHostsTheView() {
    // Declared before the window so that it is still there when the view's destructor writes to
    // it.
    bool viewDestroyed = false;
    TestView* view = nullptr;
    HostWindow window([&](int width, int height) {
        auto made = std::make_unique<TestView>(width, height, &viewDestroyed);
        view = made.get();
        return made;
    });
    check(window.create(L"host", {10, 10}, {640, 480}), "create");
    // The failed creation has already been counted; going on would dereference a null view.
    if (!view)
        return;
    const RECT client = window.clientArea();
    check(view->madeWidth() == client.right && view->madeHeight() == client.bottom,
          "view made at the client size");
    check(GetParent(view->window()) == window.handle(), "view is the window's child");
    check(!IsWindowVisible(window.handle()), "hidden until the first frame");
    check(view->redraws == 1, "a frame asked for at creation");
    // No message loop runs in this test, so the timer started by `forceRedraw` never fires and the
    // frame is drawn by hand. This runs the callback that `onCreate` set, which shows the window.
    view->drawFrame();
    check(IsWindowVisible(window.handle()) != FALSE, "shown after the first frame");

    // These are physical pixels of the outer window. WM_SIZE is handled before the call returns,
    // so the child's new size can be read straight away.
    SetWindowPos(window.handle(), nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT resized = window.clientArea();
    RECT child;
    GetClientRect(view->window(), &child);
    check(child.right == resized.right && child.bottom == resized.bottom && resized.right > 640,
          "size message resizes the view to the client area");

    SendMessageW(window.handle(), WM_FONTCHANGE, 0, 0);
    check(view->fontReloads == 1, "font change reloads the fonts");
    check(SendMessageW(window.handle(), consumedMessage, 0, 0) == consumedResult,
          "a message the view consumes returns the view's result");

    // Creation already gave the view the focus. Taking it away first makes sure that it is the
    // activation message that brings it back.
    SetFocus(nullptr);
    SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    check(GetFocus() == view->window(), "activation gives the view the focus");

    // An outer rectangle of 900 x 700 pixels at (100, 120). The message carries only its address,
    // which is fine for a local because SendMessageW waits for the handler.
    const RECT suggested{100, 120, 1000, 820};
    SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT outer;
    GetWindowRect(window.handle(), &outer);
    check(outer.left == 100 && outer.top == 120 && outer.right == 1000 && outer.bottom == 820,
          "DPI change takes the suggested rectangle");

    // Destroys the native window behind the object's back; WM_DESTROY must then clear the handle
    // and the view. `view` points to a dead object afterwards, so the checks use the flag and
    // `window.view()`.
    DestroyWindow(window.handle());
    check(viewDestroyed && window.view() == nullptr && window.handle() == nullptr,
          "destroying the window ends the view");
}

void windowWithoutViewIsNotCreated() {
    // The empty pointer makes `onCreate` fail after the native window already exists; that window
    // goes when the object leaves its scope.
    HostWindow window([](int, int) { return std::unique_ptr<HostedView>(); });
    check(!window.create(L"host", {10, 10}, {640, 480}), "create fails without a view");
}

void quitOnCloseEndsTheLoop() {
    Win32Window window;
    window.create(L"quit", {0, 0}, {200, 100});
    window.setQuitOnClose(true);
    // Waits in the queue until the loop below runs. DefWindowProcW answers it by destroying the
    // window, and WM_DESTROY then posts the quit message because of `setQuitOnClose`; without that
    // the loop would not return.
    PostMessageW(window.handle(), WM_CLOSE, 0, 0);
    check(runMessageLoop() == 0, "loop ends with code 0");
    check(window.handle() == nullptr, "window gone");
}

void resources() {
    const std::wstring path = ownPath();
    DWORD ignored = 0;
    // 0 when the program has no version block. The queries below test `size > 0` first, so an
    // empty buffer is never searched.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> block(size);
    check(size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data()),
          "version block readable");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // Each 32-bit half holds two 16-bit numbers, the high word first: 0x00000001 twice reads as
    // 0.1 and 0.1, together 0.1.0.1. `fixed` points into `block` and is valid only as long as that
    // is.
    if (size > 0 && VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length))
        check(fixed->dwFileVersionMS == 0x00000001 && fixed->dwFileVersionLS == 0x00000001 &&
                  fixed->dwProductVersionMS == 0x00000001 &&
                  fixed->dwProductVersionLS == 0x00000001,
              "file and product version 0.1.0.1");
    else
        check(false, "fixed version info");
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileVersion", L"0.1.0+1"},
        {L"ProductVersion", L"0.1.0+1"},
        {L"FileDescription", L"Orvane Plexa Media Editor"},
        {L"ProductName", L"Orvane Plexa Media Editor"},
        {L"InternalName", L"orvane_plexa_media_editor"},
        {L"OriginalFilename", L"orvane_plexa_media_editor.exe"},
    };
    for (const auto& [name, wanted] : strings) {
        // The hex digits name the string table by language and code page, and must match the block
        // in the resource script or no string is found.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        wchar_t* value = nullptr;
        const bool found = size > 0 && VerQueryValueW(block.data(), query.c_str(),
                                                      reinterpret_cast<void**>(&value), &length);
        // `found` is tested first because `value` stays null when the query fails.
        check(found && std::wstring(value) == wanted, "version string " + utf8FromUtf16(name));
    }

    // Type 24 is RT_MANIFEST, and id 1 is the manifest that Windows applies when it starts an
    // executable.
    HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    std::string manifestText;
    if (manifest) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
        // Resource data has no terminator, so the length comes from the resource itself. Without a
        // manifest the text stays empty and each search below fails.
        manifestText.assign(data, SizeofResource(nullptr, manifest));
    }
    for (const char* needed : {"PerMonitorV2", "asInvoker", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        check(manifestText.find(needed) != std::string::npos,
              std::string("manifest holds ") + needed);
    // This value is the same for both versions of per-monitor awareness, so the second version is
    // verified only by the text search above.
    check(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()) ==
              DPI_AWARENESS_PER_MONITOR_AWARE,
          "the system took the manifest: per-monitor DPI aware");
    check(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON), IMAGE_ICON, 0, 0,
                     LR_DEFAULTSIZE) != nullptr,
          "icon 101");
}

struct Test {
    const char* name;
    void (*run)();
};

const Test tests[] = {
    {"argument conversion", &argumentConversion},
    {"arguments from the real command line", &argumentsFromTheRealCommandLine},
    {"window at 144 DPI through the whole entry", &windowAtHighDpi},
    {"no view: exit code 1", &failedViewExitsWithOne},
    {"title bar follows the system theme", &titleBarFollowsTheSystemTheme},
    {"window class lives with the last window", &windowClassLivesWithTheLastWindow},
    {"host window hosts the view", &hostWindowHostsTheView},
    {"window without a view is not created", &windowWithoutViewIsNotCreated},
    {"quit on close ends the loop", &quitOnCloseEndsTheLoop},
    {"icon, manifest and version block", &resources},
};

} // namespace

int main() {
    const std::vector<std::string> arguments = commandLineArguments(GetCommandLineW());
    // Decided before any test runs; a child that went on to the tests would start children of its
    // own.
    if (arguments.size() >= 2 && arguments[0] == "--child") {
        if (arguments[1] == "arguments")
            return childArguments();
        if (arguments[1] == "host")
            return childHost(false);
        if (arguments[1] == "host-without-view")
            return childHost(true);
        // An unknown mode gets a code that differs from the 0 and 1 that the host modes return.
        return 2;
    }
    // Start Wine's desktop now, from this process, so it is not a child's child.
    GetDesktopWindow();
    int passed = 0;
    int failed = 0;
    for (const Test& test : tests) {
        const int before = failedChecks;
        test.run();
        const bool ok = failedChecks == before;
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", test.name);
        std::fflush(stdout);
        (ok ? passed : failed)++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // Non-zero on failure lets whatever starts this program tell the result without reading the
    // output.
    return failed == 0 ? 0 : 1;
}
