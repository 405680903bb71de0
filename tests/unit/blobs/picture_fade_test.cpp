/*
 * Steps the cross-fade between pictures one frame at a time and checks how long a fade lasts,
 * which pictures it pairs and how it recovers when the list gets shorter. FadePairs does the
 * stepping: it calls AdvancePictureFade and takes a fade of exactly 0 as the start of a new pair.
 * These tests keep a state of their own. The last one reads the process-wide state and relies on
 * nothing in the process having advanced it before.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "blobs/picture_fade.h"

namespace {

using Pair = std::pair<uint32_t, uint32_t>;

// The (current, next) pairs shown, one entry per cross-fade, and the frames each lasted.
std::vector<Pair> FadePairs(PictureFadeState& state, uint32_t count, int fades,
                            std::vector<int>* lengths = nullptr) {
    std::vector<Pair> pairs;
    // The call that brings the fade back to 0 is counted with the fade it ends. That is why later
    // counts restart at 0 while this one begins with the call below.
    int frames = 1;  // the first call is the first frame
    AdvancePictureFade(state, count);
    // Read after the call, so indices that the call repaired are what gets recorded.
    pairs.emplace_back(state.currentPicture, state.nextPicture);
    while (static_cast<int>(pairs.size()) < fades) {
        ++frames;
        AdvancePictureFade(state, count);
        if (state.fade == 0.0f) {
            pairs.emplace_back(state.currentPicture, state.nextPicture);
            if (lengths) {
                lengths->push_back(frames);
            }
            frames = 0;
        }
    }
    return pairs;
}

}  // namespace

TEST(PictureFade, ACrossFadeLasts1001Frames) {
    PictureFadeState state;
    std::vector<int> lengths;
    // Four pairs give three lengths: a length is stored when the pair changes, and the fourth fade
    // has just begun.
    FadePairs(state, 2, 4, &lengths);
    EXPECT_EQ(lengths, (std::vector<int>{1001, 1001, 1001}));
}

TEST(PictureFade, PicturesFollowInListOrderAndWrap) {
    struct Case {
        uint32_t count;
        std::vector<Pair> pairs;
    } cases[] = {
        {2, {{0, 1}, {1, 0}, {0, 1}, {1, 0}}},
        {3, {{0, 1}, {1, 2}, {2, 0}, {0, 1}}},
        {4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1}}},
    };
    // The next index wraps one fade ahead of the current one: with 3 pictures {1, 2} is followed
    // by {2, 0}, then {0, 1}.
    for (const Case& c : cases) {
        PictureFadeState state;
        EXPECT_EQ(FadePairs(state, c.count, static_cast<int>(c.pairs.size())), c.pairs)
            << c.count << " pictures";
    }
}

TEST(PictureFade, IndicesRepairedWhenTheSetShrinks) {
    struct Case {
        PictureFadeState before;
        uint32_t count;
        Pair after;
    } cases[] = {
        {{3, 0, 0.5f}, 2, {0, 0}},    {{2, 3, 0.5f}, 3, {2, 0}}, {{5, 6, 0.5f}, 2, {0, 0}},
        {{1, 0, 0.9995f}, 2, {0, 1}},  // the wrap itself keeps both valid
        {{3, 4, 0.9995f}, 4, {0, 0}},  // advanced to 4 and 5, both outside
    };
    // Each index outside the list goes to 0 on its own. {2, 3} over 3 becomes {2, 0}, and {3, 0}
    // over 2 becomes {0, 0}, a picture fading into itself until the next change.
    for (const Case& c : cases) {
        PictureFadeState state = c.before;
        AdvancePictureFade(state, c.count);
        EXPECT_EQ(Pair(state.currentPicture, state.nextPicture), c.after)
            << c.before.currentPicture << "," << c.before.nextPicture << " over " << c.count;
    }
    // After the repair the fade carries on through valid pairs.
    PictureFadeState state{2, 3, 0.5f};
    // The first call already turns {2, 3} into {2, 0}, so the invalid pair never shows up in the
    // list.
    auto pairs = FadePairs(state, 3, 3);
    EXPECT_EQ(pairs, (std::vector<Pair>{{2, 0}, {0, 1}, {1, 2}}));
}

// Levels are cut, not rounded: 0.5 * 255 = 127.5 gives 127 on both sides, so the two can add up to
// 254 instead of 255.
TEST(PictureFade, LevelsTruncate) {
    EXPECT_EQ(FadeOutLevel(0.0f), 255u);
    EXPECT_EQ(FadeInLevel(0.0f), 0u);
    EXPECT_EQ(FadeOutLevel(0.5f), 127u);
    EXPECT_EQ(FadeInLevel(0.5f), 127u);
    EXPECT_EQ(FadeOutLevel(0.001f), 254u);
    EXPECT_EQ(FadeInLevel(0.999f), 254u);
}

TEST(PictureFade, ProcessWideStateStartsAtTheFirstPair) {
    const PictureFadeState& state = PictureFade();
    EXPECT_EQ(state.currentPicture, 0u);
    EXPECT_EQ(state.nextPicture, 1u);
    EXPECT_EQ(state.fade, 0.0f);
    // The same address twice: callers share one object.
    EXPECT_EQ(&PictureFade(), &state);
}
