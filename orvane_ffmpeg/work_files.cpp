#include "orvane_ffmpeg/work_files.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_log.h"
#include "orvane_ffmpeg/file_sync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::ffmpeg {

namespace {

// How many unique names are tried before giving up; a clash needs another process to have
// made the very same random name, so more than one try is already rare.
constexpr int kNameTries = 64;

QString systemError() {
    return qt_error_string(errno);
}

QString randomPart() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                    QLatin1Char('0'));
}

#ifdef Q_OS_UNIX
// Makes `folder` this user's private folder, or says why it cannot be one. Opened without
// following a link and checked through the open handle, so what is checked is what is used.
void makePrivateFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw CameraMediaException(
            QStringLiteral("Could not make the work folder %1: %2.").arg(folder, systemError()));
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw CameraMediaException(QStringLiteral("The work folder %1 is a link or a file, not a "
                                                  "folder, so nothing is written there.")
                                       .arg(folder));
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    const bool mine = statted && st.st_uid == ::geteuid();
    // A folder of ours that others may read (made by an older version) is closed to them.
    const bool closed = mine && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!mine)
        throw CameraMediaException(QStringLiteral("The work folder %1 belongs to another user, "
                                                  "so nothing is written there.")
                                       .arg(folder));
    if (!closed)
        throw CameraMediaException(
            QStringLiteral("Could not close the work folder %1 to other users: %2.")
                .arg(folder, systemError()));
}
#endif

// Replaces `to` with `from` in one step (QFile::rename never replaces an existing file).
bool replaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The names that carry their maker's process id (see makerOf()).
const QRegularExpression& workName() {
    static const QRegularExpression re(QStringLiteral("^(\\d+)-(\\d+)-\\d+-[0-9a-f]{8}\\.[^./]+$"));
    return re;
}
const QRegularExpression& besideTagged() {
    static const QRegularExpression re(
        QStringLiteral("^\\..+-(\\d+)-[0-9a-f]{8}(\\.partial)?(\\.[^./]+)?$"));
    return re;
}
const QRegularExpression& runName() {
    static const QRegularExpression re(QStringLiteral("^run-(\\d+)-(\\d+)$"));
    return re;
}

#ifdef Q_OS_LINUX
// When the process `pid` started, from the kernel's count of clock ticks since boot; nothing
// when it cannot be told.
std::optional<QDateTime> startOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile system(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command's name (in parentheses) may hold blanks; the fields after it are plain.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the line is the start; the name was field 2, the state is now the first.
    bool ticksRead = false;
    const qint64 ticks = fields.value(19).toLongLong(&ticksRead);
    qint64 boot = -1;
    for (const QByteArray& entry : system.readAll().split('\n'))
        if (entry.startsWith("btime "))
            boot = entry.mid(6).trimmed().toLongLong();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticksRead || boot < 0 || perSecond <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(boot * 1000 + ticks * 1000 / perSecond);
}
#endif

// Whether `info` is this user's own entry of that kind, not reached through a link.
bool ownEntry(const QFileInfo& info, bool folder) {
    if (info.isSymLink() || (folder ? !info.isDir() : !info.isFile()))
        return false;
#ifdef Q_OS_UNIX
    return info.ownerId() == ::geteuid();
#else
    return true;
#endif
}

} // namespace

bool copyBytes(const QString& from, const QString& to) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            return out.flush();
        if (out.write(piece.constData(), n) != n)
            return false;
    }
}

QString workFolder() {
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#ifdef Q_OS_UNIX
    QDir().mkpath(temp);
    const QString folder =
        QDir(temp).filePath(QStringLiteral("camera-%1").arg(quint64(::geteuid())));
    makePrivateFolder(folder);
#else
    // The temporary folder is the user's own here.
    const QString folder = QDir(temp).filePath(QStringLiteral("camera"));
    QDir().mkpath(folder);
#endif
    return folder;
}

QString fresh(const QString& extension) {
    static std::atomic<quint64> counter{0};
    const QDir folder(workFolder());
    const qint64 pid = QCoreApplication::applicationPid();
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const quint64 number = counter.fetch_add(1);
        const QString path = folder.filePath(QStringLiteral("%1-%2-%3-%4.%5")
                                                 .arg(QDateTime::currentMSecsSinceEpoch())
                                                 .arg(pid)
                                                 .arg(number)
                                                 .arg(randomPart(), extension));
        QFile file(path);
        // NewOnly is O_CREAT|O_EXCL: it fails on anything already there, a link included.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFile::ReadOwner | QFile::WriteOwner))
            return path;
        if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
            throw CameraMediaException(QStringLiteral("Could not make a work file in %1: %2.")
                                           .arg(folder.path(), file.errorString()));
        qCDebug(lcFfmpeg).noquote() << "work files: name taken:" << path;
    }
    throw CameraMediaException(
        QStringLiteral("Could not make a work file in %1: every name was taken.")
            .arg(folder.path()));
}

