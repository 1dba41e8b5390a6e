/*
 * Runs a Windows program from start to end: runHost sets up the console and COM, reads the
 * arguments, creates the window and stays in a message loop until it quits. The arguments are
 * turned into UTF-8 once and passed to the view factory when the window asks for its content. The
 * caller may supply its own loop; otherwise the plain Win32 one here is used.
 */
#include "host_entry.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <io.h>
#include <iostream>

namespace orvane::host::win32 {
namespace {

// The longest command line Windows accepts, in UTF-16 units. It bounds the scan for the terminator
// and keeps the length well within an int.
constexpr std::size_t longestCommandLine = 32767;

void openConsoleOfOurOwn(const std::function<void()>& resyncStreams) {
    if (!AllocConsole())
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // Done after both streams were reopened, so that C++ output follows them.
    std::ios::sync_with_stdio();
    if (resyncStreams)
        resyncStreams();
}

} // namespace

// Gives an empty string for null, empty or malformed text alike.
std::string utf8FromUtf16(const wchar_t* text) {
    if (!text)
        return {};
    const int length = static_cast<int>(wcsnlen(text, longestCommandLine));
    if (length == 0)
        return {};
    // The first call only measures: "é" is one unit but needs two bytes. A lone surrogate makes it
    // return 0. The length leaves out the terminator, so none is counted.
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                           nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length,
                                            utf8.data(), needed, nullptr, nullptr);
    if (written != needed)
        return {};
    return utf8;
}

std::vector<std::string> commandLineArguments(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (!split)
        return arguments;
    // Starts at 1 to skip the program's name. An argument that cannot be converted stays as an
    // empty string, so the others keep their positions.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(split[i]));
    // The array and its strings are one block, released by a single call.
    LocalFree(split);
    return arguments;
}

// Uses the console of the parent process if there is one. A new console is opened only under a
// debugger, so a normal start shows none.
void attachConsole(const std::function<void()>& resyncStreams) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openConsoleOfOurOwn(resyncStreams);
}

int runMessageLoop() {
    MSG message;
    // GetMessageW gives 0 for the quit message and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

int runHost(const HostStart& start) {
    attachConsole(start.resyncStreams);
    // The file dialogs and the shell calls of the application want a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const std::vector<std::string> arguments = commandLineArguments(GetCommandLineW());
    // The lambda refers to arguments and start, so both must outlive the window.
    HostWindow window([&](int width, int height) -> std::unique_ptr<HostedView> {
        if (!start.makeView)
            return nullptr;
        return start.makeView(width, height, arguments);
    });
    if (!window.create(start.title, start.origin, start.size))
        return EXIT_FAILURE;
    // Set before the loop starts, so that closing the window ends it.
    window.setQuitOnClose(true);
    if (start.runLoop)
        start.runLoop();
    else
        runMessageLoop();
    CoUninitialize();
    return EXIT_SUCCESS;
}

} // namespace orvane::host::win32
