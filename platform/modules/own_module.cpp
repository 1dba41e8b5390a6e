/*
 * Finds the binary that holds this code, looks for the module in that binary's folder, and
 * resolves the symbol through QLibrary.
 */
#include "platform/modules/own_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>

namespace orvane::platform {
namespace {

// The program, or the program's library, that this code was linked into.
QString ownBinary() {
    Dl_info info{};
    QString self;
    if (dladdr(reinterpret_cast<void*>(&ownBinary), &info) && info.dli_fname)
        self = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    // Empty when dladdr() fails, and also when the named file does not exist, since
    // canonicalFilePath() then returns nothing.
    return self.isEmpty() ? QCoreApplication::applicationFilePath() : self;
}

} // namespace

QFunctionPointer resolveOwnModule(const char* fileName, const char* buildPath, const char* symbol,
                                  QString* error) {
    const QString self = ownBinary();
    QString path = QFileInfo(self).absolutePath() + '/' + QString::fromUtf8(fileName);
    // The added slash keeps a build folder /x/build from matching /x/build2/app.
    if (!QFileInfo::exists(path) && self.startsWith(QStringLiteral(ORVANE_BUILD_DIR) + '/'))
        path = QString::fromUtf8(buildPath);
    // QLibrary's destructor does not unload, so the returned pointer outlives this local.
    QLibrary module(path);
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry && error)
        *error = module.errorString();
    return entry;
}

} // namespace orvane::platform
