// The resources of the built Blobs.scr, read as Windows reads them: the description the display
// settings list the saver by, the icon group, and the manifest.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "build_config.h"
#include "platform/win32/wide_string.h"

namespace {

// Blobs.scr of this build, by the path Wine's programs see (drive Z: is the Unix root).
std::wstring ProgramFile() {
    std::wstring path = L"Z:" + platform::win32::Widen(BLOBS_PRODUCT_DIR) + L"/Blobs.scr";
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}

// The resource types by number: without UNICODE, windows.h names them in the narrow form.
constexpr WORD kBitmap = 2, kDialog = 5, kGroupIcon = 14, kManifest = 24;

template <typename T>
T Read(const std::string& bytes, size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

std::string ResourceBytes(HMODULE module, const wchar_t* name, WORD type) {
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(type));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    return bytes == nullptr
               ? std::string()
               : std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

TEST(ProgramResources, DescriptionIconGroupAndManifest) {
    HMODULE module = LoadLibraryExW(ProgramFile().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);

    wchar_t text[128] = {};
    const int length = LoadStringW(module, 1, text, 128);
    EXPECT_EQ(std::wstring(text, static_cast<size_t>(length > 0 ? length : 0)),
              L"Qoravex Blobs Screen Saver");

    // The icon group: a header of three words, then 14 bytes per image (width, height, colour
    // count, reserved, planes, bits per pixel, size, id). Four 32-bit images, 48 to 16.
    const std::string group = ResourceBytes(module, MAKEINTRESOURCEW(2001), kGroupIcon);
    ASSERT_GE(group.size(), 6u);
    uint16_t count = 0;
    std::memcpy(&count, group.data() + 4, 2);
    ASSERT_EQ(count, 4);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    const int sizes[] = {48, 32, 24, 16};
    for (int i = 0; i < count; ++i) {
        const char* entry = group.data() + 6 + 14 * i;
        uint16_t bits = 0;
        std::memcpy(&bits, entry + 6, 2);
        EXPECT_EQ(static_cast<uint8_t>(entry[0]), sizes[i]);
        EXPECT_EQ(static_cast<uint8_t>(entry[1]), sizes[i]);
        EXPECT_EQ(bits, 32);
    }

    const std::string manifest = ResourceBytes(module, MAKEINTRESOURCEW(1), kManifest);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(module);
}

TEST(ProgramResources, DialogTemplatesAndBanner) {
    HMODULE module = LoadLibraryExW(ProgramFile().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style, the number
    // of controls, then x, y, cx, cy in dialog units.
    const struct {
        int id;
        DWORD style;
        uint16_t controls, cx, cy;
    } dialogs[] = {
        {101, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 17, 300, 295},
        {102, DS_CENTER | WS_POPUP | WS_SYSMENU, 0, 316, 180},
    };
    for (const auto& d : dialogs) {
        const std::string bytes = ResourceBytes(module, MAKEINTRESOURCEW(d.id), kDialog);
        ASSERT_GE(bytes.size(), 26u) << d.id;
        EXPECT_EQ(Read<uint16_t>(bytes, 0), 1);
        EXPECT_EQ(Read<uint16_t>(bytes, 2), 0xFFFF);
        EXPECT_EQ(Read<DWORD>(bytes, 12) & d.style, d.style) << d.id;
        EXPECT_EQ(Read<uint16_t>(bytes, 16), d.controls) << d.id;
        EXPECT_EQ(Read<uint16_t>(bytes, 22), d.cx) << d.id;
        EXPECT_EQ(Read<uint16_t>(bytes, 24), d.cy) << d.id;
    }
    // Bitmap 105: a 421 x 37 picture of 24 bits a pixel.
    const std::string banner = ResourceBytes(module, MAKEINTRESOURCEW(105), kBitmap);
    ASSERT_GE(banner.size(), sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(Read<LONG>(banner, 4), 421);
    EXPECT_EQ(Read<LONG>(banner, 8), 37);
    EXPECT_EQ(Read<WORD>(banner, 14), 24);
    FreeLibrary(module);
}

// What the file's Properties show: description, product and version, the version being the
// program's own (--version on Linux, the setup's).
TEST(ProgramResources, VersionOfTheProgram) {
    const std::wstring file = ProgramFile();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::string info(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            return std::string();
        return platform::win32::Narrow(std::wstring(value, length > 0 ? length - 1 : 0));
    };
    EXPECT_EQ(text(L"FileDescription"), "Qoravex Blobs Screen Saver");
    EXPECT_EQ(text(L"ProductName"), "Qoravex Blobs");
    EXPECT_EQ(text(L"ProductVersion"), BLOBS_VERSION);
    EXPECT_EQ(text(L"FileVersion"), BLOBS_VERSION);
    EXPECT_EQ(text(L"OriginalFilename"), "Blobs.scr");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%lu.%lu.%lu",
                  static_cast<unsigned long>(HIWORD(fixed->dwProductVersionMS)),
                  static_cast<unsigned long>(LOWORD(fixed->dwProductVersionMS)),
                  static_cast<unsigned long>(HIWORD(fixed->dwProductVersionLS)));
    EXPECT_EQ(std::string(BLOBS_VERSION).rfind(numbers, 0), 0u) << numbers;
}

}  // namespace
