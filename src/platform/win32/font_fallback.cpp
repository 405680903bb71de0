/*
 * Finds GDI+ families that exist and fonts that can show a given text. ForFamily walks its
 * fallbacks through FamilyByName, where a null result means "try the next", and hands the family
 * it ends with to the caller. Substitute takes a finished font, asks Covers about its family and,
 * on a no, goes through kFamilies for one that passes. Existence is asked of GDI+, but glyph
 * coverage of plain GDI, so the two meet only through the family's name.
 */
#include "platform/win32/font_fallback.h"

#include <vector>

#include "platform/win32/gdiplus_session.h"
#include "platform/win32/wide_string.h"

namespace platform::win32 {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpFontFamily;

namespace {

std::wstring NameOf(GpFontFamily* family) {
    WCHAR name[LF_FACESIZE] = {};
    if (gp::GdipGetFamilyName(family, name, LANG_NEUTRAL) != Gdiplus::Ok)
        return {};
    return name;
}

// The caller owns the result and must delete it with GdipDeleteFontFamily; null stands for an
// empty name as well as a family GDI+ does not find.
GpFontFamily* FamilyByName(const std::wstring& name) {
    GpFontFamily* family = nullptr;
    if (name.empty() ||
        gp::GdipCreateFontFamilyFromName(name.c_str(), nullptr, &family) != Gdiplus::Ok)
        return nullptr;
    return family;
}

// The first family of the installed fonts, or null when there is none.
GpFontFamily* AnyInstalledFamily() {
    Gdiplus::GpFontCollection* installed = nullptr;
    if (gp::GdipNewInstalledFontCollection(&installed) != Gdiplus::Ok)
        return nullptr;
    INT count = 0;
    if (gp::GdipGetFontCollectionFamilyCount(installed, &count) != Gdiplus::Ok || count <= 0)
        return nullptr;
    std::vector<GpFontFamily*> families(static_cast<size_t>(count), nullptr);
    INT found = 0;
    if (gp::GdipGetFontCollectionFamilyList(installed, count, families.data(), &found) !=
            Gdiplus::Ok ||
        found <= 0)
        return nullptr;
    // The list's families belong to the collection: make one of our own by its name.
    return FamilyByName(NameOf(families[0]));
}

}  // namespace

FontFallback::Choice FontFallback::ForFamily(std::string_view family) {
    Choice choice;
    if (!GdiplusSession::Start())
        return choice;
    choice.family = FamilyByName(Widen(family));
    if (choice.family == nullptr) {
        // Set before the fallbacks run, so it stays true even when none of them yields a family.
        choice.substituted = true;
        GpFontFamily* generic = nullptr;
        if (gp::GdipGetGenericFontFamilySansSerif(&generic) == Gdiplus::Ok)
            choice.family = generic;
    }
    for (const wchar_t* name : kFamilies) {
        if (choice.family != nullptr)
            break;
        choice.family = FamilyByName(name);
    }
    if (choice.family == nullptr)
        choice.family = AnyInstalledFamily();
    if (choice.family != nullptr)
        choice.name = Narrow(NameOf(choice.family));
    return choice;
}

bool FontFallback::Covers(const std::wstring& family, const std::wstring& text) {
    std::wstring checked;
    checked.reserve(text.size());
    for (wchar_t c : text) {
        // GetGlyphIndicesW looks at single UTF-16 units, so control characters and surrogate
        // halves would count as missing glyphs. "A\n" is checked as "A"; "\n" alone leaves nothing
        // and counts as covered.
        if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF))
            checked += c;
    }
    if (checked.empty())
        return true;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return true;  // cannot tell: keep the font
    // The size has no bearing on coverage. The face name is cut to 31 characters, as LF_FACESIZE
    // (32) includes the NUL.
    HFONT font = CreateFontW(-32, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, family.substr(0, LF_FACESIZE - 1).c_str());
    // Stays true when the font or the glyph query fails, so only a glyph reported missing makes a
    // caller switch fonts.
    bool covers = true;
    if (font != nullptr) {
        HGDIOBJ old = SelectObject(dc, font);
        std::vector<WORD> glyphs(checked.size());
        if (GetGlyphIndicesW(dc, checked.c_str(), static_cast<int>(checked.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR) {
            for (WORD g : glyphs) {
                if (g == 0xFFFF) {
                    covers = false;
                    break;
                }
            }
        }
        // A font still selected into a device context must not be deleted, so the old one goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return covers;
}

FontFallback::Substitute::Substitute(Gdiplus::GpFont* font, const std::wstring& text)
    : font_(font) {
    bool ascii = true;
    for (wchar_t c : text)
        ascii = ascii && c < 0x80;
    GpFontFamily* family = nullptr;
    // Pure ASCII text keeps the font without a GDI query; on each early return made_ stays null
    // and Font() gives the original.
    if (ascii || font == nullptr || gp::GdipGetFamily(font, &family) != Gdiplus::Ok)
        return;
    const std::wstring own = NameOf(family);
    gp::GdipDeleteFontFamily(family);
    if (Covers(own, text))
        return;
    // Size and unit are read as a pair and passed on unconverted: 12 in points stays 12 in points.
    Gdiplus::REAL size = 0;
    Gdiplus::Unit unit = Gdiplus::UnitPoint;
    INT style = Gdiplus::FontStyleRegular;
    gp::GdipGetFontSize(font, &size);
    gp::GdipGetFontUnit(font, &unit);
    gp::GdipGetFontStyle(font, &style);
    for (const wchar_t* name : kFamilies) {
        if (own == name || !Covers(name, text))
            continue;
        // GDI maps an unknown face name to another font, so Covers may accept a family that is not
        // installed; this lookup drops it.
        GpFontFamily* other = FamilyByName(name);
        if (other == nullptr)
            continue;
        Gdiplus::GpFont* made = nullptr;
        if (gp::GdipCreateFont(other, size, style, unit, &made) == Gdiplus::Ok)
            made_ = made;
        gp::GdipDeleteFontFamily(other);
        if (made_ != nullptr)
            return;
    }
}

FontFallback::Substitute::~Substitute() {
    if (made_ != nullptr)
        gp::GdipDeleteFont(made_);
}

}  // namespace platform::win32
