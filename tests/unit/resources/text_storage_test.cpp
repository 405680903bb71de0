// The text table: the language-file line rules and the built-in English texts.

#include "resources/text_storage.h"

#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace {

using WorkSpace::Translate::kBuiltInTextCount;
using WorkSpace::Translate::TextStorage;

// Copies the table out by index, so one comparison checks the texts, their order and their count
// together.
std::vector<std::string> Texts(const TextStorage& t) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < t.Count(); ++i)
        out.push_back(t.GetText(i));
    return out;
}

TEST(TextStorageBuiltIn, HoldsTheFiftyFourTextsInOrder) {
    TextStorage t;
    t.LoadBuiltIn();
    ASSERT_EQ(t.Count(), 54u);
    EXPECT_EQ(t.GetText(0),
              "\xD0\x9E"
              "k");  // U+041E, then a Latin k
    EXPECT_EQ(t.GetText(1), "Cancel");
    EXPECT_EQ(t.GetText(18), "Add");
    EXPECT_EQ(t.GetText(21), "Please. Enabl video acceleration");
    EXPECT_EQ(t.GetText(24), "Vuvuvoz Screen Saver");
    EXPECT_EQ(t.GetText(35), "Drevik speed");
    EXPECT_EQ(t.GetText(40), "Caramel");
    EXPECT_EQ(t.GetText(50),
              "DirectX 9.0c or later is not installed. Please update your DirectX version from "
              "the Microsoft web site.");
    EXPECT_EQ(t.GetText(52), "Add your images or photos here.");
    EXPECT_EQ(t.GetText(53), "Click Add or just drag and drop files to this window.");
    // An index past the end gives an empty string. 54 is the first such index, because the texts
    // end at 53, and UINT32_MAX is the largest the argument can hold.
    EXPECT_EQ(t.GetText(54), "");
    EXPECT_EQ(t.GetText(UINT32_MAX), "");
}

// Each case: the file's bytes (UTF-8, decoded as the loader does) and the texts they give.
TEST(TextStorageLoadLines, FollowsTheLineRules) {
    // Kept apart from the case strings so that a case can leave it out. The loader drops the first
    // character whatever it is, which is why "one" without the mark comes back as "ne".
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string file;
        std::vector<std::string> texts;  // empty: the built-in texts
    } cases[] = {
        {"two lines", bom + "one\r\ntwo\r\n", {"one", "two"}},
        {"no byte order mark loses the first character", "one\r\ntwo\r\n", {"ne", "two"}},
        {"commas and quotes are text", bom + "\"a\", b,c\r\n", {"\"a\", b,c"}},
        {"blanks are kept", bom + "  a \t\r\n", {"  a \t"}},
        {"lone CR is kept", bom + "a\rb\r\n", {"a\rb"}},
        {"lone LF is dropped", bom + "a\nb\r\n", {"ab"}},
        {"CR CR LF keeps one CR", bom + "a\r\r\n", {"a\r"}},
        {"last line without CR LF is ignored", bom + "a\r\nb", {"a"}},
        {"last line ending in a lone CR is ignored", bom + "a\r\nb\r", {"a"}},
        {"empty lines count", bom + "\r\n\r\nc\r\n", {"", "", "c"}},
        {"byte order mark and CR LF give one empty text", bom + "\r\n", {""}},
        {"no BOM, CR LF CR LF: the first CR is dropped", "\r\n\r\n", {""}},
        {"LF-only line ends give no line", bom + "a\nb\n", {}},
        {"byte order mark and one character", bom + "a", {}},
        {"only a byte order mark", bom, {}},
        {"Cyrillic and Japanese",
         bom + "\xD0\x9E\xD0\x9A\r\n\xE8\xBF\xBD\xE5\x8A\xA0\r\n",
         {"\xD0\x9E\xD0\x9A", "\xE8\xBF\xBD\xE5\x8A\xA0"}},
        {"invalid UTF-8 becomes U+FFFD", bom + "a\xFF\r\n", {"a\xEF\xBF\xBD"}},
        {"a character outside the BMP", bom + "\xF0\x9F\x98\x80\r\n", {"\xF0\x9F\x98\x80"}},
    };
    // Serves as the expected value for the cases that end in the fallback.
    TextStorage builtin;
    builtin.LoadBuiltIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextStorage t;
        // Decoding comes before the line rules, so the stray byte FF is already U+FFFD when the
        // lines are split, and GetText gives it back as EF BF BD.
        t.LoadLines(platform::Utf8ToUtf16(c.file));
        // An empty list means the built-in texts, so a case that expects a single empty text has
        // to say {""} instead.
        EXPECT_EQ(Texts(t), c.texts.empty() ? Texts(builtin) : c.texts);
    }
}

TEST(TextStorageLoadLines, AppendsAndFallsBackOnlyWhenTheTableIsEmpty) {
    TextStorage t;
    // In these UTF-16 literals the byte order mark is the single unit FEFF. The table goes from
    // {a} to {a} to {a, b}. If the fallback looked at what one call added and not at the whole
    // table, the second call would put the 54 built-in texts between a and b.
    t.LoadLines(u"\uFEFFa\r\n");
    t.LoadLines(u"\uFEFFno line end");  // nothing to add, but the table is not empty
    t.LoadLines(u"\uFEFFb\r\n");
    EXPECT_EQ(Texts(t), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
