#include "config/gtk/gtk_config_dialog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/banner.h"
#include "config/config_commands.h"
#include "config/config_texts.h"
#include "config/empty_list_painter.h"
#include "config/gtk/dialog_claim.h"
#include "config/gtk/gtk_preview_window.h"
#include "config/picture_files.h"
#include "config/preview_rendering.h"
#include "gfx/drawing_threads.h"
#include "resources/archive_picture.h"
#include "resources/languages.h"
#include "resources/resources.h"
#include "settings/settings_path.h"
#include "settings/xscreensaver_file.h"

namespace config {
namespace {

std::string Text(uint32_t number) {
    return texts::Text(number);
}

// A widget's visible label is also what a screen reader says for it.
void SetAccessibleName(GtkWidget* widget, const std::string& name) {
    if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
        atk_object_set_name(accessible, name.c_str());
    }
}

// Carries what changes while the dialog is open, such as the chosen scheme; the accessible name
// stays the fixed label.
void SetAccessibleDescription(GtkWidget* widget, const std::string& description) {
    if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
        atk_object_set_description(accessible, description.c_str());
    }
}

// The widget inside a combo box that takes the keyboard focus: its toggle button, an internal
// child somewhere below it.
GtkWidget* ComboFocusTarget(GtkWidget* widget) {
    // Tested before the container check, because a toggle button is a container too and the search
    // has to end at it.
    if (GTK_IS_TOGGLE_BUTTON(widget)) {
        return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    struct Search {
        GtkWidget* found = nullptr;
    } search;
    // gtk_container_forall also visits internal children, which gtk_container_foreach leaves out;
    // the toggle button is one of them.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            // The walk cannot be stopped early, so once a button is found the remaining children
            // are passed over.
            if (s->found == nullptr) {
                s->found = ComboFocusTarget(child);
            }
        },
        &search);
    return search.found;
}

// The first folder the file chooser shows: the user's pictures folder (as `xdg-user-dir
// PICTURES` names it), else the home folder.
// The folder the chooser shows, empty when it shows none (recent files).
std::string CurrentChooserFolder(GtkWidget* chooser) {
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    std::string result = folder != nullptr ? folder : "";
    g_free(folder);
    return result;
}

// The chooser's location field (its one shown text entry inside `widget`), or null while it
// is not shown.
GtkEntry* LocationEntry(GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget)) {
        return GTK_ENTRY(widget);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    GtkEntry* found = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            GtkEntry*& entry = *static_cast<GtkEntry**>(data);
            if (entry == nullptr && gtk_widget_get_visible(child)) {
                entry = LocationEntry(child);
            }
        },
        &found);
    return found;
}

// What the user typed into the location field, without the part GTK completed but the user
// never confirmed (it stands selected behind the cursor): "…/sub" completed to the name of
// the folder's only file is the folder "…/sub". Empty when nothing was completed.
std::string TypedBeforeCompletion(GtkWidget* chooser) {
    GtkEntry* entry = LocationEntry(chooser);
    int start = 0, end = 0;
    if (entry == nullptr || !gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end)) {
        return {};
    }
    const gchar* text = gtk_entry_get_text(entry);
    const glong length = g_utf8_strlen(text, -1);
    if (start <= 0 || end != length) {
        return {};
    }
    return std::string(text, static_cast<size_t>(g_utf8_offset_to_pointer(text, start) - text));
}

// The first folder the file chooser shows: the user's pictures folder (as `xdg-user-dir
// PICTURES` names it), else the home folder.
std::string PicturesFolder() {
    // GLib owns this string and returns null when no such folder is configured. A configured
    // folder may also have been deleted, hence the test for a directory.
    const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (pictures != nullptr && g_file_test(pictures, G_FILE_TEST_IS_DIR)) {
        return pictures;
    }
    return g_get_home_dir();
}

// Shows a modal dialog with the keyboard focus and runs it until it answers; the focus then
// goes back to its owner. (A window manager would do both; without one nobody else does.)
gint RunModal(GtkWidget* dialog, GtkWidget* owner) {
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_hide(dialog);
    if (owner != nullptr) {  // gone when another client destroyed it meanwhile
        gtk_window_present(GTK_WINDOW(owner));
    }
    return response;
}

// Columns of the list's model: the readable form of the path, the path's own bytes, and the
// readable form escaped as markup. The first may differ from the real path, so ListItem reads the
// second.
enum ListColumn { kDisplayColumn, kPathColumn, kTooltipColumn, kColumnCount };

// The dialog's controls, built with GTK's own containers in the order of the original layout
// (which is also the keyboard order): banner; "Files" frame with the list, Show images and
// Add, Remove, Remove All; frame with scheme, speed and size; Preview, OK, Cancel.
class GtkConfigDialog final : public ConfigControls {
  public:
    explicit GtkConfigDialog(platform::NativeWindow ownerWindow);
    ~GtkConfigDialog() override;

    void Run();

    // ConfigControls
    int ListCount() const override;
    void ListAppend(const std::string& path) override;
    void ListDelete(int index) override;
    void ListClear() override;
    int ListSelection() const override;
    void ListSelect(int index) override;
    std::string ListItem(int index) const override;
    bool ShowImagesChecked() const override;
    void SetShowImagesChecked(bool checked) override;
    int SchemeSelection() const override;
    void SetSchemeSelection(int index) override;
    int SpeedPosition() const override;
    void SetSpeedPosition(int position) override;
    int SizePosition() const override;
    void SetSizePosition(int position) override;
    std::optional<FileChoice> ChooseFiles(const std::string& initialFolder) override;
    void Repaint() override;
    void ShowSaveError(const std::string& path, const std::string& reason) override;
    void ShowFileNotWhole(const std::string& path, const std::string& reason) override;
    void ShowNotAdded(int count) override;
    void ShowAddedToXScreenSaver(const std::string& path) override;

