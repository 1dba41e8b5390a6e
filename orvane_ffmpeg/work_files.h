#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace orvane::ffmpeg {

// This user's own work folder: "camera-<user id>" under the temporary folder, made with its
// parents when missing, so it may be deleted between runs. The shared temporary folder is
// open to every local user, so the folder is made owner-only (0700) and checked before each
// use to be a real folder (not a link) that belongs to this user. Throws CameraMediaException
// with a sentence when it is not.
QString workFolder();

// A new, empty file in the work folder: "<ms since 1970>-<process id>-<counter>-<random>.<ext>",
// created exclusively (never through a link or over a file already there, whoever put it
// there), readable by this user alone. Two processes never get the same name. The run that
// writes it replaces the empty file. Throws CameraMediaException when no file can be made.
QString fresh(const QString& extension);

// A new, empty folder in the work folder: "<prefix>-<process id>-<random>", made exclusively
// (mkdir fails on anything already there) and readable by this user alone. What a run names
// inside it, a file the user named included, can clash with no other run. Throws
// CameraMediaException when no folder can be made.
QString freshFolder(const QString& prefix);

// A path as an FFmpeg argument: relative paths become absolute, so a name that starts with
// "-" is never read as an option and one with a ":" never as a protocol.
QString mediaArg(const QString& path);

// Why `path` cannot be read as media, as a sentence for the user: it exists but is a folder,
// a pipe, a device or a socket, whose reading would block or make no sense. Nothing for a
// regular file, a link to one, or a missing file (whose run fails with its own sentence).
std::optional<QString> notAFile(const QString& path);

// mediaArg() for a file that is read: throws CameraMediaException with notAFile()'s sentence
// before FFmpeg is started on something that is no file.
QString mediaInput(const QString& path);

// Whether `a` and `b` name the same file on the disk (same device and inode), also through
// hard and symbolic links. False when either is missing.
bool sameFile(const QString& a, const QString& b);

// Whether `path` lies inside this user's work folder (through no link out of it): the files
// the program made for itself, never one of the user's.
bool isWorkFile(const QString& path);

// Removes `path` when it is a work file (isWorkFile); anything else, the user's own source
// handed back unchanged included, is left alone. For a result once it is stored elsewhere.
void removeWorkFile(const QString& path);

// Removes a work file when the scope ends, unless keep() was called: a run that fails or is
// stopped leaves no partial file behind.
class WorkFileGuard {
public:
    explicit WorkFileGuard(QString path) : m_path(std::move(path)) {}
    ~WorkFileGuard();
    WorkFileGuard(const WorkFileGuard&) = delete;
    WorkFileGuard& operator=(const WorkFileGuard&) = delete;

    void keep() { m_path.clear(); }

private:
    QString m_path;
};

// FFmpeg's decoder for the picture in the file, told by its first bytes: "png", "mjpeg",
// "gif", "bmp", "webp" or "tiff". Nothing when the file cannot be read or holds none of them.
std::optional<QString> pictureDecoder(const QString& path);

// "-i" and the name of a still picture, read as that one file: a "%d" in its name is a
// character, never the pattern of a numbered sequence of files. The picture is decoded as what
// its bytes are, not what its name says: FFmpeg trusts the name, and a JPEG named .png (or a
// GIF named .jpg) then fails to decode on every loop of a still, for ever.
QStringList pictureInput(const QString& path);

// A hidden name beside `target` for a file still being written: ".<name>-<tag>.<suffix>" in
// the same folder, the name shortened (never inside a character) so the whole stays within the
// 255 bytes a file name may have; a target whose own name is that long still gets one.
QString besideName(const QString& target, const QString& tag);

// The id of the process that, by its name, made a file the program writes for a while and
// then renames or removes: a work file "<ms>-<pid>-<counter>-<random>.<ext>", a file beside a
// target ".<name>-<pid>-<random>[.partial][.<ext>]" (besideName with a FileBeside's or a
// partial file's tag) or a run's folder "run-<pid>-<ms>". Nothing for any other name.
std::optional<qint64> makerOf(const QString& fileName);

// Whether the process `pid` that made something last changed at `changed` has ended: no
// process of that id runs, or the one that does started after the change (the id was given
// again to another program).
bool runEnded(qint64 pid, const QDateTime& changed);

// Removes what killed runs left in `folder`: the hidden files beside a target (besideName's
// ".<name>-<pid>-<random>..." names) whose maker has ended. Only this user's own regular
// files, never through a link, never anything else. Returns the paths removed.
QStringList removeLeftoversBeside(const QString& folder);

// One run of a program that writes work files and may be killed (orvane_cli): a private folder
// "run-<pid>-<ms at start>" in the work folder that stands for the run while it goes on and is
// removed with everything in it at its end. A later run (or the program's start) that finds the
// folder of an ended run removes it and the work files that run made (its id, changed since
// its start): what a kill left behind. Work files of other programs, which drafts may name,
// are never taken this way.
class WorkRun {
public:
    // Throws CameraMediaException when the work folder cannot be used.
    WorkRun();
    ~WorkRun();
    WorkRun(const WorkRun&) = delete;
    WorkRun& operator=(const WorkRun&) = delete;

    // The run's own folder, for files that need a folder rather than a name.
    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

// What ended runs left: the work files and folders of ended WorkRuns in the work folder, and
// the files beside targets (removeLeftoversBeside) in the work folder and the temporary folder.
// Never throws; returns the paths removed.
QStringList removeLeftoversOfEndedRuns();

// A file that replaces `target` only once it is complete. It is written under a unique name
// beside the target (same folder, so the final rename is one step on one disk), created
// exclusively; commit() puts its bytes on the disk and renames it over the target. Until then
// the older target stays as it was, and a file never committed is removed when this goes
// away. A link at the target is replaced, never written through. What killed writers left
// beside targets in that folder goes first (removeLeftoversBeside).
class FileBeside {
public:
    // Throws CameraMediaException when nothing can be made in the target's folder.
    explicit FileBeside(const QString& target);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // Where to write: same folder and extension as the target, hidden name.
    const QString& path() const { return m_path; }
    const QString& target() const { return m_target; }

    // Throws CameraMediaException "Could not write <target>." when the rename fails.
    void commit();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

// Copies the bytes of `from` into `to` (made or emptied), piece by piece; false on any failure.
bool copyBytes(const QString& from, const QString& to);

// Puts a finished work file at `target`: renamed when both are on one disk, else copied
// through a FileBeside. The work file is gone afterwards either way. Throws
// CameraMediaException "Could not write <target>." when it cannot be done; the older target
// then stays as it was.
void moveInto(const QString& made, const QString& target);

} // namespace orvane::ffmpeg
