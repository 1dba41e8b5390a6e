#include "orvane_video_editor_advanced/core/download_transfer.h"

#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace orvane::timeline {
namespace {

// One transfer from request to file. It ends once, with the file in place or a sentence; either
// way the connection is closed and no partial file is left.
class DownloadJob : public QObject {
public:
    DownloadJob(QUrl link, DownloadLimits limits, DownloadCalls calls)
        : m_link(std::move(link)), m_current(m_link), m_onProgress(std::move(calls.progress)),
          m_onEnded(std::move(calls.ended)), m_folder(std::move(calls.folder)), m_limits(limits) {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(int(std::max<qint64>(1, m_limits.quiet.count())));
        connect(&m_quiet, &QTimer::timeout, this, [this] { fail(QString::fromUtf8(linkSilent)); });
        m_pace.setInterval(int(std::max<qint64>(1, m_limits.slowWindow.count())));
        connect(&m_pace, &QTimer::timeout, this, [this] { checkPace(); });
    }

    // Deleting a job that is still running drops the connection without calling m_onEnded.
    ~DownloadJob() override { dropReply(); }

    void start() {
        QNetworkRequest request(m_link);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("OrvanePlexa/1.0"));
        // The bytes as the server keeps them: no transparent unpacking, so the stated length is
        // the length that arrives.
        request.setRawHeader("Accept-Encoding", "identity");
        // Under this policy Qt waits at each redirect until redirectAllowed is emitted, which
        // gives redirect the chance to refuse the address first.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(m_limits.redirects);
        m_reply = m_client.get(request);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { checkHead(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { takePieces(); });
        connect(m_reply, &QNetworkReply::redirected, this,
                [this](const QUrl& to) { redirect(to); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { complete(); });
        m_quiet.start();
    }

private:
    // Vets the next address of a redirect: web schemes only, never from https down to http,
    // and only so many hops. Gives whether it may be followed; a refusal ends the download.
    bool mayFollow(const QUrl& to) {
        // Only the step from the current address to the next is judged here; the hops are counted
        // in checkHead.
        if (!mayRedirect(m_current, to)) {
            qCDebug(lcTimeline).noquote()
                << "download: refused the redirect from" << m_current.toDisplayString() << "to"
                << to.toDisplayString();
            fail(QString::fromUtf8(redirectRefused));
            return false;
        }
        return true;
    }

    void redirect(const QUrl& to) {
        // A refusal has already run end and cleared m_reply, so this must return before the emit
        // below.
        if (m_ended || !mayFollow(to))
            return;
        // The next hop is judged, and a relative location resolved, against this address. Clearing
        // m_headChecked makes checkHead look at the new answer's head as well.
        m_current = to;
        m_headChecked = false;
        m_quiet.start();
        emit m_reply->redirectAllowed();
    }

    // The answer's head: refused unless it is a 200 with something that is not a page or data.
    void checkHead() {
        if (m_ended || m_headChecked || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        const int code = status.toInt();
        if (code >= 100 && code < 200)
            return; // an interim answer; the real one follows
        const QByteArray location = m_reply->rawHeader("location");
        if (code >= 300 && code < 400 && !location.isEmpty()) {
            // A redirect: the answer comes later, from the next address.
            m_redirected = true;
            m_quiet.start();
            if (++m_hops > m_limits.redirects)
                return fail(QString::fromUtf8(tooManyRedirects));
            mayFollow(redirectTarget(m_current, location));
            return;
        }
        m_headChecked = true;
        m_redirected = false;
        m_quiet.start();
        if (code != 200)
            return fail(QStringLiteral("The link answered %1.").arg(code));
        const QString type = QString::fromLatin1(m_reply->rawHeader("content-type")).toLower();
        if (isPageOrData(type))
            return fail(QString::fromUtf8(webPageNotMedia));
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() >= 1)
            m_expected = length.toLongLong();
        // Refused before a byte is stored when the head says so.
        if (m_expected && *m_expected > m_limits.largest)
            return fail(downloadTooLarge(m_limits.largest));
        if (m_limits.minimumRate > 0 && m_limits.slowWindow.count() > 0) {
            m_receivedAtPace = m_received;
            m_pace.start();
        }
        m_target = freshFile(downloadExtension(m_link, type), m_folder);
        m_file.setFileName(partialFile(m_target));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            qCDebug(lcTimeline).noquote()
                << "download: cannot write" << m_file.fileName() << ":" << m_file.errorString();
            return fail(QString::fromUtf8(downloadNotStored));
        }
    }

    void takePieces() {
        checkHead();
        if (m_ended || !m_headChecked)
            return;
        const QByteArray piece = m_reply->readAll();
        if (piece.isEmpty())
            return;
        m_quiet.start();
        errno = 0;
        if (m_file.write(piece) != piece.size()) {
            const int error = errno;
            qCDebug(lcTimeline).noquote()
                << "download: cannot write" << m_file.fileName() << ":" << m_file.errorString();
            return fail(notStored(error));
        }
        m_received += piece.size();
        if (m_expected && m_received > *m_expected)
            return fail(QString::fromUtf8(downloadOverlong));
        if (m_received > m_limits.largest)
            return fail(downloadTooLarge(m_limits.largest));
        if (m_onProgress)
            m_onProgress(m_expected ? std::optional<double>(
                                          std::min(1.0, double(m_received) / double(*m_expected)))
                                    : std::nullopt);
    }

