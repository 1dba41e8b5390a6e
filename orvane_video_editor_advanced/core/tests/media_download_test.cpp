/*
 * Runs downloadMedia against a small HTTP server on the loopback address and checks the saved
 * file, the progress reports and the failure sentences. initTestCase fills a table of routes, each
 * answering in one particular way, and the data rows pick routes by path. A test waits for the
 * download with await, or for its failure with awaitError, then looks into the temporary folder
 * for what was left behind. The server and that folder are shared by the tests, so a test that
 * receives a file has to remove it before the next one looks.
 */
#include "orvane_video_editor_advanced/core/media_download.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/loopback_server.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace orvane::timeline;
using orvane::testing::await;
using orvane::testing::awaitError;
using orvane::testing::LoopbackServer;

namespace {

// 200 KB whose values repeat after 251 bytes: index 35 holds 245, index 36 wraps to 252 % 251 = 1.
// Since 251 does not divide the usual power-of-two buffer sizes, a block lost, doubled or swapped
// on the way changes the content and not just the length.
QByteArray mediaBytes() {
    QByteArray bytes(200 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// Gives bare file names, not paths, so callers compare with fileName(). It matches the prefix
// downloads are saved under, whatever the extension, so a half-written file with that prefix shows
// up too.
QStringList filesLeft() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .entryList(QStringList{"edit_*"}, QDir::Files);
}

} // namespace

class MediaDownloadTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Made in initTestCase and deleted in cleanupTestCase; it has no parent that would delete it.
    LoopbackServer* server = nullptr;
    // What a complete download must contain. The route handlers hold copies, which share one
    // buffer because QByteArray copies on write.
    const QByteArray body = mediaBytes();
    // Silence ends a download after 0.6 s; less than 1 KB in a second ends it too.
    const DownloadLimits quick{std::chrono::milliseconds(600), 5, 1024,
                               std::chrono::milliseconds(1000)};

private slots:
    // Runs once, before the first test. Two of the keys below, the ones with slashes or a
    // backslash in the name, are the decoded forms of paths the rows request with %2F and %5C.
    void initTestCase() {
        server = new LoopbackServer;
        const QByteArray bytes = body;
        // Builds a handler for a complete, correct answer, so that those routes differ in their
        // content type alone. Both lambdas capture by value because the handlers run long after
        // this function has returned.
        auto media = [bytes](const QByteArray& type) {
            return
                [bytes, type](QTcpSocket* s) { LoopbackServer::answer(s, "200 OK", type, bytes); };
        };
        server->routes["/video.MP4"] = media("application/octet-stream");
        server->routes["/file.data1"] = media("application/octet-stream");
        server->routes["/.mp4"] = media("video/mp4");
        server->routes["/video."] = media("video/mp4");
        server->routes["/clip/../../x.a/b"] = media("audio/mpeg");
        server->routes["/x.a\\b"] = media("audio/mpeg");
        // With std::nullopt for the length the head states no size. The progress test and the size
        // limit test both need a download whose end is not known in advance.
        server->routes["/stream"] = [bytes](QTcpSocket* s) {
            LoopbackServer::answer(s, "200 OK", "audio/mpeg", bytes, std::nullopt);
        };
        // These three links end in .mp4 and carry the full body, yet must be refused: the stated
        // type decides, not the extension.
        server->routes["/page.mp4"] = media("text/html; charset=utf-8");
        server->routes["/plain.mp4"] = media("text/plain");
        server->routes["/data.mp4"] = media("application/json");
        server->routes["/gone.mp4"] = [](QTcpSocket* s) {
            LoopbackServer::answer(s, "404 Not Found", "video/mp4", "");
        };
        // States 204800 bytes, sends 1000 and ends there, which must be told apart from
        // /stalls.mp4, where the same 1000 bytes are followed by silence on an open connection.
        server->routes["/short.mp4"] = [bytes](QTcpSocket* s) {
            LoopbackServer::answer(s, "200 OK", "video/mp4", bytes.left(1000), bytes.size());
        };
        // The reverse case: 1000 bytes stated, 204800 sent.
        server->routes["/long.mp4"] = [bytes](QTcpSocket* s) {
            LoopbackServer::answer(s, "200 OK", "video/mp4", bytes, 1000);
        };
        server->routes["/slow.mp4"] = [bytes](QTcpSocket* s) {
            // Four pieces, 30 ms apart.
            LoopbackServer::answer(s, "200 OK", "video/mp4", QByteArray(), bytes.size(), false);
            // The pieces start at 0, 51200, 102400 and 153600 and are 51200 bytes each, so
            // together they make exactly the stated length. The socket is the timers' context
            // object: if it is gone, the pending writes are dropped instead of using a dead
            // pointer.
            for (int i = 0; i < 4; ++i)
                QTimer::singleShot(30 * (i + 1), s, [s, bytes, i] {
                    s->write(bytes.mid(i * bytes.size() / 4, bytes.size() / 4));
                    s->flush();
                });
        };
        // Accepts the request and writes nothing, not even a head, so only the silence limit can
        // end the download.
        server->routes["/silent.mp4"] = [](QTcpSocket*) {};
        server->routes["/trickles.mp4"] = [](QTcpSocket* s) {
            // 20 bytes every 0.1 s, never silent for long: at that pace the megabyte it states
            // would take 14 hours. It gives up after 5 s, so a client without a least rate
            // ends too, broken off.
            LoopbackServer::answer(s, "200 OK", "video/mp4", QByteArray(), 1'000'000, false);
            // A child of the socket, so it stops and is deleted with it.
            auto* pieces = new QTimer(s);
            // Shared, because the count must live on after this handler has returned.
            auto sent = std::make_shared<int>(0);
            QObject::connect(pieces, &QTimer::timeout, s, [s, sent] {
                // Ticks 1 to 50 send 1000 bytes in all and tick 51 hangs up. The gaps of 100 ms
                // stay below the 600 ms of silence in the quick limits, while 200 bytes a second
                // is below their 1024, so the least rate has to end it.
                if (++*sent > 50)
                    return s->disconnectFromHost();
                s->write(QByteArray(20, 'x'));
                s->flush();
            });
            pieces->start(100);
        };
        // The last argument, false, leaves the connection open after 1000 bytes, as for the routes
        // that go on writing; here nothing follows.
        server->routes["/stalls.mp4"] = [bytes](QTcpSocket* s) {
            LoopbackServer::answer(s, "200 OK", "video/mp4", bytes.left(1000), bytes.size(), false);
        };
        server->routes["/moved.mp4"] = [](QTcpSocket* s) {
            s->write("HTTP/1.1 302 Found\r\nLocation: /video.MP4\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n\r\n");
            s->disconnectFromHost();
        };
        server->routes["/to-ftp.mp4"] = [](QTcpSocket* s) {
            s->write("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x.mp4\r\n"
                     "Content-Length: 0\r\n\r\n");
        };
        // Points back at itself, so the client ends only by limiting the redirects it follows.
        server->routes["/loop.mp4"] = [](QTcpSocket* s) {
            s->write("HTTP/1.1 302 Found\r\nLocation: /loop.mp4\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n\r\n");
            s->disconnectFromHost();
        };
    }
    void cleanupTestCase() { delete server; }

