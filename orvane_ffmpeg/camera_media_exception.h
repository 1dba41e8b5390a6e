#pragma once
#include <QString>
#include <exception>

namespace orvane::ffmpeg {

// The one exception whose text the user reads: `message` is a finished English sentence.
class CameraMediaException : public std::exception {
public:
    explicit CameraMediaException(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace orvane::ffmpeg
