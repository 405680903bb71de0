#include "blobs/fade_blend.h"

#include <cstring>

// The helpers below take and give vectors wider than the default processor's registers; GCC
// warns that such calls would pass them differently with and without AVX. They are all inlined
// into one function, so no vector crosses a call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// The steps of the 8-bit arithmetic, written once for plain integers and for vectors of 16-bit
// lanes (no value exceeds 16 bits).

// x / 255 rounded down, for x up to 65152.
template <typename T>
inline T Divide255(T x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// A tinted texel: t x level / 255, rounded to the nearest byte.
template <typename T>
inline T Tint(T texel, uint16_t level) {
    return Divide255(texel * level + 127);
}

// The blend unit's product of two 8-bit values.
template <typename T>
inline T Product(T a, T b) {
    const T p = a * b;
    return (p + (p >> 8) + 128) >> 8;
}

// Before the saturation to 255: the quad fading in adds its tinted colour times itself to what
// the quad fading out left (its own colour times itself, over black) scaled by 255 - inLevel.
template <typename T>
inline T Sum(T fadingOut, T fadingIn, uint16_t outLevel, uint16_t inLevel) {
    const T out = Tint(fadingOut, outLevel);
    const T in = Tint(fadingIn, inLevel);
    return Product(Product(out, out), T{} + static_cast<uint16_t>(255 - inLevel)) + Product(in, in);
}

using Bytes = uint8_t __attribute__((vector_size(16)));
using Lanes = uint16_t __attribute__((vector_size(32)));

}  // namespace

// The wide lanes make this about three times as fast as bytes one at a time; AVX2, where the
// processor has it, doubles the lanes of each instruction again. Choosing the clone at load
// time needs ELF's indirect functions: other object formats (Windows' PE) get the portable
// vector code alone. ThreadSanitizer builds get it alone too: the clone's resolver runs while
// the program is loaded, before the sanitizer's runtime is set up, and crashes there.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BLOBS_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define BLOBS_THREAD_SANITIZER
#endif
#if defined(__ELF__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(BLOBS_THREAD_SANITIZER)
#define BLOBS_FADE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BLOBS_FADE_CLONES
#endif

BLOBS_FADE_CLONES void BlendFadeBytes(const uint8_t* fadingOut, const uint8_t* fadingIn,
                                      uint8_t* out, size_t count, uint32_t outLevel,
                                      uint32_t inLevel) {
    const auto levelOut = static_cast<uint16_t>(outLevel > 255 ? 255 : outLevel);
    const auto levelIn = static_cast<uint16_t>(inLevel > 255 ? 255 : inLevel);
    size_t i = 0;
    for (; i + sizeof(Bytes) <= count; i += sizeof(Bytes)) {
        Bytes a, b;
        std::memcpy(&a, fadingOut + i, sizeof a);
        std::memcpy(&b, fadingIn + i, sizeof b);
        Lanes sum = Sum(__builtin_convertvector(a, Lanes), __builtin_convertvector(b, Lanes),
                        levelOut, levelIn);
        sum = sum > 255 ? Lanes{} + 255 : sum;
        const Bytes result = __builtin_convertvector(sum, Bytes);
        std::memcpy(out + i, &result, sizeof result);
    }
    for (; i < count; ++i) {
        const uint32_t sum = Sum<uint32_t>(fadingOut[i], fadingIn[i], levelOut, levelIn);
        out[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
}

FadeLook LookOfFade(int64_t outPicture, uint32_t outLevel, int64_t inPicture, uint32_t inLevel) {
    const bool outShows = outLevel > kUnseenFadeLevel, inShows = inLevel > kUnseenFadeLevel;
    if (!outShows) {
        // Only the quad fading in adds anything.
        return inShows ? FadeLook{inPicture, -1, inLevel, 0} : FadeLook{};
    }
    if (inLevel == 0) {
        // Kept whole (scaled by 255 / 255) under a quad that adds nothing.
        return FadeLook{outPicture, -1, outLevel, 0};
    }
    // The level fading in scales what fades out even where its picture adds nothing.
    return FadeLook{outPicture, inShows ? inPicture : -1, outLevel, inLevel};
}
