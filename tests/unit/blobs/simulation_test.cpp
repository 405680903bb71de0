/*
 * Checks how blobs get their start and how they move, with exact float comparisons nearly
 * throughout. InitBlobs is fed either a scripted list of numbers, which makes every derived value
 * predictable, or a clock, which shows that the start depends on the second. MoveBlobs then works
 * on positions and velocities and copies the result into the records. speedDivisor has to be set
 * before InitBlobs, which divides by it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "blobs/simulation.h"

namespace {

// A source of numbers that runs through the list and begins again at its end; the list must not be
// empty. The index is shared, so copies of the function go on from one common position instead of
// each starting over.
std::function<int()> Sequence(std::vector<int> values) {
    auto index = std::make_shared<std::size_t>(0);
    return [values = std::move(values), index] { return values[(*index)++ % values.size()]; };
}

// A clock stopped at one second. NextSecond is a single second later, the smallest change that
// must give another start.
std::int64_t FixedSecond() {
    return 1765843200;
}
std::int64_t NextSecond() {
    return 1765843201;
}

}  // namespace

TEST(InitBlobs, DrawsFourNumbersPerBlobInOrder) {
    BlobSimulation sim;
    sim.speedDivisor = 1000.0f;
    // r1..r4 for blobs 0..4.
    InitBlobs(sim, Sequence({0,     1,     2,     3,    // x -1, y 0, vx 0.002, vy 0.003
                             32767, 32766, 99,    100,  // x 0, y -1 (32767 % 3 = 1, 32766 % 3 = 0)
                             5,     4,     199,   0,    // x 1, y 0
                             3,     3,     7,     50,   // x -1, y -1
                             2,     2,     32767, 32700}));  // x 1, y 1
    // A position is r % 3 - 1 and a velocity r % 100 over the divisor. So 5 gives 1, 199 gives 99
    // / 1000, 100 gives 0 and 32767 gives 67 / 1000.
    const float expected[5][4] = {
        {-1, 0, 2 / 1000.0f, 3 / 1000.0f}, {0, -1, 99 / 1000.0f, 0 / 1000.0f},
        {1, 0, 99 / 1000.0f, 0 / 1000.0f}, {-1, -1, 7 / 1000.0f, 50 / 1000.0f},
        {1, 1, 67 / 1000.0f, 0 / 1000.0f},
    };
    // Colours go by the blob's index and use up no numbers; the fifth blob has the first one's red
    // again.
    const float colours[5][3] = {
        {0.3f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.3f}, {0.3f, 0.3f, 0}, {0.3f, 0, 0}};
    for (int i = 0; i < kBlobCount; ++i) {
        EXPECT_EQ(sim.positions[i][0], expected[i][0]) << i;
        EXPECT_EQ(sim.positions[i][1], expected[i][1]) << i;
        EXPECT_EQ(sim.velocities[i][0], expected[i][2]) << i;
        EXPECT_EQ(sim.velocities[i][1], expected[i][3]) << i;
        const BlobRecord& r = sim.records[i];
        EXPECT_EQ(r.x, expected[i][0]);
        EXPECT_EQ(r.y, expected[i][1]);
        EXPECT_EQ(r.z, 0.0f);
        EXPECT_EQ(r.radius, 1.0f);
        EXPECT_EQ(r.red, colours[i][0]) << i;
        EXPECT_EQ(r.green, colours[i][1]) << i;
        EXPECT_EQ(r.blue, colours[i][2]) << i;
    }
}

TEST(InitBlobs, SameSecondGivesSameStart) {
    BlobSimulation a, b, c;
    // All three need the same divisor because memcmp below compares whole objects, this field
    // included.
    a.speedDivisor = b.speedDivisor = c.speedDivisor = 41000.0f;
    InitBlobs(a, FixedSecond);
    MoveBlobs(a);  // a moved state must not leak into the next start
    InitBlobs(a, FixedSecond);
    InitBlobs(b, FixedSecond);
    InitBlobs(c, NextSecond);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_NE(std::memcmp(&a, &c, sizeof a), 0);
}

TEST(InitBlobs, VelocityBoundsAtSlowestAndFastestSpeed) {
    struct Case {
        float divisor;
        float maximum;
    } cases[] = {{100000.0f, 0.00099f}, {1000.0f, 0.099f}};
    for (const Case& c : cases) {
        BlobSimulation sim;
        sim.speedDivisor = c.divisor;
        // 99 is the largest remainder of 100, so this single start must hit the maximum: 99 / 1000
        // = 0.099.
        InitBlobs(sim, Sequence({99}));
        EXPECT_EQ(sim.velocities[0][0], c.maximum);
        float largest = 0.0f;
        for (std::int64_t second = 0; second < 2000; ++second) {
            // 2000 seeds give 20,000 velocities. With a remainder of 99 expected about once in a
            // hundred, the maximum is reached as well as respected.
            BlobRandom random(static_cast<std::uint32_t>(second));
            InitBlobs(sim, [&random] { return random.Next(); });
            for (auto& v : sim.velocities) {
                EXPECT_GE(v[0], 0.0f);
                EXPECT_GE(v[1], 0.0f);
                largest = std::max({largest, v[0], v[1]});
            }
            for (auto& p : sim.positions) {
                EXPECT_TRUE(p[0] == -1 || p[0] == 0 || p[0] == 1);
                EXPECT_TRUE(p[1] == -1 || p[1] == 0 || p[1] == 1);
            }
        }
        EXPECT_EQ(largest, c.maximum);
    }
}

TEST(BlobRandom, YieldsTheWholeRange) {
    // 2^20 draws over 32768 values are about 32 for each, and the seed is fixed, so both ends turn
    // up on every run.
    BlobRandom random(12345);
    int lowest = 1 << 30, highest = -1;
    for (int i = 0; i < 1 << 20; ++i) {
        const int r = random.Next();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
}

TEST(MoveBlobs, BoundsAreStrictAtSinglePrecision) {
    // The smallest float beyond the bound: 1.8f itself must not turn a blob, this value must.
    const float above = std::nextafter(1.8f, 2.0f);
    struct Case {
        float position;
        float velocity;
        float velocityAfter;
    } cases[] = {
        {1.8f, 0.1f, 0.1f},    {above, 0.1f, -0.1f}, {-1.8f, -0.1f, -0.1f},
        {-above, -0.1f, 0.1f}, {2.5f, -0.1f, 0.1f},  {0.0f, 0.25f, 0.25f},
    };
    // Outside the bounds the sign is flipped whatever the direction: at 2.5 a velocity of -0.1
    // becomes 0.1, although the blob was heading back.
    for (const Case& c : cases) {
        // One axis of one blob is set at a time, so mixing up x and y, or the blobs, would show.
        for (int axis = 0; axis < 2; ++axis) {
            BlobSimulation sim;
            sim.positions[3][axis] = c.position;
            sim.velocities[3][axis] = c.velocity;
            MoveBlobs(sim);
            EXPECT_EQ(sim.velocities[3][axis], c.velocityAfter) << c.position << " axis " << axis;
            // The turn comes before the step, so the blob already moves with its new velocity in
            // this frame.
            EXPECT_EQ(sim.positions[3][axis], c.position + c.velocityAfter);
            EXPECT_EQ(axis == 0 ? sim.records[3].x : sim.records[3].y, sim.positions[3][axis]);
        }
    }
}

TEST(MoveBlobs, PassesABoundByOneStepAndTurnsBack) {
    BlobSimulation sim;
    sim.positions[0][0] = 1.75f;
    sim.velocities[0][0] = 0.099f;
    MoveBlobs(sim);  // 1.849: past the bound
    EXPECT_GT(sim.positions[0][0], 1.8f);
    MoveBlobs(sim);  // turned before stepping
    EXPECT_EQ(sim.velocities[0][0], -0.099f);
    EXPECT_LT(sim.positions[0][0], 1.8f);
    // Many frames later every blob is still within one step of the bounds.
    sim.speedDivisor = 1000.0f;
    // Five blobs need 20 numbers and 12 are given, so blobs 3 and 4 repeat the draws of blobs 0
    // and 1. The start also overwrites the moves made above.
    InitBlobs(sim, Sequence({1, 2, 99, 98, 0, 0, 0, 0, 7, 8, 99, 1}));
    for (int frame = 0; frame < 20000; ++frame) {
        MoveBlobs(sim);
        for (auto& p : sim.positions) {
            // A blob may overshoot by one step, at most 0.099 at this divisor; 1e-6 allows for
            // rounding.
            ASSERT_LE(std::abs(p[0]), 1.8f + 0.099f + 1e-6f);
            ASSERT_LE(std::abs(p[1]), 1.8f + 0.099f + 1e-6f);
        }
    }
    // Blob 1 drew zero velocities and stands still.
    EXPECT_EQ(sim.positions[1][0], -1.0f);
    EXPECT_EQ(sim.positions[1][1], -1.0f);
}