  private:
    // A message waiting to be shown; an empty secondary text leaves out the smaller second
    // paragraph.
    struct Message {
        GtkMessageType type;
        std::string primary;
        std::string secondary;
    };
    GtkWidget* BuildBanner();
    GtkWidget* BuildFilesFrame();
    GtkWidget* BuildOptionsFrame();
    GtkWidget* BuildDialogButtons();
    GtkWidget* BuildListMenu();
    GtkWidget* Button(uint32_t text, void (*onClick)(GtkButton*, gpointer));
    GtkWidget* Slider(gulong* handler, void (*onChange)(GtkRange*, gpointer));
    void SetTransientFor(platform::NativeWindow ownerWindow);
    void Close();
    void StartPreview();
    // Shows a message over the dialog once the current event is handled (a drop's handler
    // must return before anything modal runs), one after the other.
    void ShowMessageLater(Message message);
    void ShowMessageNow(const Message& message);
    void UpdateAccessibleTexts();

    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static void OnDestroyed(GtkWidget*, gpointer self);
    static GdkFilterReturn OnClaimQuery(GdkXEvent* event, GdkEvent*, gpointer);
    static gboolean OnListButton(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnListPopupKey(GtkWidget*, gpointer self);
    static gboolean OnListDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    void BeforeListFocus();
    void AfterListFocus();
    static void OnDrop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                       guint, gpointer self);

    // Worked out once, so that Initialise and OK name the same file.
    const std::string settingsPath_ = SettingsFilePath();
    ConfigCommands commands_;
    GtkWidget* window_ = nullptr;
    GtkWidget* list_ = nullptr;
    // The dialog keeps its own reference beside the tree view's and drops it in the destructor.
    GtkListStore* model_ = nullptr;
    GtkWidget* showImages_ = nullptr;
    GtkWidget* scheme_ = nullptr;
    GtkWidget* speed_ = nullptr;
    GtkWidget* size_ = nullptr;
    GtkWidget* listMenu_ = nullptr;
    // The handler ids let the setters silence exactly these handlers while they change a widget.
    gulong showImagesHandler_ = 0;
    gulong speedHandler_ = 0;
    gulong sizeHandler_ = 0;
    // Null when ComboFocusTarget found no toggle button; uses of it test for that.
    GtkWidget* schemeButton_ = nullptr;
    // Set by BeforeListFocus and read by AfterListFocus; it has no meaning outside such a pair.
    bool listHadSelection_ = false;
    // Set from StartPreview until the idle callback after the preview's end; while it is set,
    // another preview is not started.
    std::unique_ptr<GtkPreviewWindow> preview_;
    std::vector<Message> messages_;
    // Id of the queued idle callback that shows messages_, or 0 when none is queued.
    guint messageSource_ = 0;
};

GtkConfigDialog::GtkConfigDialog(platform::NativeWindow ownerWindow)
    : commands_(*this, SaverSettings()) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), Text(texts::kTitle).c_str());
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_container_set_border_width(GTK_CONTAINER(window_), 10);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroyed), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_add(GTK_CONTAINER(window_), column);
    gtk_box_pack_start(GTK_BOX(column), BuildBanner(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), BuildFilesFrame(), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), BuildOptionsFrame(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), BuildDialogButtons(), FALSE, FALSE, 0);
    listMenu_ = BuildListMenu();
    // The menu goes with the list it is attached to, also when the window is destroyed from
    // outside; the pointer then turns null instead of naming a freed menu.
    g_object_add_weak_pointer(G_OBJECT(listMenu_), reinterpret_cast<gpointer*>(&listMenu_));

    // Files dragged from a file manager onto the dialog or the list.
    static const GtkTargetEntry kUriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_dest_set(window_, GTK_DEST_DEFAULT_ALL, &kUriList, 1, GDK_ACTION_COPY);
    g_signal_connect(window_, "drag-data-received", G_CALLBACK(OnDrop), this);

    if (RunsInstalled()) {
        commands_.UseXScreenSaverFile(XScreenSaverFilePath());
    }
    commands_.Initialise(settingsPath_);
    UpdateAccessibleTexts();
    gtk_widget_realize(window_);
    SetTransientFor(ownerWindow);
}

GtkConfigDialog::~GtkConfigDialog() {
    if (messageSource_ != 0) {
        g_source_remove(messageSource_);
    }
    preview_.reset();
    if (listMenu_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(listMenu_), reinterpret_cast<gpointer*>(&listMenu_));
        gtk_widget_destroy(listMenu_);
    }
    if (window_ != nullptr) {
        gtk_widget_destroy(window_);
    }
    if (model_ != nullptr) {
        g_object_unref(model_);
    }
}

void GtkConfigDialog::Run() {
    // The file's open dialog, when there is one, stays the one that writes it.
    GdkWindow* own = gtk_widget_get_window(window_);
    if (own != nullptr && GDK_IS_X11_WINDOW(own) &&
        !ClaimOrRaise(GDK_WINDOW_XDISPLAY(own), GDK_WINDOW_XID(own), settingsPath_)) {
        return;
    }
    if (own != nullptr && GDK_IS_X11_WINDOW(own)) {
        // Later starts ask whether this dialog stays; its running loop answers that it does.
        gdk_window_add_filter(own, OnClaimQuery, nullptr);
    }
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    // Another client may destroy the dialog's windows at any moment (a tool, a crashed window
    // manager): a repaint or pointer query GDK already sent for a window then fails with
    // BadWindow or BadDrawable, which GDK's handler answers by ending the process (exit 1,
    // the user's choices gone) before GTK sees the window go and the dialog ends as Cancel
    // does. So X errors are not fatal while the dialog runs.
    GdkDisplay* display = gtk_widget_get_display(window_);
    gdk_x11_display_error_trap_push(display);
    gtk_main();
    gdk_x11_display_error_trap_pop_ignored(display);
}

