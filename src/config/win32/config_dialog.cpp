// The configuration dialog on Windows: template 101 with the common controls, implementing
// the controls interface; every rule is the commands' (config_commands.h).
#include "config/win32/config_dialog.h"

#include <windows.h>
// windows.h first: the other Windows headers need its types.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "config/config_texts.h"
#include "config/win32/banner_image.h"
#include "config/win32/dialog_dpi.h"
#include "config/win32/dialog_ids.h"
#include "config/win32/drop_list.h"
#include "config/win32/label_column.h"
#include "config/win32/open_file_result.h"
#include "config/win32/picture_list.h"
#include "config/win32/preview_dialog.h"
#include "config/win32/single_dialog.h"
#include "platform/win32/wide_string.h"

namespace config::win32 {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

// Shows the next waiting message box; posted so that a message never opens inside a command
// or before the dialog is on screen.
constexpr UINT kShowMessage = WM_APP + 1;
// The program's icon group (res/win32/blobs.rc).
constexpr WORD kProgramIcon = 2001;
// The open-file dialog's answer buffer, in wide characters.
constexpr DWORD kFileBufferSize = 65536;

// The texts are narrow strings, while the W functions called here need wide ones.
std::wstring Text(uint32_t number) {
    return Widen(texts::Text(number));
}

// Sits between the window and ConfigCommands: Handle turns messages into commands, and the
// commands read and change the controls through the ConfigControls overrides. RunConfigDialog
// keeps the object on its stack for the whole modal loop, so it outlives its window. dialog_ and
// list_ are null until Initialise, so the overrides have no control to work on before that.
class ConfigDialog final : public ConfigControls {
  public:
    // preview and claim are kept as references, so both must outlive the dialog.
    ConfigDialog(SettingsStore& store, std::string settingsPath, const PreviewRendering& preview,
                 const DialogClaim& claim)
        : commands_(*this, store),
          settingsPath_(std::move(settingsPath)),
          preview_(preview),
          claim_(claim) {}

    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // ConfigControls.
    int ListCount() const override { return Count(list_); }
    // The widened temporary lives until SendMessageW returns. That is enough for a list box that
    // stores its strings, as ListItem expects of this one.
    void ListAppend(const std::string& path) override {
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(path).c_str()));
    }
    void ListDelete(int index) override { SendMessageW(list_, LB_DELETESTRING, index, 0); }
    void ListClear() override { SendMessageW(list_, LB_RESETCONTENT, 0, 0); }
    // LB_ERR is -1, so a list without a selection answers -1.
    int ListSelection() const override {
        return static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
    }
    void ListSelect(int index) override { SendMessageW(list_, LB_SETCURSEL, index, 0); }
    std::string ListItem(int index) const override;
    bool ShowImagesChecked() const override {
        return IsDlgButtonChecked(dialog_, IDC_SHOW_IMAGES) == BST_CHECKED;
    }
    void SetShowImagesChecked(bool checked) override {
        CheckDlgButton(dialog_, IDC_SHOW_IMAGES, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    int SchemeSelection() const override {
        const LRESULT selected = SendDlgItemMessageW(dialog_, IDC_SCHEME, CB_GETCURSEL, 0, 0);
        return selected == CB_ERR ? -1 : static_cast<int>(selected);
    }
    void SetSchemeSelection(int index) override {
        SendDlgItemMessageW(dialog_, IDC_SCHEME, CB_SETCURSEL, index, 0);
    }
    int SpeedPosition() const override { return Position(IDC_SPEED_SLIDER); }
    void SetSpeedPosition(int position) override { SetPosition(IDC_SPEED_SLIDER, position); }
    int SizePosition() const override { return Position(IDC_SIZE_SLIDER); }
    void SetSizePosition(int position) override { SetPosition(IDC_SIZE_SLIDER, position); }
    std::optional<FileChoice> ChooseFiles(const std::string& initialFolder) override;
    // Only marks the areas as invalid; the painting follows when the message loop gets to
    // WM_PAINT, so several calls in one command do not paint several times.
    void Repaint() override {
        InvalidateRect(list_, nullptr, TRUE);
        InvalidateRect(dialog_, nullptr, TRUE);
    }
    // This and the next two calls do not wait for the user: ShowLater queues the box and returns
    // at once.
    void ShowSaveError(const std::string& path, const std::string& reason) override {
        ShowLater(Text(texts::kSaveFailed), path + "\n" + reason, MB_ICONERROR);
    }
    void ShowFileNotWhole(const std::string& path, const std::string& reason) override {
        ShowLater(Text(texts::kFileNotWhole), path + "\n" + reason, MB_ICONWARNING);
    }
    void ShowNotAdded(int count) override {
        ShowLater(Widen(texts::WithCount(texts::Text(texts::kNotAdded), count)), "",
                  MB_ICONINFORMATION);
    }

  private:
    struct Message {
        std::wstring text;
        UINT icon;
    };

    static int Count(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); }
    int Position(int id) const {
        return static_cast<int>(SendDlgItemMessageW(dialog_, id, TBM_GETPOS, 0, 0));
    }
    // The redraw asked for by TRUE makes the trackbar notify, so a position set from code also
    // reaches Slider and the commands, just like one set by the user.
    void SetPosition(int id, int position) {
        SendDlgItemMessageW(dialog_, id, TBM_SETPOS, TRUE, position);
    }
    BOOL Initialise(HWND dialog);
    void FitSettingsLabels();
    // The control's rectangle in the dialog's client coordinates.
    RECT ClientRect(int id) const;
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id);
    void Slider(int id);
    void RunPreview();
    void ShowLater(std::wstring text, const std::string& detail, UINT icon);
    void ShowNextMessage();

    ConfigCommands commands_;
    const std::string settingsPath_;
    const PreviewRendering& preview_;
    const DialogClaim& claim_;  // this file's only dialog
    // Destroyed with this object, after DialogBoxParamW has returned and the control that drew
    // from the bitmap is gone.
    BannerImage banner_;
    DpiLayout dpiLayout_;
    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
    std::deque<Message> messages_;
    bool showingMessage_ = false;
};

