#pragma once
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace orvane::testing {

// Tiny media files made with the real ffmpeg and lavfi sources. Each returns the path of
// the new file inside `dir`; a failure of ffmpeg fails the calling test with its log.
QString makeVideo(const QString& dir, const QString& name, double seconds = 1.0,
                  bool withSound = true, int width = 160, int height = 90, int fps = 25,
                  const QStringList& extraOutputArgs = {});
QString makeTone(const QString& dir, const QString& name, double seconds = 1.0, int channels = 2,
                 int sampleRate = 44100, int frequency = 440);
QString makePicture(const QString& dir, const QString& name, int width = 160, int height = 90);
// A JPEG (made by ffmpeg) with the EXIF a camera writes, big-endian: its make, when it was
// taken ("2021:06:05 14:03:09", "+02:00") and where (GPS, 48° 51' 30" north).
QString makeCameraPhoto(const QString& dir, const QString& name, int width = 160, int height = 90);
// The JPEG with an EXIF block saying `orientation` (1 to 8), as a phone camera writes it.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation);
// The EXIF tags of a picture as ffprobe reads them from its frame ("DateTimeOriginal" ->
// "2021:06:05 14:03:09", "GPSLatitude" -> ...); empty when it has none or ffprobe fails.
QMap<QString, QString> pictureTags(const QString& path);

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes);

// A 160x90 video whose frames show their own numbers (0, 1, 2, ... in showing order) as ten
// black or white bars, the lowest bit at the left, which survive any encoding; with a tone.
// `rate` as ffmpeg writes it ("25", "30000/1001"). `variable`: the frames last 30 and 50 ms in
// turn instead (a start every 40 ms, the frame after 30 ms later). H.264 with B frames and a
// keyframe every 12 frames, so some cuts can be copies and most cannot.
QString makeNumberedVideo(const QString& dir, const QString& name, const QString& rate,
                          bool variable = false, double seconds = 4.0);
// The number a frame of such a video shows, at any size; -1 when the picture shows none.
int frameNumber(const QImage& frame);
// The numbers of every frame of a video, in showing order, as ffmpeg decodes them.
std::vector<int> frameNumbers(const QString& path);
// How many packets of the first picture stream an edit list hides (decoded, never shown).
int hiddenPictures(const QString& path);

// A voice-like sound: tones on a 150 Hz fundamental up to 900 Hz, rising and falling four
// times a second like syllables, after `leadSeconds` of nothing; `hiss` adds white noise of
// that amplitude above 3 kHz over the whole sound (so the lead holds only hiss), and
// `plosives` a short burst at two and a half times the level every 0.7 s. Mono, 44100 Hz.
QString makeSpeechLike(const QString& dir, const QString& name, double seconds,
                       double leadSeconds = 0, double hiss = 0, bool plosives = false,
                       double level = 1.0);

// A file's EBU R128 integrated loudness (LUFS) and true peak (dBTP) as ffmpeg's ebur128
// measures them from `fromMs` to `toMs` (to the end when below 0); NaN when it fails.
struct R128 {
    double integrated = 0;
    double truePeak = 0;
};
R128 ebur128Of(const QString& path, qint64 fromMs = 0, qint64 toMs = -1);
// The mean level (dB of full scale, ffmpeg's volumedetect) of the band lowHz..highHz from
// `fromMs` to `toMs`; NaN when it fails.
double bandLevel(const QString& path, qint64 fromMs, qint64 toMs, int lowHz, int highHz);

// Runs ffmpeg with `args` (after -hide_banner -loglevel error -y); returns whether it succeeded.
bool runFfmpeg(const QStringList& args, QString* log = nullptr);

} // namespace orvane::testing
