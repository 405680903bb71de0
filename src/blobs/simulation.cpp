/*
 * Gives the blobs random starts and moves them one step per frame. Positions and velocities are
 * the working state; each change of position is copied into the records that the drawing code
 * reads.
 */
#include "blobs/simulation.h"

#include <ctime>

namespace {

constexpr float kBound = 1.8f;

constexpr float kColours[4][3] = {
    {0.3f, 0.0f, 0.0f},
    {0.0f, 0.3f, 0.0f},
    {0.0f, 0.0f, 0.3f},
    {0.3f, 0.3f, 0.0f},
};

}  // namespace

int BlobRandom::Next() {
    // Relies on unsigned wrap-around at 32 bits. Seed 1 makes the state 2745024, whose upper bits
    // give 41.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7fffu);
}

std::int64_t WallClockSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

void InitBlobs(BlobSimulation& sim, SecondsClock clock) {
    BlobRandom random(static_cast<std::uint32_t>(clock()));
    InitBlobs(sim, [&random] { return random.Next(); });
}

void InitBlobs(BlobSimulation& sim, const std::function<int()>& draw) {
    for (int i = 0; i < kBlobCount; ++i) {
        // Separate statements fix the order of the draws, so a given sequence always yields the
        // same start.
        const int r1 = draw();
        const int r2 = draw();
        const int r3 = draw();
        const int r4 = draw();
        const float x = static_cast<float>(r1 % 3 - 1);
        const float y = static_cast<float>(r2 % 3 - 1);
        sim.positions[i][0] = x;
        sim.positions[i][1] = y;
        // The divisor acts only here; changing it later leaves moving blobs at their speed.
        sim.velocities[i][0] = static_cast<float>(r3 % 100) / sim.speedDivisor;
        sim.velocities[i][1] = static_cast<float>(r4 % 100) / sim.speedDivisor;
        BlobRecord& record = sim.records[i];
        record.x = x;
        record.y = y;
        record.z = 0.0f;
        record.radius = 1.0f;
        record.red = kColours[i % 4][0];
        record.green = kColours[i % 4][1];
        record.blue = kColours[i % 4][2];
    }
}

void MoveBlobs(BlobSimulation& sim) {
    for (int i = 0; i < kBlobCount; ++i) {
        float* position = sim.positions[i];
        float* velocity = sim.velocities[i];
        // Tested before the step, so a blob overshoots by up to one step: from 1.7 at 0.2 it
        // reaches 1.9, then turns back to 1.7.
        if (position[0] > kBound || position[0] < -kBound) {
            velocity[0] = -velocity[0];
        }
        if (position[1] > kBound || position[1] < -kBound) {
            velocity[1] = -velocity[1];
        }
        position[0] += velocity[0];
        position[1] += velocity[1];
        sim.records[i].x = position[0];
        sim.records[i].y = position[1];
    }
}