QString freshFolder(const QString& prefix) {
    const QDir folder(workFolder());
    const qint64 pid = QCoreApplication::applicationPid();
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const QString path = folder.filePath(
            QStringLiteral("%1-%2-%3%4").arg(prefix).arg(pid).arg(randomPart(), randomPart()));
        if (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return path;
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            throw CameraMediaException(
                QStringLiteral("Could not make a work folder in %1.").arg(folder.path()));
        qCDebug(lcFfmpeg).noquote() << "work files: name taken:" << path;
    }
    throw CameraMediaException(
        QStringLiteral("Could not make a work folder in %1: every name was taken.")
            .arg(folder.path()));
}

QString mediaArg(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QFileInfo(path).absoluteFilePath();
}

std::optional<QString> pictureDecoder(const QString& path) {
    // A pipe or a device would block the read; a missing file has no kind.
    if (notAFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    struct Signature {
        int offset;
        QByteArray bytes;
        const char* decoder;
    };
    static const Signature signatures[] = {
        {0, QByteArray("\x89PNG\r\n\x1a\n", 8), "png"},
        {0, QByteArray("\xff\xd8\xff", 3), "mjpeg"},
        {0, QByteArray("GIF87a"), "gif"},
        {0, QByteArray("GIF89a"), "gif"},
        {0, QByteArray("BM"), "bmp"},
        {8, QByteArray("WEBP"), "webp"},
        {0, QByteArray("II*\0", 4), "tiff"},
        {0, QByteArray("MM\0*", 4), "tiff"},
    };
    for (const Signature& s : signatures)
        if (head.mid(s.offset, s.bytes.size()) == s.bytes &&
            (s.offset == 0 || head.startsWith("RIFF")))
            return QString::fromLatin1(s.decoder);
    return std::nullopt;
}

QStringList pictureInput(const QString& path) {
    QStringList args{QStringLiteral("-f"), QStringLiteral("image2"),
                     QStringLiteral("-pattern_type"), QStringLiteral("none")};
    if (const auto decoder = pictureDecoder(path))
        args << QStringLiteral("-c:v") << *decoder;
    args << QStringLiteral("-i") << mediaArg(path);
    return args;
}

std::optional<QString> notAFile(const QString& path) {
    const QFileInfo info(path);
    // QFileInfo follows links: a link to a file is the file.
    if (!info.exists() || info.isFile())
        return std::nullopt;
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    return QStringLiteral("%1 is not a file that can be read (it is a pipe, a device or a "
                          "socket).")
        .arg(path);
}

QString mediaInput(const QString& path) {
    if (const auto why = notAFile(path))
        throw CameraMediaException(*why);
    return mediaArg(path);
}

bool sameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
#endif
}

bool isWorkFile(const QString& path) {
    if (path.isEmpty())
        return false;
    QString folder;
    try {
        folder = QFileInfo(workFolder()).canonicalFilePath();
    } catch (const std::exception&) {
        return false;
    }
    // Both folders with links resolved: the temporary folder named another way still matches,
    // a folder that only starts with the work folder's name does not, and a link lying in the
    // work folder is a work file of its own (removing it leaves what it points at).
    const QFileInfo file(path);
    const QString in = QFileInfo(file.absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && !in.isEmpty() &&
           (in == folder || in.startsWith(folder + QLatin1Char('/')));
}

void removeWorkFile(const QString& path) {
    if (isWorkFile(path) && !QFile::remove(path) && QFileInfo::exists(path))
        qCDebug(lcFfmpeg).noquote() << "work files: could not remove" << path;
}

WorkFileGuard::~WorkFileGuard() {
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QString besideName(const QString& target, const QString& tag) {
    constexpr qsizetype nameMax = 255;
    const QFileInfo info(target);
    QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString suffix =
        info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const auto name = [&] { return QStringLiteral(".%1-%2%3").arg(base, tag, suffix); };
    while (!base.isEmpty() && name().toUtf8().size() > nameMax) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return info.absoluteDir().filePath(name());
}

FileBeside::FileBeside(const QString& target) : m_target(target) {
    const QFileInfo info(target);
    removeLeftoversBeside(info.absolutePath());
    // A new file gets the usual permissions (less the user's mask); one that replaces an
    // older file keeps the older file's.
    const bool replaces = info.isFile();
    const QFile::Permissions permissions = replaces ? QFile::permissions(target)
                                                    : QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadGroup | QFile::WriteGroup |
                                                          QFile::ReadOther | QFile::WriteOther;
    QString problem;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const QString path = besideName(
            target,
            QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(randomPart()));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
            if (replaces)
                file.setPermissions(permissions);
            m_path = path;
            return;
        }
        problem = file.errorString();
        if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
            break;
    }
    qCDebug(lcFfmpeg).noquote() << "file beside:" << target << problem;
    throw CameraMediaException(QStringLiteral("Could not write %1.").arg(target));
}

FileBeside::~FileBeside() {
    if (!m_committed && !m_path.isEmpty())
        QFile::remove(m_path);
}

