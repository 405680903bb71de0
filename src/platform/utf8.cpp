/*
 * Converts between UTF-8 and UTF-16 and validates UTF-8, with two degrees of strictness.
 * AppendUtf8 and DecodeUtf8 handle one code point each and let surrogates through; Utf16ToUtf8
 * builds on the first, replacing lone surrogates before it calls it, and IsUtf8Text builds on the
 * second. Utf8ToUtf16 has a decoder of its own, because it must refuse surrogates and must know
 * how many bad bytes to skip, which DecodeUtf8's plain 0 does not tell. No state is shared between
 * calls.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace platform {

// The caller keeps `c` within U+10FFFF; the last branch does not check it. Each continuation byte
// carries six bits, highest first: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// `at` must be below bytes.size(), as the lead byte is read without a check. After a return of 0,
// `c` may hold a partly built value and must not be used.
size_t DecodeUtf8(std::string_view bytes, size_t at, char32_t& c) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t b0 = byte(at);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    size_t length;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        // `min` is the smallest code point that needs this length; the last line uses it to refuse
        // overlong forms.
        length = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Subtracting keeps the test free of overflow, which `at + length` could not promise for a
    // large `at`.
    if (bytes.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const uint8_t b = byte(at + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum 0x80, and is refused; F4 90 80 80 gives 0x110000 and
    // fails the upper bound.
    return c >= min && c <= 0x10FFFF ? length : 0;
}

bool IsUtf8Text(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(bytes, at, c);
        if (length == 0)
            return false;
        // A length of at least 1 is certain here, so the loop ends; empty text counts as valid.
        at += length;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Lead byte: number of continuation bytes and the allowed range of the first one,
        // which excludes overlong forms, surrogates and values above U+10FFFF.
        size_t need = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        char32_t c = 0;
        // C0 and C1 are left out, since they could only start overlong forms of values below 0x80.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (size_t k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const uint8_t cb = s[j];
            const uint8_t first_lo = k == 0 ? lo : 0x80;
            const uint8_t first_hi = k == 0 ? hi : 0xBF;
            // The offending byte is not consumed: E2 82 41 gives one U+FFFD, and 41 is then read
            // afresh as "A".
            if (cb < first_lo || cb > first_hi) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            // The valid prefix [i, j) is one ill-formed subsequence.
            out.push_back(0xFFFD);
            i = j;
            continue;
        }
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate counts as a pair only with a low one right after it; otherwise it falls
        // to the next branch, and the unit after it is looked at on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace platform
