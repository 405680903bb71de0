#include "blobs/fade_blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Every pair of byte values, fading out x fading in, after an odd start so that the wide
// lanes meet bytes at every offset and the run ends with a few left over.
struct AllPairs {
    std::vector<uint8_t> out, in;
    AllPairs() {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                out.push_back(static_cast<uint8_t>(a));
                in.push_back(static_cast<uint8_t>(b));
            }
        }
        out.insert(out.end(), {1, 2, 3, 250, 255});
        in.insert(in.end(), {255, 0, 9, 250, 255});
    }
};

const std::pair<uint32_t, uint32_t> kLevels[] = {{255, 0},   {0, 255}, {254, 0},  {128, 126},
                                                 {127, 127}, {1, 253}, {77, 177}, {200, 54}};

}  // namespace

// The wide path and the one for the last few bytes give every byte the same value.
TEST(BlendFadeBytes, EveryBytePairTheSameInWideLanesAndAlone) {
    const AllPairs pairs;
    const size_t count = pairs.out.size() - 3;
    for (const auto& [outLevel, inLevel] : kLevels) {
        SCOPED_TRACE(::testing::Message() << outLevel << "/" << inLevel);
        std::vector<uint8_t> wide(count), alone(count);
        BlendFadeBytes(pairs.out.data() + 3, pairs.in.data() + 3, wide.data(), count, outLevel,
                       inLevel);
        for (size_t i = 0; i < count; ++i) {
            BlendFadeBytes(&pairs.out[i + 3], &pairs.in[i + 3], &alone[i], 1, outLevel, inLevel);
        }
        EXPECT_EQ(wide, alone);
    }
}

// A picture at level 0 leaves no trace; at level 255, with the other at 0, black stays black
// and white white.
TEST(BlendFadeBytes, LevelsAtTheEndsOfTheFade) {
    const AllPairs pairs;
    const size_t count = pairs.out.size();
    std::vector<uint8_t> result(count);
    BlendFadeBytes(pairs.out.data(), pairs.in.data(), result.data(), count, 0, 255);
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(result[i], result[pairs.in[i]]) << "fading out at 0, byte " << i;
    }
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[255], 255);
    BlendFadeBytes(pairs.out.data(), pairs.in.data(), result.data(), count, 255, 0);
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(result[i], result[static_cast<size_t>(pairs.out[i]) * 256]) << "byte " << i;
    }
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[255 * 256], 255);
}

// Up to the unseen level a picture adds nothing, whatever its bytes and whatever the other
// picture's level: near the ends of a fade one copy is enough. One level more and it shows
// beside a picture at level 0.
TEST(BlendFadeBytes, APictureAtAnUnseenLevelAddsNothing) {
    const AllPairs pairs;
    const size_t count = pairs.out.size();
    std::vector<uint8_t> result(count);
    for (uint32_t unseen = 0; unseen <= kUnseenFadeLevel + 1; ++unseen) {
        for (uint32_t other : {0u, 128u, 255u - unseen, 255u}) {
            SCOPED_TRACE(::testing::Message() << unseen << " beside " << other);
            if (unseen > kUnseenFadeLevel && other != 0) {
                continue;
            }
            const bool shows = unseen > kUnseenFadeLevel;
            // Fading out at `unseen`: every byte is what the picture fading in alone gives.
            BlendFadeBytes(pairs.out.data(), pairs.in.data(), result.data(), count, unseen, other);
            bool same = true;
            for (size_t i = 0; i < count; ++i) {
                same = same && result[i] == result[pairs.in[i]];
            }
            EXPECT_EQ(same, !shows) << "fading out";
            // Fading in at `unseen`.
            BlendFadeBytes(pairs.out.data(), pairs.in.data(), result.data(), count, other, unseen);
            same = true;
            for (size_t i = 0; i < count; ++i) {
                same = same && result[i] == result[static_cast<size_t>(pairs.out[i]) * 256];
            }
            EXPECT_EQ(same, !shows) << "fading in";
        }
    }
}

// Blends with the same look give the same bytes, and blends with another look do not: the end
// of one pair and the start of the next, pictures at unseen levels, and the level fading in
// that scales what fades out even when its picture adds nothing.
TEST(BlendFadeBytes, BlendsOfTheSameLookGiveTheSameBytes) {
    const AllPairs pairs;
    const size_t count = pairs.out.size();
    std::vector<uint8_t> reversed(pairs.out.rbegin(), pairs.out.rend());
    const uint8_t* pictures[3] = {pairs.out.data(), pairs.in.data(), reversed.data()};
    struct Blend {
        int out;
        uint32_t outLevel;
        int in;
        uint32_t inLevel;
    };
    struct Case {
        const char* what;
        Blend a, b;
        bool same;
    } cases[] = {
        {"the last level of a pair and the second of the next",
         {0, 0, 1, 254},
         {1, 254, 2, 0},
         true},
        {"the first level of a pair and the last of the one before",
         {0, 0, 1, 255},
         {1, 255, 2, 0},
         true},
        {"a picture at an unseen level swapped for another",
         {0, 200, 1, 11},
         {0, 200, 2, 11},
         true},
        {"fading out at an unseen level", {0, 11, 1, 240}, {2, 3, 1, 240}, true},
        {"an unseen picture fading in still scales the other",
         {0, 200, 1, 11},
         {0, 200, 1, 0},
         false},
        {"the same picture at the next level", {0, 0, 1, 254}, {1, 253, 2, 1}, false},
        {"the same levels, another picture", {0, 120, 1, 130}, {0, 120, 2, 130}, false},
    };
    std::vector<uint8_t> a(count), b(count);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlendFadeBytes(pictures[c.a.out], pictures[c.a.in], a.data(), count, c.a.outLevel,
                       c.a.inLevel);
        BlendFadeBytes(pictures[c.b.out], pictures[c.b.in], b.data(), count, c.b.outLevel,
                       c.b.inLevel);
        EXPECT_EQ(a == b, c.same);
        EXPECT_EQ(LookOfFade(c.a.out, c.a.outLevel, c.a.in, c.a.inLevel) ==
                      LookOfFade(c.b.out, c.b.outLevel, c.b.in, c.b.inLevel),
                  c.same);
    }
}
