/*
 * Times reads from the password-protected resource archive at three depths: one raw entry, a
 * picture decoded from an entry, and the language table. The benchmarks fetch the shared reader
 * before their timed loop, so opening the archive stays out of the figures. A read or decode that
 * fails ends its benchmark with an error instead of timing the failure.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "build_config.h"
#include "resources/archive_picture.h"
#include "resources/resources.h"

namespace {

const std::string kArchive = std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat";

WorkSpace::ZipReader& Reader() {
    static WorkSpace::ZipReader reader;
    // The open is tried again on the next call if it failed, so a missing archive shows up in the
    // benchmarks as an unreadable entry.
    if (!reader.IsOpen())
        reader.Open(kArchive, BLOBS_ARCHIVE_PASSWORD);
    return reader;
}

// One whole read: lookup from the first entry, decrypt, inflate, CRC check, free.
void BM_ReadEntry(benchmark::State& state, const char* name) {
    WorkSpace::ZipReader& reader = Reader();
    uint32_t size = 0;
    for (auto _ : state) {
        const uint8_t* bytes = reader.ReadEntry(name, size);
        if (bytes == nullptr) {
            state.SkipWithError("entry not readable");
            break;
        }
        benchmark::DoNotOptimize(bytes);
        // Freed inside the loop, so that each iteration pays for a full read and no buffer is
        // carried into the next.
        reader.FreeEntry();
    }
    // The entry is the same in each iteration, so the size from the last read stands for them all.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK_CAPTURE(BM_ReadEntry, cube_map, "Resource/Blobs_0.blb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEntry, error_picture, "Resource/EnglishErrorFone.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEntry, language_file, "Resource/Language_ru.csv")
    ->Unit(benchmark::kMicrosecond);

void BM_LoadArchivePicture(benchmark::State& state) {
    WorkSpace::ZipReader& reader = Reader();
    for (auto _ : state) {
        auto picture = LoadArchivePicture("Resource/EnglishErrorFone.png", &reader);
        if (picture == nullptr || !picture->IsOk()) {
            state.SkipWithError("picture not decoded");
            break;
        }
        benchmark::DoNotOptimize(picture.get());
    }
}
BENCHMARK(BM_LoadArchivePicture)->Unit(benchmark::kMillisecond);

void BM_LoadLanguageTexts(benchmark::State& state) {
    setenv("LANG", "ru_RU.UTF-8", 1);
    setenv("BLOBS_REGISTRY_FILE", "/nonexistent", 1);
    WorkSpace::ZipReader& reader = Reader();
    for (auto _ : state) {
        WorkSpace::Translate::TextStorage table;
        LoadLanguageTexts(reader, table);
        if (table.Count() != 54) {
            state.SkipWithError("language file not loaded");
            break;
        }
    }
}
BENCHMARK(BM_LoadLanguageTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
