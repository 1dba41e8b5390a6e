// The chunk walk of a WAV file, on any bytes: it must end, stay inside the file and claim no
// more sound than the file holds.
#include "platform/wav/wav_header.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const orvane::platform::WavHeader header = orvane::platform::readWavHeader(device);
    if (header.dataStart >= 0 && (header.dataStart > qint64(size) || header.dataBytes < 0 ||
                                  header.dataStart + header.dataBytes > qint64(size)))
        std::abort();
    return 0;
}
