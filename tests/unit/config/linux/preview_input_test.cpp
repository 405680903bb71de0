/*
 * Checks which mouse and key events end the preview by passing hand-built GDK events to the two
 * EndsPreview overloads, one table for each, without opening a window.
 */
#include <gtest/gtest.h>

#include "config/gtk/gtk_preview_window.h"

namespace {

TEST(EndsPreview, PlainLeftOrRightClickEnterOrEscape) {
    const struct {
        guint button;
        guint state;
        GdkEventType type;
        bool ends;
    } clicks[] = {
        {1, 0, GDK_BUTTON_PRESS, true},
        {3, 0, GDK_BUTTON_PRESS, true},
        {2, 0, GDK_BUTTON_PRESS, false},  // middle button
        {1, GDK_SHIFT_MASK, GDK_BUTTON_PRESS, false},
        {3, GDK_CONTROL_MASK, GDK_BUTTON_PRESS, false},
        {1, GDK_BUTTON3_MASK, GDK_BUTTON_PRESS, false},  // another button held
        {1, GDK_MOD2_MASK, GDK_BUTTON_PRESS, true},      // Num Lock does not count
        {1, 0, GDK_2BUTTON_PRESS, false},  // the double click's extra event: the first ended it
        {4, 0, GDK_BUTTON_PRESS, false},   // wheel
    };
    for (const auto& c : clicks) {
        // Zeroed first, so the fields not set below, such as the window and the time, are null or
        // 0 and the answer has to come from type, button and state.
        GdkEventButton event{};
        event.type = c.type;
        event.button = c.button;
        event.state = c.state;
        EXPECT_EQ(config::EndsPreview(event), c.ends) << c.button << " " << c.state;
    }
    const struct {
        guint keyval;
        bool ends;
    } keys[] = {
        {GDK_KEY_Return, true}, {GDK_KEY_KP_Enter, true}, {GDK_KEY_Escape, true},
        {GDK_KEY_a, false},     {GDK_KEY_space, false},   {GDK_KEY_Shift_L, false},
        {GDK_KEY_F1, false},
    };
    // The modifier state stays 0 for each key, so these rows cover unmodified presses only. A
    // failure prints the keyval to identify its row.
    for (const auto& k : keys) {
        GdkEventKey event{};
        event.type = GDK_KEY_PRESS;
        event.keyval = k.keyval;
        EXPECT_EQ(config::EndsPreview(event), k.ends) << k.keyval;
    }
}

}  // namespace