GdkFilterReturn GtkConfigDialog::OnClaimQuery(GdkXEvent* event, GdkEvent*, gpointer) {
    const auto* xevent = static_cast<const XEvent*>(event);
    return AnswerClaimQuery(xevent->xany.display, *xevent) ? GDK_FILTER_REMOVE
                                                           : GDK_FILTER_CONTINUE;
}

void GtkConfigDialog::Close() {
    if (window_ != nullptr) {
        // Let go before the window hides: a start from now on opens a dialog of its own.
        GdkWindow* own = gtk_widget_get_window(window_);
        if (own != nullptr && GDK_IS_X11_WINDOW(own)) {
            ReleaseClaim(GDK_WINDOW_XDISPLAY(own), GDK_WINDOW_XID(own), settingsPath_);
        }
        gtk_widget_hide(window_);
    }
    gtk_main_quit();
}

void GtkConfigDialog::SetTransientFor(platform::NativeWindow ownerWindow) {
    // Zero stands for no owner window.
    if (ownerWindow == 0) {
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(window_);
    // An id that names no window gives no owner; the dialog then opens on its own.
    GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, ownerWindow);
    if (owner != nullptr) {
        // The owner belongs to another program, so GTK's own transient setting, which takes a
        // GtkWindow, cannot be used. The relation is recorded on the X window, and the wrapper
        // around the foreign window can then be released.
        gdk_window_set_transient_for(gtk_widget_get_window(window_), owner);
        g_object_unref(owner);
    }
}

GtkWidget* GtkConfigDialog::BuildBanner() {
    const canvas::Bitmap bitmap = CreateBannerBitmap();
    // The pixels are copied into the pixbuf, so the bitmap may end with this method. A failed
    // bitmap gives a null pixbuf, and the image widget then stays empty while the dialog still
    // opens.
    GdkPixbuf* pixbuf =
        bitmap.IsOk() ? gdk_pixbuf_get_from_surface(static_cast<cairo_surface_t*>(bitmap.Native()),
                                                    0, 0, kBannerWidth, kBannerHeight)
                      : nullptr;
    GtkWidget* banner = gtk_image_new_from_pixbuf(pixbuf);
    // The image widget holds its own reference, so the one from the conversion is released here.
    if (pixbuf != nullptr) {
        g_object_unref(pixbuf);
    }
    gtk_widget_set_halign(banner, GTK_ALIGN_CENTER);
    return banner;
}

// The callback is a plain function pointer and cannot capture anything; the dialog travels as the
// signal's user data and is cast back inside.
GtkWidget* GtkConfigDialog::Button(uint32_t text, void (*onClick)(GtkButton*, gpointer)) {
    GtkWidget* button = gtk_button_new_with_label(Text(text).c_str());
    g_signal_connect(button, "clicked", G_CALLBACK(onClick), this);
    return button;
}

GtkWidget* GtkConfigDialog::BuildFilesFrame() {
    const std::string filesLabel = Text(texts::kFiles);
    GtkWidget* frame = gtk_frame_new(filesLabel.c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    gtk_container_add(GTK_CONTAINER(frame), box);

    // The number and order of the columns follow ListColumn.
    model_ = gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    list_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(model_));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list_), FALSE);
    // Otherwise typing in the list would open GTK's own search box.
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(list_), FALSE);
    // A long path keeps its file name in view: the start is left out, and the whole path is
    // the item's tooltip.
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    g_object_set(renderer, "ellipsize", PANGO_ELLIPSIZE_START, nullptr);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list_), -1, "", renderer, "text",
                                                kDisplayColumn, nullptr);
    gtk_tree_view_set_tooltip_column(GTK_TREE_VIEW(list_), kTooltipColumn);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(list_)),
                                GTK_SELECTION_SINGLE);
    SetAccessibleName(list_, filesLabel);
    g_signal_connect(list_, "button-press-event", G_CALLBACK(OnListButton), this);
    g_signal_connect(list_, "popup-menu", G_CALLBACK(OnListPopupKey), this);
    g_signal_connect(list_, "draw", G_CALLBACK(OnListDraw), this);
    // The list takes the focus without choosing an item: GTK's tree view selects its cursor
    // row on focus, which is taken back when nothing was selected before.
    g_signal_connect(list_, "focus", G_CALLBACK(+[](GtkWidget*, GtkDirectionType, gpointer self) {
                         static_cast<GtkConfigDialog*>(self)->BeforeListFocus();
                         // FALSE lets GTK's own focus handling go on.
                         return FALSE;
                     }),
                     this);
    g_signal_connect_after(list_, "focus",
                           G_CALLBACK(+[](GtkWidget*, GtkDirectionType, gpointer self) {
                               static_cast<GtkConfigDialog*>(self)->AfterListFocus();
                               return FALSE;
                           }),
                           this);
    // Focus also arrives through gtk_widget_grab_focus, as in OnListButton, so the same pair of
    // steps surrounds that signal.
    g_signal_connect(list_, "grab-focus", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<GtkConfigDialog*>(self)->BeforeListFocus();
                     }),
                     this);
    // Connected to run after GTK's default handler, so that AfterListFocus sees the selection GTK
    // has made.
    g_signal_connect_after(list_, "grab-focus", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                               static_cast<GtkConfigDialog*>(self)->AfterListFocus();
                           }),
                           this);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    // No horizontal scrolling: the list keeps to the frame's width, which is what makes long paths
    // shorten instead of running out of view.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_widget_set_size_request(scroller, 460, 210);
    gtk_container_add(GTK_CONTAINER(scroller), list_);
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    showImages_ = gtk_check_button_new_with_label(Text(texts::kShowImages).c_str());
    // The id is kept for SetShowImagesChecked, which must change the box without reaching
    // ShowImagesChanged.
    showImagesHandler_ =
        g_signal_connect(showImages_, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer self) {
                             static_cast<GtkConfigDialog*>(self)->commands_.ShowImagesChanged();
                         }),
                         this);
    gtk_box_pack_start(GTK_BOX(row), showImages_, TRUE, TRUE, 0);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    // Gives the three buttons the width of the widest, whatever length the translated labels have.
    gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
    gtk_box_pack_start(GTK_BOX(buttons),
                       Button(
                           texts::kAdd,
                           +[](GtkButton*, gpointer self) {
                               static_cast<GtkConfigDialog*>(self)->commands_.AddPicturesCommand();
                           }),
                       TRUE, TRUE, 0);
    gtk_box_pack_start(
        GTK_BOX(buttons),
        Button(
            texts::kRemove,
            +[](GtkButton*, gpointer self) {
                static_cast<GtkConfigDialog*>(self)->commands_.RemovePictureCommand();
            }),
        TRUE, TRUE, 0);
    gtk_box_pack_start(
        GTK_BOX(buttons),
        Button(
            texts::kRemoveAll,
            +[](GtkButton*, gpointer self) {
                static_cast<GtkConfigDialog*>(self)->commands_.RemoveAllPicturesCommand();
            }),
        TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(row), buttons, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    return frame;
}

