/*
 * Computes one shared shift for a column of controls from its widest label text.
 */
#include "config/win32/label_column.h"

#include <algorithm>

namespace config::win32 {

int ControlShiftToFit(const LabelColumn& column, std::span<const int> textWidths) {
    int widest = 0;
    for (int width : textWidths) {
        widest = std::max(widest, width);
    }
    // Label left 10, text 110, gap 6, controls at 100: wanted is 26.
    const int wanted = column.labelLeft + widest + column.gap - column.controlLeft;
    const int room = column.controlRight - column.minControlWidth - column.controlLeft;
    // std::clamp needs low <= high, so negative room counts as 0.
    return std::clamp(wanted, 0, std::max(room, 0));
}

}  // namespace config::win32