    // Once a window: what came in it must reach the least rate.
    void checkPace() {
        if (m_ended)
            return;
        const qint64 least = m_limits.minimumRate * m_limits.slowWindow.count() / 1000;
        if (m_received - m_receivedAtPace < least) {
            qCDebug(lcTimeline).noquote()
                << "download: only" << m_received - m_receivedAtPace << "bytes in"
                << m_limits.slowWindow.count() << "ms from" << m_current.toDisplayString();
            return fail(QString::fromUtf8(downloadTooSlow));
        }
        m_receivedAtPace = m_received;
    }

    // A full disk or a file size limit is said as such: the user can make room. The system's
    // words are taken from errno: Qt's for a failed buffered write are "Unknown error".
    QString notStored(int error) const {
        return ffmpeg::failureSentence(QString::fromUtf8(downloadNotStored),
                                       error ? QString::fromLocal8Bit(std::strerror(error))
                                             : m_file.errorString());
    }

    void complete() {
        if (m_ended)
            return;
        const QNetworkReply::NetworkError error = m_reply->error();
        if (error == QNetworkReply::TooManyRedirectsError)
            return fail(QString::fromUtf8(tooManyRedirects));
        if (error == QNetworkReply::InsecureRedirectError)
            return fail(QString::fromUtf8(redirectRefused));
        if (error == QNetworkReply::NoError) {
            takePieces();
            if (m_ended)
                return;
        } else {
            checkHead();
            if (m_ended)
                return;
        }
        if (!m_headChecked) {
            qCDebug(lcTimeline).noquote()
                << "download:" << m_reply->errorString() << "after" << m_hops << "redirects";
            // A redirect the client did not follow on its own (one back to the same address).
            if (m_redirected)
                return fail(QString::fromUtf8(tooManyRedirects));
            return fail(QString::fromUtf8(linkUnreachable));
        }
        if (error != QNetworkReply::NoError || (m_expected && m_received < *m_expected)) {
            qCDebug(lcTimeline).noquote()
                << "download: broke off after" << m_received << "bytes:" << m_reply->errorString();
            return fail(QString::fromUtf8(downloadBroken));
        }
        errno = 0;
        const bool flushed = m_file.flush();
        const int writeError = errno;
        m_file.close();
        if (!flushed || m_file.error() != QFileDevice::NoError) {
            qCDebug(lcTimeline).noquote()
                << "download: cannot finish" << m_file.fileName() << ":" << m_file.errorString();
            return fail(notStored(writeError));
        }
        if (!QFile::rename(m_file.fileName(), m_target)) {
            qCDebug(lcTimeline).noquote() << "download: cannot rename" << m_file.fileName();
            return fail(QString::fromUtf8(downloadNotStored));
        }
        end();
    }

    void fail(const QString& sentence) {
        // The first failure wins; later ones change neither the sentence nor the outcome.
        if (m_ended)
            return;
        m_failure = sentence;
        if (m_file.isOpen())
            m_file.close();
        // The name is empty until checkHead has chosen one, so an earlier failure has no file to
        // remove. It is tested apart from isOpen because complete closes the file before its last
        // checks.
        if (!m_file.fileName().isEmpty())
            QFile::remove(m_file.fileName());
        // An outcome carries either a path or a sentence, not both.
        m_target.clear();
        end();
    }

    void end() {
        m_ended = true;
        m_quiet.stop();
        m_pace.stop();
        dropReply();
        if (m_onEnded)
            m_onEnded({m_target, m_failure});
    }

    void dropReply() {
        if (!m_reply)
            return;
        // Deleting the reply closes its connection; done later, because this may run inside
        // one of its own signals.
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }

    QNetworkAccessManager m_client;
    QPointer<QNetworkReply> m_reply;
    QUrl m_link;
    QUrl m_current;
    DownloadProgress m_onProgress;
    std::function<void(const DownloadOutcome&)> m_onEnded;
    QString m_folder;
    DownloadLimits m_limits;
    QTimer m_quiet;
    QTimer m_pace;
    qint64 m_receivedAtPace = 0;
    QFile m_file;
    QString m_target;
    std::optional<QString> m_failure;
    std::optional<qint64> m_expected;
    qint64 m_received = 0;
    int m_hops = 0;
    bool m_headChecked = false;
    bool m_redirected = false; // the last head was a redirect
    bool m_ended = false;
};

} // namespace
} // namespace orvane::timeline

extern "C" Q_DECL_EXPORT QObject* orvane_start_download(const QUrl& link,
                                                        orvane::timeline::DownloadLimits limits,
                                                        orvane::timeline::DownloadCalls calls) {
    // The job has no parent and does not delete itself, so the caller owns it. It needs a running
    // event loop on this thread for its signals and timer.
    auto* job = new orvane::timeline::DownloadJob(link, limits, std::move(calls));
    job->start();
    return job;
}