// Asks for the length, adds one for the NUL that LB_GETTEXT writes, and cuts the string back to
// what was copied: a path of 5 characters gets a buffer of 6 and ends at 5. An index out of range
// gives an empty string.
std::string ConfigDialog::ListItem(int index) const {
    const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return Narrow(text);
}

std::optional<FileChoice> ConfigDialog::ChooseFiles(const std::string& initialFolder) {
    const std::wstring filter = PictureFileFilter(Text(texts::kImageFiles));
    // The buffer is input as well: a NUL in front tells the system dialog that no file name is
    // preset, so it must start out zeroed.
    std::vector<wchar_t> answer(kFileBufferSize, L'\0');
    const std::wstring folder = Widen(initialFolder);

    OPENFILENAMEW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = dialog_;
    request.hInstance = GetModuleHandleW(nullptr);
    request.lpstrFilter = filter.c_str();  // ends with two NULs: the string's own and ours
    request.lpstrFile = answer.data();
    request.nMaxFile = kFileBufferSize;
    // Null rather than an empty string leaves the choice of the starting folder to the system.
    request.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
    if (!GetOpenFileNameW(&request)) {
        return std::nullopt;  // cancelled, or failed
    }
    FileChoice choice;
    // The whole buffer is passed on, not a C string, because a NUL ends only the first part. One
    // file comes back as its full path; several come back as the folder, then each name, as in
    // C:\pics, a.png, b.png, with an empty string at the end.
    for (const std::wstring& path : SplitFileDialogResult({answer.data(), answer.size()})) {
        choice.paths.push_back(Narrow(path));
    }
    return choice;
}

// Puts the detail, if there is one, below the text after an empty line. The message is queued
// before the post, so the handler finds it there.
void ConfigDialog::ShowLater(std::wstring text, const std::string& detail, UINT icon) {
    if (!detail.empty()) {
        text += L"\n\n" + Widen(detail);
    }
    messages_.push_back({std::move(text), icon});
    PostMessageW(dialog_, kShowMessage, 0, 0);
}

void ConfigDialog::ShowNextMessage() {
    // One box at a time; a box's own message loop may run this again.
    if (showingMessage_ || messages_.empty()) {
        return;
    }
    showingMessage_ = true;
    // Taken out of the queue before the box opens: messages that arrive through the box's own loop
    // then line up behind it, and this one is not shown twice.
    const Message message = std::move(messages_.front());
    messages_.pop_front();
    MessageBoxW(dialog_, message.text.c_str(), Text(texts::kTitle).c_str(), MB_OK | message.icon);
    showingMessage_ = false;
    // Makes up for posts used up while the box was open. With A and B queued there are two posts:
    // the first opens A, the second arrives in A's loop and returns at once, and this one opens B.
    if (!messages_.empty()) {
        PostMessageW(dialog_, kShowMessage, 0, 0);
    }
}

