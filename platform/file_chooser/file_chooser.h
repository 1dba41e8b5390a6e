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

    // The dialog's filter line: "Sounds (*.m4a *.mp3 ...)".
    QString filter() const;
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
