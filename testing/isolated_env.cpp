/*
 * Creates a folder tree inside the temporary directory and points the process environment at it;
 * build the object before the code that reads these variables, and keep it alive, since
 * QTemporaryDir deletes the folder with it.
 */
#include "testing/isolated_env.h"

#include <QDir>
#include <QStandardPaths>

namespace orvane::testing {

IsolatedEnv::IsolatedEnv() {
    const QString base = m_dir.path();
    auto setDir = [&](const char* var, const QString& sub) {
        QDir().mkpath(base + "/" + sub);
        qputenv(var, QFile::encodeName(base + "/" + sub));
    };
    setDir("HOME", "home");
    setDir("XDG_CONFIG_HOME", "home/.config");
    setDir("XDG_DATA_HOME", "home/.local/share");
    setDir("XDG_CACHE_HOME", "home/.cache");
    setDir("TMPDIR", "tmp");
    setDir("XDG_RUNTIME_DIR", "run");
    // The XDG rules want the runtime folder open to its owner only.
    QFile::setPermissions(base + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Keeps user-dirs.dirs of the real user out of the picture.
    setDir("XDG_PICTURES_DIR", "home/Pictures");
    setDir("XDG_VIDEOS_DIR", "home/Videos");
    setDir("XDG_MUSIC_DIR", "home/Music");
}

} // namespace orvane::testing
