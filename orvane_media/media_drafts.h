#pragma once
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvane::media {

// One editor's unfinished work on one source: a JSON object, keys in the order written.
using DraftDocument = nlohmann::ordered_json;

// The one store of drafts: "<key>.json" files in the "drafts" folder of the application's data
// folder. Saving returns at once; the newest document of each key is written soon after on a
// background thread, at most one write per key at a time, each replacing the file whole. No
// operation throws: a lost save, an unreadable draft or a failed clear is one "drafts: " log
// line. Use from one thread (the UI thread) only.
class MediaDrafts : public QObject {
    Q_OBJECT
public:
    static MediaDrafts& instance();

    // `folder` empty: "drafts" in the application's data folder, found on first use.
    explicit MediaDrafts(QString folder = {});

    // "<editor>-<first 20 hex digits of the SHA-1 of the source's UTF-8>".
    static QString keyOf(const QString& editor, const QString& source);

    void save(const QString& editor, const QString& source, DraftDocument document);
    // The newest document saved for the key (from memory while it is pending or being
    // written), or nothing when there is none or it is not a JSON object.
    QCoro::Task<std::optional<DraftDocument>> load(QString editor, QString source);
    // Forgets the document in memory and on disk; waits for a write under way first.
    QCoro::Task<> clear(QString editor, QString source);
    // Blocking: every pending document is on disk when it returns. For the program's exit,
    // when no event loop will run the background writes any more.
    void flush();

    QString folder();
    bool isWriting() const { return !m_writers.isEmpty(); }
    // Writes attempted since the store was made.
    qint64 writeCount() const { return m_writeCount; }

signals:
    // A write of `key` has ended (its file is in place unless a "drafts: " line said otherwise).
    void written(const QString& key);
    // The write loop of `key` has ended: nothing of it is pending or being written.
    void settled(const QString& key);

private:
    QCoro::Task<> writeLoop(QString key);

    QString m_folder;
    QHash<QString, DraftDocument> m_pending;
    // Taken from pending and not yet in place on disk; shared with the writing thread.
    QHash<QString, std::shared_ptr<const DraftDocument>> m_writing;
    QSet<QString> m_writers;
    QHash<QString, QFuture<QString>> m_inFlight;
    qint64 m_writeCount = 0;
    bool m_swept = false;
};

} // namespace orvane::media
