/*
 * Checks, on hand-made byte strings, how the framing of H.264 packets is read from extradata and
 * which packets may be left out of decoding. Small builders put NAL units together in either
 * framing, and each test function runs once for every row of the `_data` function that shares its
 * name. Most rows expecting false hold a packet that must be decoded or whose framing breaks.
 */
#include "platform/video_player/h264_nal.h"

#include <QTest>
#include <vector>

using Bytes = std::vector<uint8_t>;
Q_DECLARE_METATYPE(Bytes)

namespace {

// NAL header bytes: nal_ref_idc in bits 5-6, the type in bits 0-4.
constexpr uint8_t kUnreferencedSlice = 0x01;
// 0x41 is 010 00001 in binary: nal_ref_idc 2, type 1. It differs from the slice above only in the
// reference bits.
constexpr uint8_t kReferencedSlice = 0x41;
constexpr uint8_t kIdrSlice = 0x65;
constexpr uint8_t kSei = 0x06;
constexpr uint8_t kSps = 0x67;
constexpr uint8_t kPps = 0x68;
constexpr uint8_t kDelimiter = 0x09;

// One NAL unit of `header` and a few payload bytes, after a length of `lengthSize` bytes or,
// with 0, a four-byte start code.
Bytes unit(uint8_t header, int lengthSize = 4) {
    const Bytes payload{header, 0x9a, 0x21, 0x7f};
    Bytes out;
    if (lengthSize == 0) {
        out = {0, 0, 0, 1};
    } else {
        // Most significant byte first: the payload of 4 bytes gets the length 00 00 00 04 with
        // `lengthSize` 4, and 00 04 with 2.
        for (int i = lengthSize - 1; i >= 0; --i)
            out.push_back(uint8_t(payload.size() >> (8 * i)));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

class H264NalTest : public QObject {
    Q_OBJECT
private slots:
    void lengthSizeComesFromTheAvcRecord_data() {
        QTest::addColumn<Bytes>("extradata");
        QTest::addColumn<int>("size");
        // Only the low two bits of the fifth byte count: 0xff gives 3 + 1 = 4, 0xfd gives 1 + 1 =
        // 2 and 0xfc gives 0 + 1 = 1.
        QTest::newRow("avcC, 4 bytes") << Bytes{1, 0x64, 0, 0x1f, 0xff, 0xe1, 0} << 4;
        QTest::newRow("avcC, 2 bytes") << Bytes{1, 0x64, 0, 0x1f, 0xfd, 0xe1, 0} << 2;
        QTest::newRow("avcC, 1 byte") << Bytes{1, 0x4d, 0, 0x1e, 0xfc, 0xe1, 0} << 1;
        QTest::newRow("start codes in line") << Bytes{0, 0, 0, 1, kSps, 0x64, 0} << 0;
        QTest::newRow("no extradata") << Bytes{} << 0;
        QTest::newRow("too short for a record") << Bytes{1, 0x64, 0} << 0;
    }
    void lengthSizeComesFromTheAvcRecord() {
        QFETCH(Bytes, extradata);
        QFETCH(int, size);
        QCOMPARE(orvane::platform::h264::nalLengthSize(extradata), size);
    }

    void onlyAPictureNothingNeedsMayBeLeftOut_data() {
        QTest::addColumn<Bytes>("packet");
        QTest::addColumn<int>("lengthSize");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("unreferenced slice") << unit(kUnreferencedSlice) << 4 << true;
        QTest::newRow("with SEI and a delimiter")
            << join({unit(kDelimiter), unit(kSei), unit(kUnreferencedSlice)}) << 4 << true;
        QTest::newRow("two unreferenced slices")
            << join({unit(kUnreferencedSlice), unit(kUnreferencedSlice)}) << 4 << true;
        QTest::newRow("two-byte lengths") << unit(kUnreferencedSlice, 2) << 2 << true;
        QTest::newRow("start codes")
            << join({unit(kSei, 0), unit(kUnreferencedSlice, 0)}) << 0 << true;
        QTest::newRow("three-byte start code")
            << Bytes{0, 0, 1, kUnreferencedSlice, 0x9a, 0x21} << 0 << true;
        QTest::newRow("referenced slice") << unit(kReferencedSlice) << 4 << false;
        QTest::newRow("IDR") << unit(kIdrSlice) << 4 << false;
        QTest::newRow("one slice of two referenced")
            << join({unit(kUnreferencedSlice), unit(kReferencedSlice)}) << 4 << false;
        QTest::newRow("parameter sets in line")
            << join({unit(kSps), unit(kPps), unit(kUnreferencedSlice)}) << 4 << false;
        QTest::newRow("no slice") << join({unit(kDelimiter), unit(kSei)}) << 4 << false;
        // 0x81 is the unreferenced slice with the top bit set, so that bit alone turns the answer
        // to false.
        QTest::newRow("forbidden bit set") << unit(0x81) << 4 << false;
        Bytes cut = unit(kUnreferencedSlice);
        // The length still says 4 while 3 bytes follow it.
        cut.pop_back();
        QTest::newRow("length past the end") << cut << 4 << false;
        QTest::newRow("zero length") << Bytes{0, 0, 0, 0} << 4 << false;
        // No unit breaks the framing here; the answer is false because no slice was seen.
        QTest::newRow("empty") << Bytes{} << 4 << false;
        // The start code 00 00 00 01 reads as a length of 1, and the byte after it passes for an
        // unreferenced slice. The 3 bytes left are too few for another length, and that makes the
        // answer false.
        QTest::newRow("read with the wrong framing") << unit(kUnreferencedSlice, 0) << 4 << false;
    }
    void onlyAPictureNothingNeedsMayBeLeftOut() {
        QFETCH(Bytes, packet);
        QFETCH(int, lengthSize);
        QFETCH(bool, leftOut);
        QCOMPARE(orvane::platform::h264::isUnreferencedPicture(packet, lengthSize), leftOut);
    }
};

QTEST_APPLESS_MAIN(H264NalTest)
#include "h264_nal_test.moc"
