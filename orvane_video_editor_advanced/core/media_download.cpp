/*
 * Runs a media download through an entry point looked up in a separate module, and lets a
 * coroutine wait for it. The call hands the module its callbacks, keeps the returned transfer
 * object while it is suspended, and turns a reported failure into an exception. The outcome
 * crosses over in a small QObject owned by the coroutine, which the callback reaches only through
 * a guarded pointer.
 */
#include "orvane_video_editor_advanced/core/media_download.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_video_editor_advanced/core/download_transfer.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"
#include "platform/modules/own_module.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <memory>

namespace orvane::timeline {

namespace {

// Loaded on the first download and kept.
StartDownload downloadsModule() {
    // A failed lookup is kept too: the warning is logged once and later downloads stop at the
    // missing-module message without another try.
    static const StartDownload start = [] {
        QString error;
        auto entry = reinterpret_cast<StartDownload>(platform::resolveOwnModule(
            ORVANE_DOWNLOADS_MODULE, ORVANE_DOWNLOADS_BUILD_PATH, kStartDownloadSymbol, &error));
        if (!entry)
            qCWarning(lcTimeline).noquote() << "download: no downloads module:" << error;
        return entry;
    }();
    return start;
}

// Told by the transfer that it ended, for the download to await.
class DownloadEnd : public QObject {
    Q_OBJECT
public:
    DownloadOutcome outcome;
    bool hasEnded = false;
signals:
    void ended();
};

// The transfer may end from inside one of its own signals; it is deleted once that has returned.
struct LaterDelete {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

// Locals go in reverse order, so `transfer` is let go before `end`. Its deletion is only queued,
// and a report arriving after that finds the QPointer null and returns.
QCoro::Task<QString> downloadMedia(QUrl link, DownloadProgress onProgress, DownloadLimits limits,
                                   QString folder) {
    if (link.scheme().isEmpty() || !isWebScheme(link.scheme()))
        throw ffmpeg::CameraMediaException(QString::fromUtf8(notAWebLink));
    const StartDownload start = downloadsModule();
    if (!start)
        throw ffmpeg::CameraMediaException(QString::fromUtf8(downloadsMissing));
    auto end = std::make_unique<DownloadEnd>();
    DownloadCalls calls;
    calls.progress = std::move(onProgress);
    calls.folder = std::move(folder);
    calls.ended = [end = QPointer<DownloadEnd>(end.get())](const DownloadOutcome& outcome) {
        if (!end)
            return;
        end->outcome = outcome;
        end->hasEnded = true;
        emit end->ended();
    };
    std::unique_ptr<QObject, LaterDelete> transfer(start(link, limits, std::move(calls)));
    // start() may report the end before it returns. The signal has then already fired, and
    // awaiting it would never resume.
    if (!end->hasEnded) {
        auto ending = qCoro(end.get(), &DownloadEnd::ended);
        co_await std::move(ending);
    }
    if (end->outcome.failure)
        throw ffmpeg::CameraMediaException(*end->outcome.failure);
    co_return end->outcome.target;
}

// Units are powers of 1024 with up to three significant digits: 8 << 30 reads "8 GB", 1572864
// reads "1.5 MB".
QString downloadTooLarge(qint64 largest) {
    const auto in = [largest](int shift, const char* unit) {
        return QStringLiteral("%1 %2").arg(
            QString::number(double(largest) / double(qint64(1) << shift), 'g', 3),
            QLatin1String(unit));
    };
    const QString most = largest >= (qint64(1) << 30)   ? in(30, "GB")
                         : largest >= (qint64(1) << 20) ? in(20, "MB")
                                                        : in(10, "KB");
    return QStringLiteral("The file at that link is larger than %1, the most a download may bring.")
        .arg(most);
}

} // namespace orvane::timeline

#include "media_download.moc"
