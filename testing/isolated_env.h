#pragma once
#include <QString>
#include <QTemporaryDir>

namespace orvane::testing {

// Points HOME, the XDG folders and Qt's standard paths into a fresh temporary folder, so a
// test never reads or writes the user's own settings, drafts or media folders.
class IsolatedEnv {
public:
    IsolatedEnv();
    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

} // namespace orvane::testing