// Makes a slider for whole numbers from 1 to 100 and hands the id of its change handler back
// through `handler`, so that the matching setter can block it.
GtkWidget* GtkConfigDialog::Slider(gulong* handler, void (*onChange)(GtkRange*, gpointer)) {
    GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 1, 100, 1);
    gtk_scale_set_digits(GTK_SCALE(slider), 0);
    // Rounds the position itself while dragging, not just the number drawn beside it: 37.4 becomes
    // 37.
    gtk_range_set_round_digits(GTK_RANGE(slider), 0);
    gtk_scale_set_draw_value(GTK_SCALE(slider), TRUE);
    gtk_scale_set_value_pos(GTK_SCALE(slider), GTK_POS_RIGHT);
    gtk_widget_set_hexpand(slider, TRUE);
    *handler = g_signal_connect(slider, "value-changed", G_CALLBACK(onChange), this);
    return slider;
}

GtkWidget* GtkConfigDialog::BuildOptionsFrame() {
    GtkWidget* frame = gtk_frame_new(nullptr);
    GtkWidget* grid = gtk_grid_new();
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_add(GTK_CONTAINER(frame), grid);

    scheme_ = gtk_combo_box_text_new();
    for (uint32_t i = 0; i < kSchemeCount; ++i) {
        // Appended in number order, so item 0 shows text 37 and item 3 text 40, and an item's
        // index can serve as the scheme's number.
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(scheme_),
                                       Text(texts::kFirstScheme + i).c_str());
    }
    gtk_widget_set_halign(scheme_, GTK_ALIGN_START);
    // The combo box's toggle button takes the focus: a screen reader names it by the label
    // and hears the chosen scheme as its description.
    schemeButton_ = ComboFocusTarget(scheme_);
    // The commands are not told of a new scheme. They read it with SchemeSelection when they need
    // it, so this handler only refreshes what a screen reader says.
    g_signal_connect(scheme_, "changed", G_CALLBACK(+[](GtkComboBox*, gpointer self) {
                         static_cast<GtkConfigDialog*>(self)->UpdateAccessibleTexts();
                     }),
                     this);
    speed_ = Slider(
        &speedHandler_, +[](GtkRange*, gpointer self) {
            static_cast<GtkConfigDialog*>(self)->commands_.SpeedChanged();
        });
    size_ = Slider(
        &sizeHandler_, +[](GtkRange*, gpointer self) {
            static_cast<GtkConfigDialog*>(self)->commands_.SizeChanged();
        });

    // Label text and control of each grid row, from top to bottom.
    const struct {
        uint32_t text;
        GtkWidget* control;
    } rows[] = {{texts::kSelectScheme, scheme_}, {texts::kSpeed, speed_}, {texts::kSize, size_}};
    int top = 0;
    for (const auto& row : rows) {
        const std::string text = Text(row.text);
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        // The labels have no shortcut letter; this links each one to its control for assistive
        // software.
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), row.control);
        SetAccessibleName(row.control, text);
        // The combo box is not what takes the focus, so its inner button needs the same name.
        if (row.control == scheme_ && schemeButton_ != nullptr) {
            SetAccessibleName(schemeButton_, text);
        }
        gtk_grid_attach(GTK_GRID(grid), label, 0, top, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), row.control, 1, top, 1, 1);
        ++top;
    }
    return frame;
}

