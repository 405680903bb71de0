#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "config/config_commands.h"

namespace config {

// The full-screen preview: a borderless window over the whole X screen (every monitor), above
// the dialog, holding keyboard and pointer, in which the saver's render thread draws. GTK
// paints nothing in it. A left or right click without Shift or Ctrl, Enter or Escape ends it;
// `onEnd` then runs, after the render thread has stopped and the device is released.
class GtkPreviewWindow {
  public:
    GtkPreviewWindow(GtkWindow* owner, const PreviewSettings& settings,
                     std::function<void()> onEnd);
    ~GtkPreviewWindow();
    GtkPreviewWindow(const GtkPreviewWindow&) = delete;
    GtkPreviewWindow& operator=(const GtkPreviewWindow&) = delete;

    // Stops the rendering and closes the window; the same as the user ending it.
    void End();

  private:
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnMap(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean OnDraw(GtkWidget*, cairo_t*, gpointer);
    static void OnDestroyed(GtkWidget*, gpointer self);
    static GdkFilterReturn OnXEvent(GdkXEvent* event, GdkEvent*, gpointer self);

    GtkWidget* window_ = nullptr;
    unsigned long xid_ = 0;  // the X window, also after another client destroyed it
    GdkSeat* grabbedSeat_ = nullptr;
    bool rendering_ = false;
    std::function<void()> onEnd_;
};

// True for the input that ends the preview.
bool EndsPreview(const GdkEventKey& event);
bool EndsPreview(const GdkEventButton& event);

}  // namespace config
