#pragma once
#include <QFunctionPointer>
#include <QString>

namespace orvane::platform {

// Resolves `symbol` in one of the program's own modules, the libraries it loads on first use
// instead of at start. The module is looked for beside the binary that holds this code, where
// it is installed; a binary inside the build folder that was never installed finds it at
// `buildPath`, its own build folder. A module, once loaded, stays loaded. Null, with the reason
// in `error`, when the module or the symbol is missing.
QFunctionPointer resolveOwnModule(const char* fileName, const char* buildPath, const char* symbol,
                                  QString* error = nullptr);

} // namespace orvane::platform