GtkWidget* GtkConfigDialog::BuildDialogButtons() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    GtkWidget* preview = Button(
        texts::kPreview,
        +[](GtkButton*, gpointer self) { static_cast<GtkConfigDialog*>(self)->StartPreview(); });
    GtkWidget* ok = Button(
        texts::kOk, +[](GtkButton*, gpointer self) {
            auto* dialog = static_cast<GtkConfigDialog*>(self);
            // On false the user has already been told why, and the dialog stays open with the
            // values as they are.
            if (dialog->commands_.OkCommand(dialog->settingsPath_)) {
                dialog->Close();
            }
        });
    GtkWidget* cancel = Button(
        texts::kCancel,
        +[](GtkButton*, gpointer self) { static_cast<GtkConfigDialog*>(self)->Close(); });
    // GTK accepts only a widget that can be a default, so this comes before
    // gtk_window_set_default.
    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(window_), ok);
    gtk_box_pack_start(GTK_BOX(row), preview, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), ok, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), cancel, TRUE, TRUE, 0);
    return row;
}

// Builds the list's context menu with the same three commands as the buttons below the list. It
// needs list_, so it is built after the files frame.
GtkWidget* GtkConfigDialog::BuildListMenu() {
    GtkWidget* menu = gtk_menu_new();
    const struct {
        uint32_t text;
        void (*run)(GtkMenuItem*, gpointer);
    } items[] = {
        {texts::kAdd,
         +[](GtkMenuItem*, gpointer self) {
             static_cast<GtkConfigDialog*>(self)->commands_.AddPicturesCommand();
         }},
        {texts::kRemove,
         +[](GtkMenuItem*, gpointer self) {
             static_cast<GtkConfigDialog*>(self)->commands_.RemovePictureCommand();
         }},
        {texts::kRemoveAll,
         +[](GtkMenuItem*, gpointer self) {
             static_cast<GtkConfigDialog*>(self)->commands_.RemoveAllPicturesCommand();
         }},
    };
    for (const auto& item : items) {
        GtkWidget* entry = gtk_menu_item_new_with_label(Text(item.text).c_str());
        g_signal_connect(entry, "activate", G_CALLBACK(item.run), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    // For a menu this shows the entries only; the menu itself appears when one of the popup
    // handlers opens it.
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), list_, nullptr);
    return menu;
}

void GtkConfigDialog::StartPreview() {
    if (preview_) {
        return;
    }
    preview_ = std::make_unique<GtkPreviewWindow>(
        GTK_WINDOW(window_), commands_.ReadPreviewSettings(), [this] {
            // The preview object ends inside its own handler: let it go once that returns.
            g_idle_add(
                +[](gpointer self) -> gboolean {
                    auto* dialog = static_cast<GtkConfigDialog*>(self);
                    dialog->preview_.reset();
                    GdkWindow* own = dialog->window_ != nullptr
                                         ? gtk_widget_get_window(dialog->window_)
                                         : nullptr;
                    if (own != nullptr && GDK_IS_X11_WINDOW(own)) {
                        // At the server's time, not the last key's: a preview that another
                        // client destroyed handed the focus on later than that key, and the
                        // server refuses a focus change older than the last one.
                        gtk_window_present_with_time(GTK_WINDOW(dialog->window_),
                                                     gdk_x11_get_server_time(own));
                    } else if (dialog->window_ != nullptr) {
                        gtk_window_present(GTK_WINDOW(dialog->window_));
                    }
                    return G_SOURCE_REMOVE;
                },
                this);
        });
}

// ---- ConfigControls ----

int GtkConfigDialog::ListCount() const {
    // A null parent counts the top-level rows, and a list store has no others.
    return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(model_), nullptr);
}

void GtkConfigDialog::ListAppend(const std::string& path) {
    // The path stays as the bytes given; the list shows it readably even when it is not UTF-8.
    gchar* display = g_filename_display_name(path.c_str());
    gchar* tooltip = g_markup_escape_text(display, -1);  // GTK reads the tooltip as markup
    GtkTreeIter iter;
    gtk_list_store_append(model_, &iter);
    // The store copies the strings, so both can be freed right after; the -1 ends the column and
    // value pairs.
    gtk_list_store_set(model_, &iter, kDisplayColumn, display, kPathColumn, path.c_str(),
                       kTooltipColumn, tooltip, -1);
    g_free(tooltip);
    g_free(display);
    UpdateAccessibleTexts();
}

// An index outside the list removes nothing, so the -1 of an empty selection does no harm here.
void GtkConfigDialog::ListDelete(int index) {
    GtkTreeIter iter;
    if (index >= 0 &&
        gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(model_), &iter, nullptr, index)) {
        gtk_list_store_remove(model_, &iter);
    }
    UpdateAccessibleTexts();
}

void GtkConfigDialog::ListClear() {
    gtk_list_store_clear(model_);
    UpdateAccessibleTexts();
}

// Must follow every change to the list's content or to the chosen scheme. With items in the list
// its description is cleared, since the hints are no longer on the screen.
void GtkConfigDialog::UpdateAccessibleTexts() {
    // The empty list's hints are drawn; a screen reader gets them as the list's description.
    SetAccessibleDescription(
        list_, ListCount() > 0 ? "" : Text(texts::kHintFirst) + "\n" + Text(texts::kHintSecond));
    // Returns a new string that has to be freed, or null while no scheme is chosen, which becomes
    // an empty description.
    gchar* scheme = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(scheme_));
    const std::string value = scheme != nullptr ? scheme : "";
    g_free(scheme);
    SetAccessibleDescription(scheme_, value);
    if (schemeButton_ != nullptr) {
        SetAccessibleDescription(schemeButton_, value);
    }
}

int GtkConfigDialog::ListSelection() const {
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list_));
    GtkTreeIter iter;
    // This query works because the list allows a single selection; GTK does not support it in
    // multiple mode.
    if (!gtk_tree_selection_get_selected(selection, nullptr, &iter)) {
        return -1;
    }
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(model_), &iter);
    // A list row's path has one number, its position. The array belongs to the path, so the number
    // is copied out before the path is freed.
    const int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return index;
}

