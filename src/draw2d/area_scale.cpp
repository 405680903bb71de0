/*
 * Shrinks an RGBA picture by averaging it along columns and rows separately. Spans works out, once
 * per direction, which source pixels a result pixel covers and with what share. ScaleDownByArea
 * then reduces one source row across at a time and adds it, by its row share, to a running sum for
 * the result row. As the shares in each direction add up to 1, no division is needed at the end.
 */
#include "draw2d/area_scale.h"

#include <algorithm>
#include <new>

namespace draw2d {

namespace {

// The source pixels a result pixel covers along one direction, with their weights: the span
// [first, first + weights.size()).
struct Span {
    unsigned first = 0;
    std::vector<float> weights;
};

// The spans of `to` result pixels over `from` source pixels, each weight a share of the
// result pixel (they add up to 1).
std::vector<Span> Spans(unsigned from, unsigned to) {
    // From 5 pixels to 2 the step is 2.5: the first span starts at 0 with weights 0.4, 0.4, 0.2
    // and the second at 2 with 0.2, 0.4, 0.4, so both share pixel 2. `to` must not be 0.
    std::vector<Span> spans(to);
    const double step = static_cast<double>(from) / to;
    for (unsigned i = 0; i < to; ++i) {
        const double start = i * step, end = std::min<double>(from, (i + 1) * step);
        Span& span = spans[i];
        span.first = static_cast<unsigned>(start);
        for (unsigned s = span.first; s < from && s < end; ++s) {
            const double covered = std::min<double>(s + 1, end) - std::max<double>(s, start);
            if (covered > 0)
                span.weights.push_back(static_cast<float>(covered / step));
        }
    }
    return spans;
}

}  // namespace

bool ScaleDownByArea(const std::vector<uint8_t>& pixels, unsigned width, unsigned height,
                     unsigned toWidth, unsigned toHeight, std::vector<uint8_t>& out) {
    out.clear();
    // Must come before Spans, which divides by the target size, and before rows are addressed
    // through width and height.
    if (toWidth == 0 || toHeight == 0 || toWidth > width || toHeight > height ||
        pixels.size() != size_t{width} * height * 4)
        return false;
    try {
        const std::vector<Span> columns = Spans(width, toWidth), rows = Spans(height, toHeight);
        std::vector<float> row(size_t{toWidth} * 4), sum(size_t{toWidth} * 4);
        out.resize(size_t{toWidth} * toHeight * 4);
        for (unsigned y = 0; y < toHeight; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            const Span& rowSpan = rows[y];
            for (size_t r = 0; r < rowSpan.weights.size(); ++r) {
                // One source row, reduced across, added with its share.
                const uint8_t* source = &pixels[size_t{rowSpan.first + r} * width * 4];
                for (unsigned x = 0; x < toWidth; ++x) {
                    const Span& span = columns[x];
                    float channel[4] = {};
                    for (size_t c = 0; c < span.weights.size(); ++c) {
                        const uint8_t* p = source + size_t{span.first + c} * 4;
                        for (int k = 0; k < 4; ++k)
                            channel[k] += span.weights[c] * p[k];
                    }
                    for (int k = 0; k < 4; ++k)
                        row[size_t{x} * 4 + k] = channel[k];
                }
                // `row` is overwritten for each source row, while `sum` gathers them until the
                // result row is complete.
                for (size_t i = 0; i < sum.size(); ++i)
                    sum[i] += rowSpan.weights[r] * row[i];
            }
            uint8_t* to = &out[size_t{y} * toWidth * 4];
            // The cast truncates, so adding 0.5 rounds: 99.6 becomes 100.1 and is stored as 100.
            // The cap keeps float error from passing a byte's range.
            for (size_t i = 0; i < sum.size(); ++i)
                to[i] = static_cast<uint8_t>(std::min(255.0f, sum[i] + 0.5f));
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace draw2d
