// Time and peak memory of decoding one hostile picture as a user picture: the picture is
// written to a temporary file and decoded as the saver decodes one, then the decoding time and
// the process's peak memory are reported. The source builds for Windows too (psapi), for the
// same figures under Wine.
//   picture_decode_bench gif [frames] [width] [height] [noise]
//       an animated GIF of `frames` frames (one colour each, or with `noise` pixels of every
//       colour, which code to about 2 bits each), decoded at most 1920 x 1080
//   picture_decode_bench jpeg [width] [height] [max-width] [max-height]
//       a JPEG of one colour, decoded at most max-width x max-height
//   picture_decode_bench walk [width] [height]
//       the same JPEG's checks before decoding, and its portable decoding at 1/2, 1/4, 1/8

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h first: psapi needs its types.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "draw2d/jpeg_scan_walk.h"
#include "draw2d/picture_completeness.h"
#include "draw2d/picture_decoder.h"
#include "support/portable_test.h"
#include "support/test_pictures.h"

namespace {

double PeakMiB() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize / 1048576.0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
#endif
}

unsigned Argument(int argc, char** argv, int at, unsigned otherwise) {
    return argc > at ? static_cast<unsigned>(std::atoi(argv[at])) : otherwise;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The portable JPEG checks and reduced-scale decoding alone, in memory.
int Walk(unsigned width, unsigned height) {
    const std::vector<uint8_t> jpeg =
        test_support::SolidJpeg(width, height, {0x30, 0x60, 0xa0, 255});
    auto start = std::chrono::steady_clock::now();
    const bool complete = draw2d::PictureLooksComplete(jpeg.data(), jpeg.size());
    std::printf("JPEG of %u x %u (%zu bytes): checked (%s) in %.0f ms\n", width, height,
                jpeg.size(), complete ? "complete" : "refused", MillisecondsSince(start));
    for (const unsigned denominator : {2u, 4u, 8u}) {
        const double before = PeakMiB();
        start = std::chrono::steady_clock::now();
        unsigned reducedWidth = 0, reducedHeight = 0;
        std::vector<uint8_t> rgba;
        const bool decoded = draw2d::DecodeJpegReduced(jpeg.data(), jpeg.size(), denominator,
                                                       reducedWidth, reducedHeight, rgba);
        std::printf("  at 1/%u: %s at %u x %u in %.0f ms, peak %.0f MiB (%.0f before)\n",
                    denominator, decoded ? "decoded" : "refused", reducedWidth, reducedHeight,
                    MillisecondsSince(start), PeakMiB(), before);
    }
    return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "gif";
    std::vector<uint8_t> bytes;
    unsigned maxWidth = 1920, maxHeight = 1080;
    std::string what;
    if (kind == "gif") {
        const unsigned frames = Argument(argc, argv, 2, 40);
        const unsigned width = Argument(argc, argv, 3, 4000),
                       height = Argument(argc, argv, 4, 4000);
        const bool noise = argc > 5 && std::string(argv[5]) == "noise";
        std::vector<test_support::GifFrame> colours;
        for (unsigned i = 0; i < frames; ++i) {
            colours.push_back([i, noise](unsigned x, unsigned y) {
                const uint32_t n = noise ? (x * 2654435761u) ^ (y * 40503u + i) : 0;
                return static_cast<uint8_t>((i + (n >> 13)) % 4);
            });
        }
        bytes = test_support::EncodeGif(width, height, colours);
        what = std::to_string(frames) + "-frame GIF of " + std::to_string(width) + " x " +
               std::to_string(height) + (noise ? " (noise)" : "");
    } else if (kind == "jpeg") {
        const unsigned width = Argument(argc, argv, 2, 10000),
                       height = Argument(argc, argv, 3, 10000);
        maxWidth = Argument(argc, argv, 4, 4000);
        maxHeight = Argument(argc, argv, 5, 4000);
        bytes = test_support::SolidJpeg(width, height, {0x30, 0x60, 0xa0, 255}, 90);
        what = "JPEG of " + std::to_string(width) + " x " + std::to_string(height);
    } else if (kind == "walk") {
        return Walk(Argument(argc, argv, 2, 10000), Argument(argc, argv, 3, 10000));
    } else {
        std::fprintf(stderr, "usage: %s gif|jpeg|walk [sizes...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = test_support::MakeTempFolder("picture_decode_bench_");
    const std::filesystem::path path = folder / "picture";
    if (!test_support::WriteBytes(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return 1;
    }
    const double before = PeakMiB();
    const auto start = std::chrono::steady_clock::now();
    draw2d::DecodedPicture picture;
    const bool decoded = draw2d::DecodePictureFile(path.string(), maxWidth, maxHeight, picture);
    const double ms = MillisecondsSince(start);
    std::printf(
        "%s (%zu bytes) at most %u x %u: %s at %u x %u in %.0f ms, peak %.0f MiB (%.0f "
        "before decoding)\n",
        what.c_str(), bytes.size(), maxWidth, maxHeight, decoded ? "decoded" : "refused",
        picture.width, picture.height, ms, PeakMiB(), before);
    test_support::RemoveFolder(folder);
    return decoded ? 0 : 1;
}
