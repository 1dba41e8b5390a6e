// MediaDrafts.save as the caller feels it (the store takes the document and returns; writing
// happens later), and how many writes a burst of saves of one key costs.

#include "orvane_media/media_drafts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using orvane::media::DraftDocument;
using orvane::media::MediaDrafts;

namespace {

// About the size of a sound editor's draft: a path, settings and a list of edit steps.
DraftDocument typicalDocument() {
    DraftDocument d;
    d["source"] = "/home/someone/Music/holiday recording.m4a";
    d["volume"] = 1.25;
    d["speed"] = 1.0;
    d["keepPitch"] = true;
    d["semitones"] = 0.0;
    DraftDocument steps = DraftDocument::array();
    for (int i = 0; i < 30; ++i)
        steps.push_back({{"kind", "cut"}, {"startMs", i * 1000}, {"endMs", i * 1000 + 500}});
    d["steps"] = steps;
    return d;
}

void spinUntilSettled(MediaDrafts& drafts) {
    while (drafts.isWriting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// The document is handed over by moving it, as editors do with the document they just built.
void BM_SaveOneKeyWhileItIsWritten(benchmark::State& state) {
    QTemporaryDir dir;
    MediaDrafts drafts(dir.path());
    const DraftDocument document = typicalDocument();
    std::vector<DraftDocument> copies(4096, document);
    size_t next = 0;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop
        drafts.save("audio_edit", "/home/someone/Music/holiday recording.m4a",
                    std::move(copies[next]));
        if (++next == copies.size()) {
            state.PauseTiming();
            spinUntilSettled(drafts);
            std::fill(copies.begin(), copies.end(), document);
            next = 0;
            state.ResumeTiming();
        }
    }
    spinUntilSettled(drafts);
}
BENCHMARK(BM_SaveOneKeyWhileItIsWritten)->Unit(benchmark::kMicrosecond);

// Each save is of a key with no write under way, so each one starts a write.
void BM_SaveStartingAWrite(benchmark::State& state) {
    QTemporaryDir dir;
    MediaDrafts drafts(dir.path());
    const DraftDocument document = typicalDocument();
    std::vector<DraftDocument> copies(64, document);
    size_t next = 0;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop
        drafts.save("audio_edit", QStringLiteral("/clip%1.m4a").arg(next % 8),
                    std::move(copies[next]));
        if (++next == copies.size()) {
            state.PauseTiming();
            spinUntilSettled(drafts);
            std::fill(copies.begin(), copies.end(), document);
            next = 0;
            state.ResumeTiming();
        }
        if (next % 8 == 0) {
            state.PauseTiming();
            spinUntilSettled(drafts);
            state.ResumeTiming();
        }
    }
    spinUntilSettled(drafts);
}
BENCHMARK(BM_SaveStartingAWrite)->Unit(benchmark::kMicrosecond);

void burstOfSaves() {
    std::printf("\nBurst of 1,000 saves of one key (5 runs)\n");
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir dir;
        MediaDrafts drafts(dir.path());
        const DraftDocument document = typicalDocument();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i) {
            DraftDocument d = document;
            d["volume"] = i;
            drafts.save("video_edit", "/clip.mp4", std::move(d));
        }
        const double savingMs = t.nsecsElapsed() / 1e6;
        spinUntilSettled(drafts);
        std::printf(
            "  run %d: %lld writes; the 1,000 saves took %.2f ms, all on disk after %.2f ms\n",
            run + 1, static_cast<long long>(drafts.writeCount()), savingMs, t.nsecsElapsed() / 1e6);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    burstOfSaves();
    return 0;
}
