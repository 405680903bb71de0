#pragma once

// Fonts that exist. GDI+ gives no font when a family is not installed, and Wine's GDI+ draws
// characters its font lacks as empty boxes (no font linking); so the family asked for falls
// back to the generic sans-serif family, then to the first installed family of a fixed list,
// then to any installed family; and text that the chosen font cannot show is drawn with a
// family of the list that has every one of its characters.

#include <windows.h>
// windows.h first: GDI+ needs its types.
#include <gdiplus.h>

#include <string>
#include <string_view>

namespace platform::win32 {

class FontFallback {
  public:
    // Families tried after the generic sans-serif one, in order: the Windows interface and
    // Japanese families first, then those a Wine prefix may have.
    static constexpr const wchar_t* kFamilies[] = {
        L"Tahoma",          L"Arial",        L"Microsoft Sans Serif", L"Segoe UI",
        L"Meiryo",          L"Yu Gothic UI", L"MS UI Gothic",         L"Noto Sans CJK JP",
        L"Liberation Sans", L"DejaVu Sans",
    };

    struct Choice {
        Gdiplus::GpFontFamily* family = nullptr;  // owned by the caller; null: none at all
        std::string name;                         // the family's name, UTF-8
        bool substituted = false;                 // not the family asked for
    };

    // The family `family` (UTF-8), or the first that exists after it as described above.
    static Choice ForFamily(std::string_view family);

    // True when the font of `family` at any size has a glyph for every character of `text`
    // (line breaks, tabs and surrogate pairs are not checked).
    static bool Covers(const std::wstring& family, const std::wstring& text);

    // The font to draw `text` with: `font` itself, or a font of the same size in a family
    // that covers the text when `font` does not. Owns the font it makes.
    class Substitute {
      public:
        Substitute(Gdiplus::GpFont* font, const std::wstring& text);
        ~Substitute();
        Substitute(const Substitute&) = delete;
        Substitute& operator=(const Substitute&) = delete;
        Gdiplus::GpFont* Font() const { return made_ != nullptr ? made_ : font_; }

      private:
        Gdiplus::GpFont* font_;
        Gdiplus::GpFont* made_ = nullptr;
    };
};

}  // namespace platform::win32
