#include "testing/hostile_files.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::testing {

QByteArray deeplyNestedJson(int levels) {
    return "{\"a\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
}

void makeHostileFile(const QString& path, const QString& kind) {
    const QByteArray name = QFile::encodeName(path);
    QFile::remove(path);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("huge")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 30));
    } else if (kind == QLatin1String("deep")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(deeplyNestedJson()) > 0);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such hostile file: %1").arg(kind)));
    }
}

void releaseFifo(const QString& path) {
    // Succeeds only while a reader has the pipe open (or waits in opening it).
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace orvane::testing
