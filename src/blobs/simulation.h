#pragma once

#include <cstdint>
#include <functional>

// Number of blobs; a constant of the product, not a setting.
inline constexpr int kBlobCount = 5;

// One blob as the frame code reads it: 7 floats, records stored back to back.
struct BlobRecord {
    float x;
    float y;
    float z;       // always 0
    float radius;  // always 1
    float red;
    float green;
    float blue;
};
static_assert(sizeof(BlobRecord) == 7 * sizeof(float));

// The blobs' motion state in world units of the blob plane. BlobsEffect embeds one.
struct BlobSimulation {
    BlobRecord records[kBlobCount] = {};
    float positions[kBlobCount][2] = {};   // what the motion works on
    float velocities[kBlobCount][2] = {};  // world units per frame
    // Divides the random start velocities; replaced from the settings before use.
    float speedDivisor = 0.01f;
};
static_assert(sizeof(BlobSimulation::records) == kBlobCount * 7 * sizeof(float));

// Pseudo-random integers from 0 to 32767 (a 32-bit linear congruential generator
// returning bits 16..30 of its state).
class BlobRandom {
  public:
    explicit BlobRandom(std::uint32_t seed) : state_(seed) {}
    int Next();

  private:
    std::uint32_t state_;
};

// Seconds of the wall clock; tests pass their own.
using SecondsClock = std::int64_t (*)();
std::int64_t WallClockSeconds();

// Random start of all five blobs from a generator seeded with the clock's seconds,
// so two starts within the same second are equal. Always succeeds.
void InitBlobs(BlobSimulation& sim, SecondsClock clock = WallClockSeconds);

// Random start from a generator of integers 0..32767: per blob, four draws r1..r4 give
// x = r1 mod 3 - 1, y = r2 mod 3 - 1, vx = (r3 mod 100) / speedDivisor,
// vy = (r4 mod 100) / speedDivisor; colours red, green, blue, yellow, red at 0.3.
void InitBlobs(BlobSimulation& sim, const std::function<int()>& draw);

// One frame of motion: a coordinate beyond +-1.8 (strictly, before the step)
// turns its velocity, then every position takes one step and is copied into its record.
void MoveBlobs(BlobSimulation& sim);