// An index that names no row clears the selection; AfterListFocus relies on this by passing -1.
void GtkConfigDialog::ListSelect(int index) {
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list_));
    GtkTreeIter iter;
    if (index >= 0 &&
        gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(model_), &iter, nullptr, index)) {
        gtk_tree_selection_select_iter(selection, &iter);
    } else {
        gtk_tree_selection_unselect_all(selection);
    }
}

// Gives the path's own bytes, not the shown text, and an empty string for an index outside the
// list.
std::string GtkConfigDialog::ListItem(int index) const {
    GtkTreeIter iter;
    if (index < 0 ||
        !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(model_), &iter, nullptr, index)) {
        return {};
    }
    gchar* path = nullptr;
    // The model hands out a copy of the string, which is freed once the result holds it.
    gtk_tree_model_get(GTK_TREE_MODEL(model_), &iter, kPathColumn, &path, -1);
    std::string result = path != nullptr ? path : "";
    g_free(path);
    return result;
}

bool GtkConfigDialog::ShowImagesChecked() const {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(showImages_));
}

void GtkConfigDialog::SetShowImagesChecked(bool checked) {
    // Setting the box emits "toggled" just as a click does. Without the block, ShowImagesChanged
    // would run in the middle of the command that is changing the box.
    g_signal_handler_block(showImages_, showImagesHandler_);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(showImages_), checked);
    g_signal_handler_unblock(showImages_, showImagesHandler_);
}

// GTK returns -1 when no item is chosen, which is also the value ConfigControls uses for none.
int GtkConfigDialog::SchemeSelection() const {
    return gtk_combo_box_get_active(GTK_COMBO_BOX(scheme_));
}

void GtkConfigDialog::SetSchemeSelection(int index) {
    // No block is needed here: the "changed" handler refreshes the accessible texts and does not
    // call the commands.
    gtk_combo_box_set_active(GTK_COMBO_BOX(scheme_), index);
}

int GtkConfigDialog::SpeedPosition() const {
    // GTK keeps the position as a floating-point number; rounding avoids 49.999 turning into 49.
    return static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(speed_))));
}

void GtkConfigDialog::SetSpeedPosition(int position) {
    // Because the handler is blocked, a value that GTK moves into the range is not reported. A
    // position of 250 shows as 100, and the caller learns this only by reading SpeedPosition.
    g_signal_handler_block(speed_, speedHandler_);
    gtk_range_set_value(GTK_RANGE(speed_), position);  // clamped into 1..100
    g_signal_handler_unblock(speed_, speedHandler_);
}

int GtkConfigDialog::SizePosition() const {
    return static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(size_))));
}

void GtkConfigDialog::SetSizePosition(int position) {
    // Works as the speed setter does; SizePosition tells where the slider ended up.
    g_signal_handler_block(size_, sizeHandler_);
    gtk_range_set_value(GTK_RANGE(size_), position);
    g_signal_handler_unblock(size_, sizeHandler_);
}

std::optional<FileChoice> GtkConfigDialog::ChooseFiles(const std::string& initialFolder) {
    const std::string open = Text(texts::kOpen);
    GtkWidget* chooser =
        gtk_file_chooser_dialog_new(open.c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_OPEN,
                                    Text(texts::kCancel).c_str(), GTK_RESPONSE_CANCEL, open.c_str(),
                                    GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    // One filter; the patterns take any letter case.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, Text(texts::kImageFiles).c_str());
    for (const char* pattern : {"*.[bB][mM][pP]", "*.[jJ][pP][gG]", "*.[pP][nN][gG]",
                                "*.[tT][iI][fF][fF]", "*.[tT][iI][fF]"}) {
        gtk_file_filter_add_pattern(filter, pattern);
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // Until an Add remembers a folder, the chooser starts in the pictures folder rather than
    // in GTK's list of recent files.
    const std::string folder = initialFolder.empty() ? PicturesFolder() : initialFolder;
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());

    // Only existing regular files are pictures. An answer without one (a folder's path, a
    // name that does not exist, GTK's completion of a name prefix) opens the folder it names
    // and the chooser stays.
    std::optional<FileChoice> choice;
    // The dialog may be destroyed from outside while the chooser waits: its answer then has
    // nothing to go into.
    while (RunModal(chooser, window_) == GTK_RESPONSE_ACCEPT && window_ != nullptr) {
        // A completion the user did not confirm chooses nothing: the folder typed opens.
        if (const std::string typed = TypedBeforeCompletion(chooser); !typed.empty()) {
            const std::string current = CurrentChooserFolder(chooser);
            const std::string folder =
                typed[0] == '/' ? typed : (current.empty() ? typed : current + "/" + typed);
            if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
                continue;
            }
        }
        std::vector<std::string> paths;
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
        for (GSList* name = names; name != nullptr; name = name->next) {
            paths.emplace_back(static_cast<const char*>(name->data));
        }
        g_slist_free_full(names, g_free);
        ChosenPaths chosen = ExamineChosenPaths(paths);
        if (!chosen.files.empty()) {
            choice = FileChoice{std::move(chosen.files)};
            break;
        }
        if (!chosen.folderToOpen.empty()) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                                chosen.folderToOpen.c_str());
        }
    }
    gtk_widget_destroy(chooser);
    return window_ != nullptr ? choice : std::nullopt;
}

void GtkConfigDialog::Repaint() {
    if (window_ == nullptr) {
        return;
    }
    gtk_widget_queue_draw(list_);
    gtk_widget_queue_draw(window_);
}

