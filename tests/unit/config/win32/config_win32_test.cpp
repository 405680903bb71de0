#include <windows.h>
// windows.h first: the other Windows headers need its types.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/win32/drop_list.h"
#include "config/win32/label_column.h"
#include "config/win32/open_file_result.h"
#include "config/win32/preview_dialog.h"
#include "config/win32/single_dialog.h"

namespace {

using config::win32::PictureFileFilter;
using config::win32::SplitFileDialogResult;

std::wstring WithNuls(std::wstring_view text) {
    std::wstring buffer(text);
    for (wchar_t& c : buffer) {
        if (c == L'|') {
            c = L'\0';
        }
    }
    return buffer;
}

TEST(SplitFileDialogResult, OnePathOrAFolderAndItsNames) {
    const struct {
        const wchar_t* answer;  // '|' stands for NUL
        std::vector<std::wstring> paths;
    } cases[] = {
        {L"C:\\Pictures\\a.jpg||", {L"C:\\Pictures\\a.jpg"}},
        {L"C:\\Pictures|a.jpg|b.png||", {L"C:\\Pictures\\a.jpg", L"C:\\Pictures\\b.png"}},
        // A root folder ends with its backslash already.
        {L"C:\\|a.jpg|b.png||", {L"C:\\a.jpg", L"C:\\b.png"}},
        // A leading double quote of an entry is dropped.
        {L"\"C:\\P|\"a.jpg|b.jpg||", {L"C:\\P\\a.jpg", L"C:\\P\\b.jpg"}},
        {L"||", {}},
        {L"", {}},
        // No final NUL: the answer ends at the buffer's end.
        {L"C:\\P|a.jpg", {L"C:\\P\\a.jpg"}},
        {L"D:\\Фото|снимок.jpg|写真.png||", {L"D:\\Фото\\снимок.jpg", L"D:\\Фото\\写真.png"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitFileDialogResult(WithNuls(c.answer)), c.paths) << c.answer;
    }
}

// One claim per file, whatever spelling names it; another file has its own.
TEST(DialogClaimName, OneNamePerFile) {
    using config::win32::DialogClaimName;
    const std::wstring name = DialogClaimName("C:\\Saver\\Blobs.scr.settings");
    EXPECT_EQ(name.find(L'\\'), std::wstring::npos);  // a kernel object's name holds none
    for (const char* same : {"c:\\saver\\BLOBS.SCR.SETTINGS", "C:/Saver/Blobs.scr.settings",
                             "C:\\Saver\\sub\\..\\Blobs.scr.settings"}) {
        EXPECT_EQ(DialogClaimName(same), name) << same;
    }
    for (const char* other : {"C:\\Saver\\Blobs.scr.settings2", "D:\\Saver\\Blobs.scr.settings",
                              "C:\\Сохранение\\Blobs.scr.settings"}) {
        EXPECT_NE(DialogClaimName(other), name) << other;
    }
}

// The filter's name shows its patterns, as the filters of Windows' own dialogs do.
TEST(PictureFileFilter, NameWithItsPatternsThenThePatterns) {
    const std::wstring filter = PictureFileFilter(L"Файлы изображений");
    const std::wstring expected(
        L"Файлы изображений (*.bmp;*.jpg;*.png;*.tiff;*.tif)\0"
        L"*.bmp;*.jpg;*.png;*.tiff;*.tif\0",
        51 + 31);
    EXPECT_EQ(filter, expected);
    EXPECT_EQ(filter.c_str()[filter.size()], L'\0');  // the list ends with two NULs
}

TEST(SplitFileDialogResult, ReadsEveryNameOfALongSelection) {
    // Far more than the first 2047 characters: no name is dropped.
    std::wstring answer = L"C:\\A folder with a long name\\and another one";
    answer.push_back(L'\0');
    std::vector<std::wstring> expected;
    for (int i = 0; i < 500; ++i) {
        const std::wstring name = L"picture number " + std::to_wstring(i) + L".jpg";
        answer += name;
        answer.push_back(L'\0');
        expected.push_back(L"C:\\A folder with a long name\\and another one\\" + name);
    }
    answer.push_back(L'\0');
    answer.resize(65536, L'\0');  // the rest of the dialog's buffer
    EXPECT_EQ(SplitFileDialogResult(answer), expected);
}

// A drop as the shell makes it: DROPFILES, then the paths, each with its NUL, then a NUL.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths, bool wide) {
    std::string names;
    for (const std::wstring& path : paths) {
        if (wide) {
            names.append(reinterpret_cast<const char*>(path.c_str()),
                         (path.size() + 1) * sizeof(wchar_t));
        } else {
            for (wchar_t c : path) {
                names.push_back(static_cast<char>(c));
            }
            names.push_back('\0');
        }
    }
    names.append(wide ? sizeof(wchar_t) : 1, '\0');
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = wide;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    return memory;
}

TEST(DroppedPaths, EveryPathInTheShellsOrderAsUtf8) {
    const struct {
        std::vector<std::wstring> paths;
        bool wide;
        std::vector<std::string> expected;
    } cases[] = {
        {{L"C:\\p\\a.JPG", L"C:\\p\\b.Tif", L"C:\\p\\c.gif"},
         true,
         {"C:\\p\\a.JPG", "C:\\p\\b.Tif", "C:\\p\\c.gif"}},
        {{L"C:\\Фото\\снимок.jpg", L"C:\\写真.png"},
         true,
         {"C:\\\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\\\xD1\x81\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBE\xD0\xBA."
          "jpg",
          "C:\\\xE5\x86\x99\xE7\x9C\x9F.png"}},
        {{L"C:\\ansi\\x.bmp"}, false, {"C:\\ansi\\x.bmp"}},
    };
    for (const auto& c : cases) {
        HGLOBAL drop = MakeDrop(c.paths, c.wide);
        EXPECT_EQ(config::win32::DroppedPaths(drop), c.expected);
        GlobalFree(drop);
    }
    EXPECT_TRUE(config::win32::DroppedPaths(nullptr).empty());
}

TEST(ButtonEndsPreview, PlainLeftOrRightButtonOnly) {
    const struct {
        UINT message;
        WPARAM keys;
        bool ends;
    } presses[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, true},
        {WM_RBUTTONDOWN, MK_RBUTTON, true},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, false},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, false},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, false},  // another button held
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, false},
        {WM_MBUTTONDOWN, MK_MBUTTON, false},
        {WM_MOUSEMOVE, 0, false},
    };
    for (const auto& p : presses) {
        EXPECT_EQ(config::win32::ButtonEndsPreview(p.message, p.keys), p.ends)
            << p.message << " " << p.keys;
    }
}

TEST(ControlShiftToFit, MovesTheControlsOnlyAsFarAsTheWidestTextNeeds) {
    // The template at 1.5 pixels a dialog unit: labels from 25, sliders 120 to 432, a gap of 6,
    // the sliders keep 150.
    const config::win32::LabelColumn column{25, 120, 432, 6, 150};
    const struct {
        std::vector<int> texts;
        int shift;
    } cases[] = {
        {{70, 60, 55}, 0},  // every text fits
        {{89, 80, 80}, 0},  // just fits: 25 + 89 + 6 = 120
        {{90, 40, 40}, 1},
        {{40, 40, 120}, 31},   // the widest counts
        {{400, 10, 10}, 162},  // no further than the sliders' least width
        {{}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::win32::ControlShiftToFit(column, c.texts), c.shift) << c.texts.size();
    }
    // Sliders already at their least width never move.
    EXPECT_EQ(config::win32::ControlShiftToFit({25, 120, 270, 6, 150}, std::vector<int>{300}), 0);
}

}  // namespace
