#pragma once
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace orvane::platform {

// One kind of file an open dialog offers: its label, MIME types and name endings.
struct FileTypeGroup {
    QString label;
    QStringList mimeTypes;
    QStringList extensions; // without the dot
    // The dialog's title, saying what it asks ("Open a video", "Add a sound").
    QString title;
    // The kind of file whose folder is remembered: the dialog opens where the last file of
    // that kind was chosen. Empty: the home folder.
    QString place;

    // The dialog's filter line: "Sounds (*.m4a *.mp3 ...)".
    QString filter() const;
    // The same group under another title.
    FileTypeGroup titled(QString newTitle) const;
};

// The groups the editors ask for: one list of endings per kind, each under the label its dialog
// shows.
namespace FileTypes {
FileTypeGroup sounds(const char* label = "Sounds");
// The sound editor's "Add a sound": the sounds and mp4, whose sound is taken.
FileTypeGroup soundsToAdd();
FileTypeGroup images(const char* label = "Images");
FileTypeGroup videos(const char* label = "Videos");
} // namespace FileTypes

// Lets the user choose one existing file. Answers its path, or nothing when cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual QCoro::Task<std::optional<QString>> openFile(const QWidget* context,
                                                         FileTypeGroup group) = 0;
    // Lets the user choose several existing files; their paths in the dialog's order, empty
    // when cancelled. Choosers that know only one file answer one.
    virtual QCoro::Task<QStringList> openFiles(const QWidget* context, FileTypeGroup group);
    // Asks where a new file goes, suggesting the name `suggested`; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(const QWidget* context, QString suggested,
                                                         FileTypeGroup group);

    // Where a dialog for files of `place` opens: the folder of the last one chosen, kept in the
    // settings, while it is still there; else the home folder.
    static QString startFolder(const QString& place);
    static void rememberFolder(const QString& place, const QString& chosenPath);

    // The chooser of this process: a DialogFileChooser unless replaced.
    static FileChooser& instance();
    static void setInstance(std::unique_ptr<FileChooser> chooser);
};

// The desktop's open-file dialog, window-modal over the window that holds the context. It
// always asks the person: tests answer through a ScriptedFileChooser instead.
class DialogFileChooser : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> openFile(const QWidget* context,
                                                 FileTypeGroup group) override;
    QCoro::Task<QStringList> openFiles(const QWidget* context, FileTypeGroup group) override;
    QCoro::Task<std::optional<QString>> saveFile(const QWidget* context, QString suggested,
                                                 FileTypeGroup group) override;
};

// Answers from a list given in advance, one per question (nothing once it runs out), and
// remembers what was asked: for tests, which cannot click through a dialog.
class ScriptedFileChooser : public FileChooser {
public:
    explicit ScriptedFileChooser(QList<std::optional<QString>> answers = {})
        : m_answers(std::move(answers)) {}
    QCoro::Task<std::optional<QString>> openFile(const QWidget* context,
                                                 FileTypeGroup group) override;
    void answer(std::optional<QString> path) { m_answers.append(std::move(path)); }
    // Answers for openFiles and saveFile, in their own queues.
    void answerFiles(QStringList paths) { m_files.append(std::move(paths)); }
    void answerSave(std::optional<QString> path) { m_saves.append(std::move(path)); }
    QCoro::Task<QStringList> openFiles(const QWidget* context, FileTypeGroup group) override;
    QCoro::Task<std::optional<QString>> saveFile(const QWidget* context, QString suggested,
                                                 FileTypeGroup group) override;
    // The names saveFile suggested, in order.
    const QStringList& suggested() const { return m_suggested; }
    const QList<FileTypeGroup>& asked() const { return m_asked; }

private:
    QList<std::optional<QString>> m_answers;
    QList<FileTypeGroup> m_asked;
    QList<QStringList> m_files;
    QList<std::optional<QString>> m_saves;
    QStringList m_suggested;
};

} // namespace orvane::platform