// Runs during WM_INITDIALOG. The two handles are set first because the rest works through them,
// and the settings are loaded last, when the texts, the schemes and the slider ranges are in
// place.
BOOL ConfigDialog::Initialise(HWND dialog) {
    dialog_ = dialog;
    list_ = GetDlgItem(dialog, IDC_PICTURE_LIST);
    // The program's icon on the title bar and the taskbar, in the two sizes Windows shows
    // (shared icons: the system keeps them for the process's life).
    const struct {
        WPARAM which;
        int width, height;
    } icons[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& icon : icons) {
        if (HANDLE image = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon),
                                      IMAGE_ICON, GetSystemMetrics(icon.width),
                                      GetSystemMetrics(icon.height), LR_SHARED)) {
            SendMessageW(dialog, WM_SETICON, icon.which, reinterpret_cast<LPARAM>(image));
        }
    }
    const struct {
        int id;
        uint32_t text;
    } labels[] = {
        {IDC_ADD, texts::kAdd},
        {IDC_REMOVE, texts::kRemove},
        {IDC_REMOVE_ALL, texts::kRemoveAll},
        {IDC_PREVIEW, texts::kPreview},
        {IDOK, texts::kOk},
        {IDCANCEL, texts::kCancel},
        {IDC_SCHEME_LABEL, texts::kSelectScheme},
        {IDC_SHOW_IMAGES, texts::kShowImages},
        {IDC_FILES_GROUP, texts::kFiles},
        {IDC_SIZE_LABEL, texts::kSize},
        {IDC_SPEED_LABEL, texts::kSpeed},
    };
    for (const auto& label : labels) {
        SetDlgItemTextW(dialog, label.id, Text(label.text).c_str());
    }
    // Emptied first, so that no entry stands before ours: the index in the combo box serves as the
    // scheme's number, and entry i takes text kFirstScheme + i.
    SendDlgItemMessageW(dialog, IDC_SCHEME, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kSchemeCount; ++i) {
        SendDlgItemMessageW(dialog, IDC_SCHEME, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(Text(texts::kFirstScheme + i).c_str()));
    }
    SetWindowTextW(dialog, Text(texts::kTitle).c_str());
    banner_.Show(GetDlgItem(dialog, IDC_BANNER));
    // Needs the label texts already set, since it measures them. Record comes after it and so
    // meets the controls where the fit has put them.
    FitSettingsLabels();
    dpiLayout_.Record(dialog);
    DragAcceptFiles(dialog, TRUE);
    // The list gets the same three commands as the buttons. The lambdas capture this, which holds
    // because the object outlives the list control.
    PictureListCommands listCommands;
    listCommands.add = [this] { commands_.AddPicturesCommand(); };
    listCommands.remove = [this] { commands_.RemovePictureCommand(); };
    listCommands.removeAll = [this] { commands_.RemoveAllPicturesCommand(); };
    AttachPictureList(list_, std::move(listCommands));
    for (int id : {IDC_SPEED_SLIDER, IDC_SIZE_SLIDER}) {
        // The low word is the minimum, 1, and the high word the maximum, 100. The range is set
        // before the settings are loaded because a trackbar clips a position to its range.
        SendDlgItemMessageW(dialog, id, TBM_SETRANGE, FALSE, MAKELPARAM(1, 100));
    }
    // Gives the combo box a selection before the commands take over, since a freshly filled one
    // has none and would answer -1.
    SetSchemeSelection(0);
    commands_.Initialise(settingsPath_);
    return TRUE;  // the focus goes to the first control
}

