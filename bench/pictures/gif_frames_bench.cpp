// Peak memory of decoding an animated GIF as a user picture: a GIF of `frames` frames of
// `width` x `height` (one colour each, or with `noise` pixels of every colour, which code to
// about 2 bits each) is written to a temporary file and decoded at most
// 1920 x 1080, as the saver decodes a picture; then the decoding time and the peak resident
// memory are reported.
//   build/bench/pictures/gif_frames_bench [frames] [width] [height] [noise]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "draw2d/picture_decoder.h"
#include "support/portable_test.h"
#include "support/test_pictures.h"

namespace {

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
    const unsigned width = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 4000;
    const unsigned height = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 4000;
    const bool noise = argc > 4 && std::string(argv[4]) == "noise";
    std::vector<test_support::GifFrame> colours;
    for (int i = 0; i < frames; ++i) {
        colours.push_back([i, noise](unsigned x, unsigned y) {
            const uint32_t n = noise ? (x * 2654435761u) ^ (y * 40503u + i) : 0;
            return static_cast<uint8_t>((i + (n >> 13)) % 4);
        });
    }
    const std::filesystem::path folder = test_support::MakeTempFolder("gif_frames_bench_");
    const std::filesystem::path path = folder / "animation.gif";
    const std::vector<uint8_t> gif = test_support::EncodeGif(width, height, colours);
    if (!test_support::WriteBytes(path, gif)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return 1;
    }
    const double before = PeakMiB();
    const auto start = std::chrono::steady_clock::now();
    draw2d::DecodedPicture picture;
    const bool decoded = draw2d::DecodePictureFile(path.string(), 1920, 1080, picture);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%d frames of %u x %u (%zu bytes): %s at %u x %u in %.0f ms, peak %.0f MiB "
        "(%.0f before)\n",
        frames, width, height, gif.size(), decoded ? "decoded" : "refused", picture.width,
        picture.height, ms, PeakMiB(), before);
    test_support::RemoveFolder(folder);
    return decoded ? 0 : 1;
}