void GtkConfigDialog::ShowSaveError(const std::string& path, const std::string& reason) {
    // The message needs UTF-8, which a path's bytes may not be, so it shows the display form.
    gchar* display = g_filename_display_name(path.c_str());
    // Shown at once, so the caller continues only after the user has answered; the two methods
    // below queue their messages instead.
    ShowMessageNow(
        {GTK_MESSAGE_ERROR, Text(texts::kSaveFailed), std::string(display) + "\n" + reason});
    g_free(display);
}

void GtkConfigDialog::ShowFileNotWhole(const std::string& path, const std::string& reason) {
    gchar* display = g_filename_display_name(path.c_str());
    // Initialise may report this from the constructor, before the window is on the screen; queued,
    // the message appears once Run's loop is going.
    ShowMessageLater(
        {GTK_MESSAGE_WARNING, Text(texts::kFileNotWhole), std::string(display) + "\n" + reason});
    g_free(display);
}

void GtkConfigDialog::ShowNotAdded(int count) {
    ShowMessageLater({GTK_MESSAGE_INFO, texts::WithCount(Text(texts::kNotAdded), count), ""});
}

void GtkConfigDialog::ShowAddedToXScreenSaver(const std::string& path) {
    // Shown at once: OK closes the dialog right after.
    gchar* display = g_filename_display_name(path.c_str());
    ShowMessageNow({GTK_MESSAGE_INFO, Text(texts::kAddedToXScreenSaver), display});
    g_free(display);
}

void GtkConfigDialog::ShowMessageLater(Message message) {
    messages_.push_back(std::move(message));
    // A callback is already queued and will take this message along: two messages from one event
    // share a single callback.
    if (messageSource_ != 0) {
        return;
    }
    messageSource_ = g_idle_add(
        +[](gpointer self) -> gboolean {
            auto* dialog = static_cast<GtkConfigDialog*>(self);
            // Cleared before anything is shown. A message that arrives while one is open then
            // queues a callback of its own, and the destructor does not try to remove a source
            // that has ended.
            dialog->messageSource_ = 0;
            // Taken out first: a message shown now runs a loop in which new ones may come.
            std::vector<Message> pending;
            pending.swap(dialog->messages_);
            for (const Message& message : pending) {
                dialog->ShowMessageNow(message);
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkConfigDialog::ShowMessageNow(const Message& message) {
    // The text goes in as an argument of "%s", so a percent sign in it is printed and not read as
    // a format; the secondary text, which can hold a path, is passed the same way.
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, message.type,
                                               GTK_BUTTONS_NONE, "%s", message.primary.c_str());
    if (!message.secondary.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 message.secondary.c_str());
    }
    // Added by hand in place of GTK's ready-made button, so that its label comes from the dialog's
    // own texts.
    gtk_dialog_add_button(GTK_DIALOG(dialog), Text(texts::kOk).c_str(), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), Text(texts::kTitle).c_str());
    RunModal(dialog, window_);
    // RunModal has only hidden it.
    gtk_widget_destroy(dialog);
}

// ---- events ----

gboolean GtkConfigDialog::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    // This handler runs before the window passes the key to the focused widget, so returning TRUE
    // keeps the key from the list or the combo box.
    auto* dialog = static_cast<GtkConfigDialog*>(self);
    // Drops Caps Lock and Num Lock from the state; otherwise Escape would stop working while Num
    // Lock is on.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (event->keyval == GDK_KEY_Escape && modifiers == 0) {
        dialog->Close();
        return TRUE;
    }
    if ((event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) && modifiers == 0) {
        // A focused push button takes Enter itself; everywhere else Enter means OK.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->window_));
        // Toggle buttons count as buttons in GTK, so the check box and the combo box's button have
        // to be excluded by name; Enter on them means OK.
        if (focus != nullptr && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) {
            return FALSE;
        }
        if (dialog->commands_.OkCommand(dialog->settingsPath_)) {
            dialog->Close();
        }
        return TRUE;
    }
    return FALSE;
}

gboolean GtkConfigDialog::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkConfigDialog*>(self)->Close();
    // TRUE stops GTK from destroying the window, which the destructor does itself.
    return TRUE;
}

// Also reached when another client destroys the window itself (XDestroyWindow, no close
// request first): GTK then destroys the widget, and the dialog ends as Cancel would instead of
// living on without a window.
void GtkConfigDialog::OnDestroyed(GtkWidget*, gpointer self) {
    auto* dialog = static_cast<GtkConfigDialog*>(self);
    // The controls went with the window: no pointer to them stays behind.
    dialog->window_ = nullptr;
    dialog->list_ = dialog->showImages_ = dialog->scheme_ = dialog->schemeButton_ = nullptr;
    dialog->speed_ = dialog->size_ = nullptr;
    if (gtk_main_level() > 0) {
        gtk_main_quit();
    }
}

gboolean GtkConfigDialog::OnListButton(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    // Other buttons, and the extra events of a double click, are left to GTK.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) {
        return FALSE;
    }
    auto* dialog = static_cast<GtkConfigDialog*>(self);
    // The item under the pointer becomes the selected one before the menu shows.
    GtkTreePath* path = nullptr;
    // Fills `path` only when there is a row at that point; a click below the last item leaves the
    // selection alone and still opens the menu.
    if (gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(widget), static_cast<gint>(event->x),
                                      static_cast<gint>(event->y), &path, nullptr, nullptr,
                                      nullptr)) {
        dialog->ListSelect(gtk_tree_path_get_indices(path)[0]);
        // Moves the keyboard cursor along, so the arrow keys continue from this row.
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(widget), path, nullptr, FALSE);
        gtk_tree_path_free(path);
    }
    // Comes after the selection: BeforeListFocus then finds the clicked item selected, and
    // AfterListFocus does not clear it.
    gtk_widget_grab_focus(widget);
    gtk_menu_popup_at_pointer(GTK_MENU(dialog->listMenu_), reinterpret_cast<GdkEvent*>(event));
    // Keeps GTK's own handling of the press from running after the menu has opened.
    return TRUE;
}