void FileBeside::commit() {
    syncFile(m_path);
    if (!replaceFile(m_path, m_target)) {
        qCDebug(lcFfmpeg).noquote() << "file beside: rename to" << m_target << systemError();
        throw CameraMediaException(QStringLiteral("Could not write %1.").arg(m_target));
    }
    m_committed = true;
    syncFolder(QFileInfo(m_target).absolutePath());
}

void moveInto(const QString& made, const QString& target) {
    const WorkFileGuard gone(made);
    FileBeside beside(target);
    // The work file is readable by its owner alone; the one beside the target carries the
    // permissions the target should have.
    const QFile::Permissions permissions = QFile::permissions(beside.path());
    if (replaceFile(made, beside.path())) {
        QFile::setPermissions(beside.path(), permissions);
    } else if (!copyBytes(made, beside.path())) {
        qCDebug(lcFfmpeg).noquote() << "move into:" << made << "to" << target << systemError();
        throw CameraMediaException(QStringLiteral("Could not write %1.").arg(target));
    }
    beside.commit();
}

} // namespace orvane::ffmpeg

namespace orvane::ffmpeg {

std::optional<qint64> makerOf(const QString& fileName) {
    for (const auto& [re, group] :
         {std::pair{&workName(), 2}, std::pair{&besideTagged(), 1}, std::pair{&runName(), 1}}) {
        const QRegularExpressionMatch match = re->match(fileName);
        bool ok = false;
        const qint64 pid = match.hasMatch() ? match.captured(group).toLongLong(&ok) : 0;
        if (ok && pid > 0)
            return pid;
    }
    return std::nullopt;
}

bool runEnded(qint64 pid, const QDateTime& changed) {
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (pid == QCoreApplication::applicationPid())
        return false;
    // EPERM: a process of another user runs under that id.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
#ifdef Q_OS_LINUX
    // The start is known to the second; a margin keeps a run that began just before its first
    // file from being taken for a later one.
    if (const auto started = startOf(pid); started && *started > changed.addSecs(2))
        return true;
#else
    Q_UNUSED(changed)
#endif
    return false;
#else
    Q_UNUSED(pid)
    Q_UNUSED(changed)
    return false;
#endif
}

QStringList removeLeftoversBeside(const QString& folder) {
    QStringList removed;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = besideTagged().match(entry.fileName());
        if (!match.hasMatch() || !ownEntry(entry, false) ||
            !runEnded(match.captured(1).toLongLong(), entry.lastModified()))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            removed << entry.absoluteFilePath();
    }
    return removed;
}

WorkRun::WorkRun() {
    const QDir work(workFolder());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const QString path = work.filePath(
            QStringLiteral("run-%1-%2").arg(pid).arg(QDateTime::currentMSecsSinceEpoch()));
#ifdef Q_OS_UNIX
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
#else
        if (QDir().mkdir(path)) {
#endif
            m_folder = path;
            return;
        }
        QThread::msleep(1);
    }
    throw CameraMediaException(
        QStringLiteral("Could not make a work folder in %1: %2.").arg(work.path(), systemError()));
}

WorkRun::~WorkRun() {
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

QStringList removeLeftoversOfEndedRuns() {
    QStringList removed;
    QString work;
    try {
        work = workFolder();
    } catch (const std::exception& e) {
        qCDebug(lcFfmpeg).noquote() << "work files:" << e.what();
        return removed;
    }
    const QFileInfoList entries = QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    // Each ended run: its id and when it began.
    std::vector<std::pair<qint64, qint64>> ended;
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = runName().match(entry.fileName());
        if (!match.hasMatch() || !ownEntry(entry, true))
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        const qint64 began = match.captured(2).toLongLong();
        if (!runEnded(pid, QDateTime::fromMSecsSinceEpoch(began)))
            continue;
        ended.emplace_back(pid, began);
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            removed << entry.absoluteFilePath();
    }
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = workName().match(entry.fileName());
        if (!match.hasMatch() || !ownEntry(entry, false))
            continue;
        const qint64 made = match.captured(1).toLongLong();
        const qint64 pid = match.captured(2).toLongLong();
        // A work file named at or after an ended run's start by a process of its id is that
        // run's; the clock in the name is the one the run's folder was named by.
        const bool left = std::any_of(ended.begin(), ended.end(), [&](const auto& run) {
            return run.first == pid && made >= run.second;
        });
        if (left && QFile::remove(entry.absoluteFilePath()))
            removed << entry.absoluteFilePath();
    }
    removed << removeLeftoversBeside(work);
    // Where orvane_cli keeps a failed result: its spare copies, made before each try.
    removed << removeLeftoversBeside(QDir(work).filePath(QStringLiteral("kept")));
    removed << removeLeftoversBeside(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    for (const QString& path : removed)
        qCDebug(lcFfmpeg).noquote() << "work files: removed what an ended run left:" << path;
    return removed;
}

} // namespace orvane::ffmpeg
