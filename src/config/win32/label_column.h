#pragma once

#include <span>

namespace config::win32 {

// A column of labels, each left of a control of its row (the scheme, speed and size rows):
// where the labels end and the controls begin, in one unit (pixels).
struct LabelColumn {
    int labelLeft = 0;
    int controlLeft = 0;   // the leftmost control's left edge, as laid out
    int controlRight = 0;  // where the controls end; it stays
    int gap = 0;           // between a label's text and its control
    int minControlWidth = 0;
};

// How far the controls move right so that the widest of `textWidths` fits before them: 0 when
// every text fits the template; never so far that the controls get narrower than
// minControlWidth (a text wider still is then cut).
int ControlShiftToFit(const LabelColumn& column, std::span<const int> textWidths);

}  // namespace config::win32
