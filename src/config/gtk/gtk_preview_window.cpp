#include "config/gtk/gtk_preview_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "config/preview_rendering.h"

namespace config {

bool EndsPreview(const GdkEventKey& event) {
    return event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter ||
           event.keyval == GDK_KEY_ISO_Enter || event.keyval == GDK_KEY_Escape;
}

bool EndsPreview(const GdkEventButton& event) {
    constexpr guint kHeld = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_BUTTON1_MASK |
                            GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK |
                            GDK_BUTTON5_MASK;
    return event.type == GDK_BUTTON_PRESS && (event.button == 1 || event.button == 3) &&
           (event.state & kHeld) == 0;
}

GtkPreviewWindow::GtkPreviewWindow(GtkWindow* owner, const PreviewSettings& settings,
                                   std::function<void()> onEnd)
    : onEnd_(std::move(onEnd)) {
    GdkScreen* screen = gtk_window_get_screen(owner);
    GdkWindow* root = gdk_screen_get_root_window(screen);
    const int width = gdk_window_get_width(root);
    const int height = gdk_window_get_height(root);

    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_screen(GTK_WINDOW(window_), screen);
    gtk_window_set_transient_for(GTK_WINDOW(window_), owner);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    gtk_widget_set_size_request(window_, width, height);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    // The render thread draws every pixel; GTK must paint nothing between its frames.
    gtk_widget_set_app_paintable(window_, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(window_, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_add_events(window_, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), nullptr);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(window_, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(OnMap), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroyed), this);
    gtk_widget_realize(window_);

    GdkWindow* gdkWindow = gtk_widget_get_window(window_);
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const platform::NativeWindow xid = GDK_WINDOW_XID(gdkWindow);
    XSetWindowBackgroundPixmap(display, xid, None);
    xid_ = xid;
    gdk_window_add_filter(nullptr, OnXEvent, this);
    // The render thread and the device talk to X on connections of their own: the window
    // must exist on the server before they look at it.
    XSync(display, False);

    // The whole set-up runs before the window shows, as in full-screen mode.
    StartPreviewRendering(xid, settings);
    rendering_ = true;

    gtk_grab_add(window_);
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
}

GtkPreviewWindow::~GtkPreviewWindow() {
    onEnd_ = nullptr;  // its owner is going away: nobody to tell
    End();
}

void GtkPreviewWindow::End() {
    if (window_ == nullptr) {
        return;
    }
    gdk_window_remove_filter(nullptr, OnXEvent, this);
    if (grabbedSeat_ != nullptr) {
        gdk_seat_ungrab(grabbedSeat_);
        grabbedSeat_ = nullptr;
    }
    gtk_grab_remove(window_);
    if (rendering_) {
        StopPreviewRendering();
        rendering_ = false;
    }
    // Null first: the destroy handler then knows the end is under way.
    GtkWidget* window = window_;
    window_ = nullptr;
    gtk_widget_destroy(window);
    if (onEnd_) {
        // Last: it may destroy this object.
        std::function<void()> onEnd = std::move(onEnd_);
        onEnd();
    }
}

gboolean GtkPreviewWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    if (EndsPreview(*event)) {
        static_cast<GtkPreviewWindow*>(self)->End();
    }
    return TRUE;
}

gboolean GtkPreviewWindow::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (EndsPreview(*event)) {
        static_cast<GtkPreviewWindow*>(self)->End();
    }
    return TRUE;
}

gboolean GtkPreviewWindow::OnMap(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* preview = static_cast<GtkPreviewWindow*>(self);
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDisplay* display = gdk_window_get_display(window);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkCursor* blank = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
    // Keyboard and pointer come here alone; another client may hold a grab for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL, TRUE, blank, nullptr, nullptr,
                          nullptr) == GDK_GRAB_SUCCESS) {
            preview->grabbedSeat_ = seat;
            break;
        }
        g_usleep(50 * 1000);
    }
    if (blank != nullptr) {
        g_object_unref(blank);
    }
    gdk_window_focus(window, GDK_CURRENT_TIME);
    return FALSE;
}

// Reached from End, or when another client destroys the X window (GTK then destroys the
// widget): the preview ends as if the user had ended it, so the dialog gets its input back.
void GtkPreviewWindow::OnDestroyed(GtkWidget*, gpointer self) {
    auto* preview = static_cast<GtkPreviewWindow*>(self);
    if (preview->window_ != nullptr) {
        // Giving up the grab asks where the pointer is in the gone window (BadWindow), which
        // GDK's own error handler would answer by ending the dialog and the user's choices.
        GdkDisplay* display = gtk_widget_get_display(preview->window_);
        gdk_x11_display_error_trap_push(display);
        preview->End();
        gdk_x11_display_error_trap_pop_ignored(display);
    }
}

// The window unmapped or destroyed by another client: GDK then gives up the grab and asks
// where the pointer is in a window that is gone. Its handler would end the process on that
// BadWindow; the errors of these moments are ignored instead, until the events are handled.
GdkFilterReturn GtkPreviewWindow::OnXEvent(GdkXEvent* event, GdkEvent*, gpointer self) {
    const auto* xevent = static_cast<const XEvent*>(event);
    if ((xevent->type == UnmapNotify || xevent->type == DestroyNotify) &&
        xevent->xany.window == static_cast<GtkPreviewWindow*>(self)->xid_) {
        GdkDisplay* display = gdk_x11_lookup_xdisplay(xevent->xany.display);
        if (display != nullptr) {
            gdk_x11_display_error_trap_push(display);
            g_idle_add(
                +[](gpointer trapped) -> gboolean {
                    gdk_x11_display_error_trap_pop_ignored(static_cast<GdkDisplay*>(trapped));
                    return G_SOURCE_REMOVE;
                },
                display);
        }
    }
    return GDK_FILTER_CONTINUE;
}

gboolean GtkPreviewWindow::OnDraw(GtkWidget*, cairo_t*, gpointer) {
    return TRUE;  // nothing painted over the frames
}

}  // namespace config
