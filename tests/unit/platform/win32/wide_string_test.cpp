// UTF-8 inside, UTF-16 at Windows: every name Windows allows goes there and back unchanged.

#include <gtest/gtest.h>

#include "platform/win32/wide_string.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

TEST(WideString, RoundTripsEveryNameWindowsAllows) {
    const std::wstring cases[] = {
        L"",
        L"C:\\Pictures\\a.jpg",
        L"C:\\Bilder\\Gr\u00FC\u00DFe.jpg",
        L"C:\\\u0424\u043E\u0442\u043E\\\u043B\u0435\u0442\u043E.png",
        L"C:\\\u5199\u771F\\\u6D77.gif",
        L"C:\\emoji\\\U0001F600.png",                     // a surrogate pair
        std::wstring(L"C:\\x") + wchar_t(0xD800) + L"y",  // unpaired high surrogate
        std::wstring(L"C:\\") + wchar_t(0xDC00),          // unpaired low surrogate at the end
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(Narrow(text));
        EXPECT_EQ(Widen(Narrow(text)), text);
    }
    EXPECT_EQ(Narrow(L"Gr\u00FC\u00DFe"), "Grüße");
    EXPECT_EQ(Narrow(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

// Bytes that are not UTF-8 become U+FFFD, never vanish and never crash.
TEST(WideString, IllFormedBytesBecomeReplacementCharacters) {
    EXPECT_EQ(Widen("a\xFF"
                    "b"),
              L"a\uFFFDb");
    EXPECT_EQ(Widen("a\xC3"), L"a\uFFFD");            // cut short
    EXPECT_EQ(Widen("\xC0\xAF"), L"\uFFFD");          // overlong
    EXPECT_EQ(Widen("\xF4\x90\x80\x80"), L"\uFFFD");  // above U+10FFFF
}

}  // namespace