// The template's labels of the scheme, speed and size rows are narrow for some languages
// ("Скорость древиков", "Drevik-Geschwindigkeit"): when a text does not fit, the labels widen
// and the combo box and the sliders beside them move right (the sliders keep their right edge).
void ConfigDialog::FitSettingsLabels() {
    // Both arrays and the widths below share one order: index i pairs a label with the control
    // beside it.
    constexpr int kLabels[] = {IDC_SCHEME_LABEL, IDC_SPEED_LABEL, IDC_SIZE_LABEL};
    constexpr int kControls[] = {IDC_SCHEME, IDC_SPEED_SLIDER, IDC_SIZE_SLIDER};
    HDC context = GetDC(dialog_);
    if (context == nullptr) {
        return;
    }
    // A new device context holds the system font, so the dialog's font must be selected for the
    // widths to match what the labels show. The old font goes back before the context is released.
    HGDIOBJ old =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
    int widths[3] = {};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[256] = {};
        const int length = GetDlgItemTextW(dialog_, kLabels[i], text, 256);
        SIZE size{};
        GetTextExtentPoint32W(context, text, length, &size);
        widths[i] = static_cast<int>(size.cx);
    }
    SelectObject(context, old);
    ReleaseDC(dialog_, context);

    // One label and one slider stand for all three rows: the rows are taken to share their left
    // edges, and the slider's right edge is the limit for every control.
    RECT label = ClientRect(kLabels[0]);
    RECT slider = ClientRect(IDC_SPEED_SLIDER);
    RECT units{4, 0, 100, 0};  // the gap: 4 dialog units; the sliders keep 100 at the least
    // MapDialogRect turns dialog units into pixels, with 4 horizontal units to one base width of
    // the dialog's font. At a base width of 6 pixels the gap becomes 6 and the minimum 150.
    MapDialogRect(dialog_, &units);
    LabelColumn column;
    column.labelLeft = static_cast<int>(label.left);
    column.controlLeft = static_cast<int>(slider.left);
    column.controlRight = static_cast<int>(slider.right);
    column.gap = static_cast<int>(units.left);
    column.minControlWidth = static_cast<int>(units.right);
    // One shift serves all rows, which keeps the controls aligned below each other.
    const int shift = ControlShiftToFit(column, widths);
    if (shift == 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const RECT l = ClientRect(kLabels[i]);
        const RECT c = ClientRect(kControls[i]);
        // With a shift of 30 and a right limit of 300, a slider from 100 to 300 becomes 130 to 300
        // and is narrowed. A combo box from 100 to 220 becomes 130 to 250, keeps its width of 120
        // and is only moved.
        const int controlLeft = static_cast<int>(c.left) + shift;
        const int controlRight =
            std::min(controlLeft + static_cast<int>(c.right - c.left), column.controlRight);
        // The label now ends one gap before the moved control: with the control at 130, a gap of 6
        // and the label at 10, it gets 114 pixels.
        MoveWindow(GetDlgItem(dialog_, kLabels[i]), l.left, l.top,
                   controlLeft - column.gap - static_cast<int>(l.left), l.bottom - l.top, FALSE);
        // A combo box's height set here would be its dropped-down list's: only narrowed
        // controls (the sliders) get a size.
        const bool narrowed = controlRight - controlLeft != c.right - c.left;
        SetWindowPos(GetDlgItem(dialog_, kControls[i]), nullptr, controlLeft, c.top,
                     controlRight - controlLeft, c.bottom - c.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (narrowed ? 0 : SWP_NOSIZE));
    }
}