gboolean GtkConfigDialog::OnListPopupKey(GtkWidget* widget, gpointer self) {
    auto* dialog = static_cast<GtkConfigDialog*>(self);
    // The keyboard gives no pointer position, so the menu opens with its top left corner at the
    // list's centre.
    gtk_menu_popup_at_widget(GTK_MENU(dialog->listMenu_), widget, GDK_GRAVITY_CENTER,
                             GDK_GRAVITY_NORTH_WEST, nullptr);
    return TRUE;
}

gboolean GtkConfigDialog::OnListDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* dialog = static_cast<GtkConfigDialog*>(self);
    if (dialog->ListCount() > 0) {
        return FALSE;  // the list draws its items itself
    }
    EmptyListInputs inputs;
    // The area GTK gave the list at this paint, so the background fits again after the dialog is
    // resized.
    inputs.width = gtk_widget_get_allocated_width(widget);
    inputs.height = gtk_widget_get_allocated_height(widget);
    inputs.readLanguage = [](uint32_t& language) {
        return ReadMachineDword(WorkSpace::Translate::kLanguageKey,
                                WorkSpace::Translate::kLanguageValueName, language);
    };
    inputs.loadPicture = [](const char* name) {
        return LoadArchivePicture(name, &WorkSpace::ZipReader::Instance());
    };
    inputs.hintFirst = Text(texts::kHintFirst);
    inputs.hintSecond = Text(texts::kHintSecond);
    canvas::Surface surface = canvas::Surface::ForContext(cr);
    // The result is not used: even if nothing was drawn, the list's own drawing stays off.
    PaintEmptyList(surface, inputs);
    return TRUE;  // nothing else is painted over it
}

void GtkConfigDialog::BeforeListFocus() {
    // Taken before GTK's handler runs, since afterwards its automatic choice looks just like one
    // the user made.
    listHadSelection_ = ListSelection() >= 0;
}

void GtkConfigDialog::AfterListFocus() {
    if (!listHadSelection_) {
        ListSelect(-1);
    }
}

void GtkConfigDialog::OnDrop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                             guint, gpointer self) {
    const gint length = gtk_selection_data_get_length(data);
    const guchar* bytes = gtk_selection_data_get_data(data);
    // GTK reports a failed transfer with a negative length.
    if (length <= 0 || bytes == nullptr) {
        return;
    }
    // The view points into GTK's buffer, which lasts only for this handler, so the text has to be
    // used before it returns.
    static_cast<GtkConfigDialog*>(self)->commands_.DropUriList(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
}

}  // namespace

namespace {

// Tries `open` until it succeeds, for a few seconds: an X server that is busy (at its limit of
// clients, its queue of new connections full) refuses a connection for a moment while its
// other clients go on. Without a display to wait for, one try.
template <typename Open>
bool OpenPatiently(Open open) {
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY names no server, so one failed try settles it.
    const bool worthWaiting = display != nullptr && display[0] != '\0';
    auto wait = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!open()) {
        // Gives up when the next pause would end past the limit, not after sleeping through it. If
        // the tries themselves take no time, that is at about 7.6 seconds, where another 500 ms
        // would pass 8.
        if (!worthWaiting || std::chrono::steady_clock::now() + wait > deadline) {
            return false;
        }
        std::this_thread::sleep_for(wait);
        // The pauses run 20, 40, 80, 160, 320 and then 500 ms: a short refusal costs little, and a
        // long one does not add load to a busy server.
        wait = std::min(wait * 2, std::chrono::milliseconds(500));
    }
    return true;
}

}  // namespace

bool RunConfigDialog(platform::NativeWindow ownerWindow) {
    // The preview covers the screen. A software renderer's drawing threads for that size are
    // chosen now, before GTK starts threads of its own: choosing changes the environment.
    // The connection that asks for the size stays open until GTK has its own: an X server
    // without other clients resets (or, started with -terminate, ends) the moment its last
    // client leaves, and GTK's connection would then come while it resets and be refused.
    std::unique_ptr<Display, decltype(&XCloseDisplay)> sizeProbe(nullptr, XCloseDisplay);
    OpenPatiently([&sizeProbe] {
        sizeProbe.reset(XOpenDisplay(nullptr));
        if (sizeProbe == nullptr) {
            return false;
        }
        const Screen* screen = DefaultScreenOfDisplay(sizeProbe.get());
        gfx::ChooseSoftwareDrawingThreads(static_cast<unsigned>(WidthOfScreen(screen)),
                                          static_cast<unsigned>(HeightOfScreen(screen)));
        return true;
    });
    // The preview draws into an X window of the dialog's process: GDK must use X11. A failed
    // start of GTK leaves it initialised without a display; the next call opens the display.
    gdk_set_allowed_backends("x11");
    const bool gtkStarted = OpenPatiently([] { return gtk_init_check(nullptr, nullptr) != FALSE; });
    sizeProbe.reset();
    if (!gtkStarted) {
        return false;
    }
    // GTK took the user's locale for its own texts; numbers stay as the rest of the program
    // (the preview's render thread among it) reads and writes them.
    setlocale(LC_NUMERIC, "C");
    GtkConfigDialog dialog(ownerWindow);
    dialog.Run();
    return true;
}

}  // namespace config
