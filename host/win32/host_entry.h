#pragma once
#include "host_window.h"

#include <string>
#include <vector>

namespace orvane::host::win32 {

// The UTF-8 form of a UTF-16 text of at most 32 767 characters (the longest command line);
// empty when the text holds an invalid character such as an unpaired surrogate.
std::string utf8FromUtf16(const wchar_t* text);

// The arguments of `commandLine` after the program's own name, split by the system's rules and
// converted to UTF-8. An argument that does not convert becomes the empty string, so the
// others keep their places.
std::vector<std::string> commandLineArguments(const wchar_t* commandLine);

// Started from a console, writes to that console; started under a debugger without one, opens
// a console of its own and points the standard streams at it, then `resyncStreams` lets the
// application follow. Otherwise nothing happens, so a double click opens no console window.
void attachConsole(const std::function<void()>& resyncStreams);

// Runs the thread's message loop until the quit message; its exit code.
int runMessageLoop();

// What the program's entry needs to know.
struct HostStart {
    std::wstring title;
    Win32Window::Point origin;
    Win32Window::Size size;
    // Makes the application's view for the program's arguments.
    std::function<std::unique_ptr<HostedView>(int width, int height,
                                              const std::vector<std::string>& arguments)>
        makeView;
    std::function<void()> resyncStreams;
    // The message loop; the native one unless the application brings its own.
    std::function<int()> runLoop = &runMessageLoop;
};

// The program: console, COM for this thread, the window, the message loop. 1 when the window
// cannot be made, 0 once it has been closed.
int runHost(const HostStart& start);

} // namespace orvane::host::win32
