#pragma once
#include <QByteArray>
#include <QString>

namespace orvane::testing {

// Puts at `path` an input a careless reader hangs or dies on, where a file is expected:
// "fifo" (a named pipe no one writes to: opening it blocks), "zero" (a link to /dev/zero,
// which never ends), "huge" (a sparse file of 1 GB that takes no room on the disk) or "deep"
// (JSON nested 100,000 levels deep, nothing else wrong with it). Fails the test when it cannot.
void makeHostileFile(const QString& path, const QString& kind);

// An MP4 of 1 s (video and sound, its index first) made with ffmpeg, then changed the way a
// damaged or crafted file is: "zero timescale" (its video track counts time in units of 1/0 s,
// and so does the whole), "cut moov" (cut off halfway through its index) or "endless" (its
// header says it lasts 2^32 - 1 seconds, some 136 years) or "huge size" (its track's headers
// claim 65535 x 65535 pixels). Fails the test when it cannot.
void makeCraftedMp4(const QString& path, const QString& kind);

// A JSON object that holds, under "a", `levels` lists one inside the other.
QByteArray deeplyNestedJson(int levels = 100'000);

// Lets a reader still blocked in opening the pipe at `path` go on (it reads an empty file),
// so a test that failed does not leave a thread that never ends. Harmless when none waits.
void releaseFifo(const QString& path);

} // namespace orvane::testing
