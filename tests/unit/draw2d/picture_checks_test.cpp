// The checks on a picture's bytes before a decoder sees them: the size a header declares.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw2d/picture_completeness.h"

namespace {

struct DeclaredSizeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool read;
    unsigned width, height;
};

// JPEG segments: start of image, an APP0 segment of `app0Length`, then a frame header.
std::vector<uint8_t> Jpeg(unsigned app0Length, bool withFrame) {
    std::vector<uint8_t> b = {
        0xFF, 0xD8, 0xFF, 0xE0, uint8_t(app0Length >> 8), uint8_t(app0Length & 0xFF)};
    b.resize(b.size() + app0Length - 2, 0);
    if (withFrame)
        b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x2C, 0x02, 0x58});
    return b;
}

TEST(PictureDeclaredSize, ReadsTheHeaderAndNeverReadsPastTheBytes) {
    std::vector<uint8_t> lengthPastEnd = Jpeg(16, false);
    // A second segment whose length runs far past the end of the bytes.
    lengthPastEnd.insert(lengthPastEnd.end(), {0xFF, 0xDB, 0x01, 0x00, 0x00});
    const DeclaredSizeCase cases[] = {
        {"jpeg frame after a segment", Jpeg(16, true), true, 600, 300},
        {"jpeg segment length past the end", lengthPastEnd, false, 0, 0},
        {"jpeg first segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0}, false, 0, 0},
        {"jpeg without a frame", Jpeg(16, false), false, 0, 0},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00}, true, 320, 240},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, false, 0, 0},
    };
    for (const DeclaredSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so that a read past the end shows under the address sanitizer.
        auto bytes = std::make_unique<uint8_t[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        unsigned width = 0, height = 0;
        EXPECT_EQ(draw2d::PictureDeclaredSize(bytes.get(), c.bytes.size(), width, height), c.read);
        if (c.read) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

}  // namespace