    // The link's extension wins over the type, as /video.MP4 is served as application/octet-stream
    // and still becomes mp4. When the link offers none that can be used, the type decides: "data1"
    // is too long, so /file.data1 becomes bin.
    void savedUnderTheRightExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::newRow("the link's, lower-cased") << "/video.MP4"
                                                 << "mp4";
        QTest::newRow("no extension: the type's") << "/stream"
                                                  << "mp3";
        QTest::newRow("too long an extension") << "/file.data1"
                                               << "bin";
        QTest::newRow("a dot first") << "/.mp4"
                                     << "mp4";
        QTest::newRow("an empty extension") << "/video."
                                            << "mp4";
        // Decoded, this name holds slashes and "..", and what follows its last dot is "a/b".
        // Neither may reach the saved path, so the extension comes from audio/mpeg.
        QTest::newRow("slashes in the name") << "/clip%2F..%2F..%2Fx.a%2Fb"
                                             << "mp3";
        QTest::newRow("a backslash in the extension") << "/x.a%5Cb"
                                                      << "mp3";
    }
    void savedUnderTheRightExtension() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        std::vector<std::optional<double>> reports;
        const QString file = await(downloadMedia(
            QUrl(server->url(path)), [&](std::optional<double> f) { reports.push_back(f); }));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        // Equality with the folder itself, not just a common beginning, shows that no part of the
        // link's path became a subfolder or led out of the folder.
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY2(QFileInfo(file).fileName().startsWith("edit_"), qPrintable(file));
        QCOMPARE(QFileInfo(file).suffix(), extension);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
        QVERIFY(!reports.empty());
        // Exactly one file: the finished one, with no partial copy beside it under another
        // extension.
        QCOMPARE(filesLeft(), QStringList{QFileInfo(file).fileName()});
        // Otherwise the next row would count this file as well.
        QFile::remove(file);
    }

    // The order of the two downloads matters: /stream comes second, so the last head the server
    // recorded is the one checked at the end.
    void progressWithAndWithoutALength() {
        std::vector<std::optional<double>> sized, unsized;
        QFile::remove(await(downloadMedia(QUrl(server->url("/slow.mp4")),
                                          [&](std::optional<double> f) { sized.push_back(f); })));
        QFile::remove(await(downloadMedia(QUrl(server->url("/stream")),
                                          [&](std::optional<double> f) { unsized.push_back(f); })));
        // The pieces come 30 ms apart so that there is more than one report to compare.
        QVERIFY(sized.size() > 1);
        for (size_t i = 0; i < sized.size(); ++i) {
            QVERIFY(sized[i].has_value());
            QVERIFY(*sized[i] > 0 && *sized[i] <= 1);
            // Equal neighbours are allowed, a step back is not.
            QVERIFY(i == 0 || *sized[i] >= *sized[i - 1]);
        }
        // Exact, since all 204800 of 204800 bytes have arrived by the last report.
        QCOMPARE(*sized.back(), 1.0);
        QVERIFY(!unsized.empty());
        for (const auto& f : unsized)
            QVERIFY(!f.has_value());
        QVERIFY(!server->heads.isEmpty());
        // The line breaks on both sides make this match a whole header line, not a part of a
        // longer one.
        QVERIFY2(server->heads.last().contains("\r\nUser-Agent: OrvanePlexa/1.0\r\n"),
                 server->heads.last().constData());
        QVERIFY(server->heads.last().startsWith("GET /stream HTTP/1.1\r\n"));
    }

    // Links that start with a slash are paths on the test server; the others are used as they
    // stand. The sentences are compared whole, so a change of wording in the constants is followed
    // here, but "The link answered 404." is spelled out.
    void everyFailureHasItsSentenceAndLeavesNoFile_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("ftp") << "ftp://127.0.0.1/video.mp4" << QString(notAWebLink);
        QTest::newRow("no scheme") << "127.0.0.1/video.mp4" << QString(notAWebLink);
        QTest::newRow("a file") << "file:///etc/passwd" << QString(notAWebLink);
        QTest::newRow("404") << "/gone.mp4"
                             << "The link answered 404.";
        QTest::newRow("html") << "/page.mp4" << QString(webPageNotMedia);
        QTest::newRow("plain text") << "/plain.mp4" << QString(webPageNotMedia);
        QTest::newRow("json") << "/data.mp4" << QString(webPageNotMedia);
        QTest::newRow("never answers") << "/silent.mp4" << QString(linkSilent);
        QTest::newRow("stops in the middle") << "/stalls.mp4" << QString(linkSilent);
        QTest::newRow("trickles for ever") << "/trickles.mp4" << QString(downloadTooSlow);
        QTest::newRow("shorter than stated") << "/short.mp4" << QString(downloadBroken);
        QTest::newRow("redirect to ftp") << "/to-ftp.mp4" << QString(redirectRefused);
        QTest::newRow("redirect to itself") << "/loop.mp4" << QString(tooManyRedirects);
        QTest::newRow("endless redirects") << "/hop" << QString(tooManyRedirects);
        // Port 1 on the loopback address, where normally nothing listens, so the connection is
        // refused at once.
        QTest::newRow("nobody listening") << "http://127.0.0.1:1/x.mp4" << QString(linkUnreachable);
    }
    void everyFailureHasItsSentenceAndLeavesNoFile() {
        QFETCH(QString, link);
        QFETCH(QString, sentence);
        const QUrl url(link.startsWith('/') ? server->url(link) : link);
        // A download that succeeds gives no error, and "no failure" then shows up in the
        // comparison instead of an empty optional being read. The quick limits keep the silent and
        // slow rows to about a second.
        QCOMPARE(awaitError(downloadMedia(url, {}, quick)).value_or("no failure"), sentence);
        // Holds also for the rows that broke off after some bytes had arrived.
        QCOMPARE(filesLeft(), QStringList());
    }

    // Past the largest size the download stops, whether the head said how much was coming
    // (refused before a byte is stored) or not (stopped on the way), and leaves nothing.
    void aDownloadLargerThanTheMostStopsAndLeavesNothing_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("the head says how large") << "/video.MP4";
        QTest::newRow("the head says nothing") << "/stream";
    }
    void aDownloadLargerThanTheMostStopsAndLeavesNothing() {
        QFETCH(QString, link);
        DownloadLimits limits;
        // 102400 bytes, which the sentence must give as 100 KB, counting 1024 to the KB.
        limits.largest = 100 * 1024; // the body is 200 KB
        std::vector<std::optional<double>> reports;
        QCOMPARE(awaitError(downloadMedia(
                                QUrl(server->url(link)),
                                [&](std::optional<double> f) { reports.push_back(f); }, limits))
                     .value_or("no failure"),
                 QString("The file at that link is larger than 100 KB, the most a download may "
                         "bring."));
        QCOMPARE(filesLeft(), QStringList());
        // Only the link with a stated length is refused before any progress. /stream may report
        // some before it passes the limit, so nothing is asked of its reports.
        if (link == "/video.MP4")
            QVERIFY(reports.empty());
        // The cast comes before the shift because 8 << 30 does not fit in an int. The result,
        // 8589934592, must be written in GB, so the unit follows the size.
        QCOMPARE(downloadTooLarge(qint64(8) << 30),
                 QString("The file at that link is larger than 8 GB, the most a download may "
                         "bring."));
    }

    // The client reads no more than the head promised and closes the connection, so what is
    // kept is the stated length, never the surplus.
    void aBodyLongerThanStatedIsCutToTheStatedLength() {
        const QString file = await(downloadMedia(QUrl(server->url("/long.mp4"))));
        QCOMPARE(QFileInfo(file).size(), qint64(1000));
        QFile::remove(file);
    }

    void redirectsAreFollowed() {
        const QString file = await(downloadMedia(QUrl(server->url("/moved.mp4"))));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
        QCOMPARE(QFileInfo(file).suffix(), QString("mp4")); // the link's own extension
        QFile::remove(file);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MediaDownloadTest)
#include "media_download_test.moc"