// GetWindowRect answers in screen coordinates. A RECT is laid out as two points, so one call maps
// both corners from the screen (the null window) to the dialog.
RECT ConfigDialog::ClientRect(int id) const {
    RECT rect{};
    HWND control = GetDlgItem(dialog_, id);
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Other ids are ignored, because WM_NOTIFY passes on the id of whichever control sent it.
void ConfigDialog::Slider(int id) {
    if (id == IDC_SPEED_SLIDER) {
        commands_.SpeedChanged();
    } else if (id == IDC_SIZE_SLIDER) {
        commands_.SizeChanged();
    }
}

// Gets only the control's id, not its notification code, so a control added here that sends
// several kinds of notification would run its command for each of them.
void ConfigDialog::Command(int id) {
    switch (id) {
        case IDC_ADD:
            commands_.AddPicturesCommand();
            break;
        case IDC_REMOVE:
            commands_.RemovePictureCommand();
            break;
        case IDC_REMOVE_ALL:
            commands_.RemoveAllPicturesCommand();
            break;
        case IDC_SHOW_IMAGES:
            commands_.ShowImagesChanged();
            break;
        case IDC_PREVIEW:
            RunPreview();
            break;
        case IDOK:
            // When OkCommand answers false the dialog stays open. The TRUE given to EndDialog is
            // what makes RunConfigDialog return true.
            if (commands_.OkCommand(settingsPath_)) {
                EndDialog(dialog_, TRUE);
            }
            break;
        case IDCANCEL:  // also Escape and the close box
            EndDialog(dialog_, FALSE);
            break;
        default:
            break;  // the list's and the combo box's notifications among them
    }
}

void ConfigDialog::RunPreview() {
    // Read once, before the preview opens, so it is given one fixed set of values.
    const PreviewSettings settings = commands_.ReadPreviewSettings();
    RunPreviewDialog(reinterpret_cast<platform::NativeWindow>(dialog_), settings, preview_);
}

// TRUE tells the dialog manager that the message is dealt with; FALSE lets it do its default
// handling.
INT_PTR ConfigDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY:
            // The trackbars notify whenever they redraw, so after every change of position.
            Slider(static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->idFrom));
            return FALSE;
        case WM_HSCROLL:
            // lParam is the trackbar's window, and 0 when a scroll bar of the dialog itself sent
            // the message. One move can arrive both here and as WM_NOTIFY, so the slider commands
            // must bear being repeated.
            if (lParam != 0) {
                Slider(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            }
            return FALSE;
        case WM_COMMAND:
            Command(LOWORD(wParam));
            return TRUE;
        case WM_DROPFILES: {
            HDROP drop = reinterpret_cast<HDROP>(wParam);
            // The paths are copied out first, because DragFinish frees the memory behind the
            // handle.
            const std::vector<std::string> paths = DroppedPaths(drop);
            DragFinish(drop);
            commands_.DropFiles(paths);
            return TRUE;
        }
        case kShowMessage:
            ShowNextMessage();
            return TRUE;
        case WM_DPICHANGED:
            // Moved to a monitor of another DPI: the layout follows, and the banner is drawn
            // again for its control's new size.
            if (lParam != 0) {
                // Apply goes first: Show reads the control's client size, which must already be
                // the new one.
                dpiLayout_.Apply(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                banner_.Show(GetDlgItem(dialog_, IDC_BANNER));
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// DialogBoxParamW hands the object's address over with WM_INITDIALOG, and DWLP_USER keeps it for
// later messages. Messages that come earlier, such as WM_SETFONT, find null there and get FALSE.
INT_PTR CALLBACK ConfigDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* dialog = reinterpret_cast<ConfigDialog*>(lParam);
        dialog->claim_.Mark(window);
        return dialog->Initialise(window);
    }
    // The last message a window receives, so the mark set at WM_INITDIALOG is taken back before
    // the handle becomes invalid.
    if (message == WM_NCDESTROY) {
        if (auto* dialog = reinterpret_cast<ConfigDialog*>(GetWindowLongPtrW(window, DWLP_USER))) {
            dialog->claim_.Unmark(window);
        }
    }
    auto* self = reinterpret_cast<ConfigDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

}  // namespace

// Blocks until the dialog closes. True comes only from an OK that the commands accepted; Cancel, a
// claim held elsewhere and a dialog that cannot be created all give false.
bool RunConfigDialog(platform::NativeWindow owner, SettingsStore& store,
                     const std::string& settingsPath, const PreviewRendering& preview) {
    // The trackbar class must be registered before the template is loaded, or creating the dialog
    // fails on its sliders.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND ownerWindow = reinterpret_cast<HWND>(owner);
    // DialogBoxParamW fails when given an owner window that no longer exists; without an owner the
    // dialog still opens.
    if (ownerWindow != nullptr && !IsWindow(ownerWindow)) {
        ownerWindow = nullptr;
    }
    // Declared before the dialog, so it is destroyed after it: the claim covers the dialog's whole
    // life, including the saving on OK.
    const DialogClaim claim(settingsPath);
    if (!claim.Owned()) {
        claim.BringOwnerToFront();
        return false;  // the file's open dialog stays the one that writes it
    }
    ConfigDialog dialog(store, settingsPath, preview, claim);
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONFIG_DIALOG), ownerWindow,
                        ConfigDialog::Proc, reinterpret_cast<LPARAM>(&dialog));
    // Compared with TRUE because DialogBoxParamW answers -1 on failure, which a plain test for
    // nonzero would take for OK.
    return result == TRUE;
}

}  // namespace config::win32
