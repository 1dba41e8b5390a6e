#pragma once
// Windows only: the application's root widget as the view that the host window hosts.
#include "host/win32/host_window.h"

#include <memory>
#include <string>
#include <vector>

namespace orvane::host {

// Makes the application's root at `width` x `height` physical pixels as a native child window;
// nullptr when it cannot be made.
std::unique_ptr<win32::HostedView> makeWindowsView(int width, int height,
                                                   const std::vector<std::string>& arguments);

} // namespace orvane::host
