// The machine registry file and the locale's language, and ReadMachineDword over them.

#include "platform/linux/machine_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <sstream>

#include "resources/resources.h"
#include "support/scoped_env.h"
#include "unit/resources/fixture.h"

namespace {

using platform::RegistryKey;
using platform::RegistryType;
using platform::RegistryValues;

// Shared by the parser tests and, through SetUp, by the tests that read a real file. One key
// appears under two headers that differ in case and in a trailing backslash, with the malformed
// lines and another key between them. A parser that stopped at garbage, or kept only the first
// matching section, would lose "Later".
const char* const kFile = R"(# installation settings
[SOFTWARE\Qoravex\ScreenSaver\Vuvuvoz]
"CurLang"=dword:00000003
"Short"="1"
"Long"="12"
"Two"=hex:0a,0b
"Five"=hex:01,02,03,04,05
"Empty"=hex:
"Quoted"="say \"hi\" \\ there"
"Bad1"=dword:123456789
"Bad2"=dword:xyz
"Bad3"=hex:1,2
"Bad4"="unterminated
garbage line without equals
"Bad5" dword:1
[SOFTWARE\Other]
"Other"=dword:00000001
[software\qoravex\SCREENSAVER\vuvuvoz\]
"Later"=dword:0000002a
)";

// Each call parses from a new stream into an empty map, so no values carry over between keys. Pass
// found to tell a key that is absent from one that holds no values.
RegistryValues Parse(const std::string& text, const std::string& key, bool* found = nullptr) {
    std::istringstream in(text);
    RegistryValues values;
    const bool f = platform::ParseRegistryKey(in, key, values);
    if (found)
        *found = f;
    return values;
}

TEST(MachineRegistryFile, ParsesTypedValuesAndSkipsGarbage) {
    bool found = false;
    const RegistryValues v = Parse(kFile, "SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz\\", &found);
    EXPECT_TRUE(found);
    // Names are looked up in lower case, whatever the file's spelling. Strings are stored as two
    // bytes per character, low byte first, plus a two-byte terminator, so "12" takes 6 bytes. A
    // dword is stored low byte first: 0000002a becomes 2a 00 00 00.
    const struct {
        const char* name;
        RegistryType type;
        std::vector<uint8_t> data;
    } expected[] = {
        {"curlang", RegistryType::Dword, {3, 0, 0, 0}},
        {"short", RegistryType::String, {'1', 0, 0, 0}},
        {"long", RegistryType::String, {'1', 0, '2', 0, 0, 0}},
        {"two", RegistryType::Binary, {0x0a, 0x0b}},
        {"five", RegistryType::Binary, {1, 2, 3, 4, 5}},
        {"empty", RegistryType::Binary, {}},
        {"later", RegistryType::Dword, {0x2a, 0, 0, 0}},  // same key, other spelling
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Has to stop the test on failure, as at() below throws for a missing name.
        ASSERT_TRUE(v.count(e.name));
        EXPECT_EQ(v.at(e.name).type, e.type);
        EXPECT_EQ(v.at(e.name).data, e.data);
    }
    ASSERT_TRUE(v.count("quoted"));
    // Unescaped, the text has 16 characters, so 17 with the terminator and 34 bytes. A backslash
    // left in from an escape would add two bytes.
    EXPECT_EQ(v.at("quoted").data.size(), (std::string("say \"hi\" \\ there").size() + 1) * 2);
    // A malformed line is dropped whole, not stored as an empty value: nine dword digits, non-hex
    // digits, one-digit hex bytes, no closing quote, no equals sign. "other" is well formed but
    // belongs to a different key.
    for (const char* bad : {"bad1", "bad2", "bad3", "bad4", "bad5", "other"}) {
        EXPECT_FALSE(v.count(bad)) << bad;
    }
}

TEST(MachineRegistryFile, MissingKeyAndBinaryGarbage) {
    bool found = true;
    // This path is only the leading part of a header in the file, and a parent path does not count
    // as a key.
    EXPECT_TRUE(Parse(kFile, "SOFTWARE\\Qoravex", &found).empty());
    EXPECT_FALSE(found);

    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::string noise(1 << 16, '\0');
    for (char& c : noise)
        c = static_cast<char>(gen());
    // The leading newline ends the last noise line, so the header starts a line of its own. The
    // second copy puts noise inside the key, after its value. A dword may have fewer than eight
    // digits.
    noise += "\n[SOFTWARE\\K]\n\"V\"=dword:1\n" + noise;
    const RegistryValues v = Parse(noise, "SOFTWARE\\K", &found);
    EXPECT_TRUE(found);
    ASSERT_TRUE(v.count("v"));
    EXPECT_EQ(v.at("v").data, (std::vector<uint8_t>{1, 0, 0, 0}));
}

class MachineRegistryTest : public ::testing::Test {
  protected:
    // The locale is cleared because CurLang can also come from it; otherwise the language of the
    // machine running the tests could change the results.
    void SetUp() override {
        env.ClearLocale();
        fixture::WriteFile(dir.path() / "registry", fixture::Bytes(kFile));
        env.Set("BLOBS_REGISTRY_FILE", (dir.path() / "registry").string());
    }
    fixture::TempDir dir;
    // Declared after dir, so it is destroyed first, while the folder still exists.
    test_support::ScopedEnv env;
};

// A 4-byte query: the value's type does not matter, only whether its data fits.
TEST_F(MachineRegistryTest, ReadMachineDwordReadsDataOfUpToFourBytes) {
    const std::string key = "SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz\\";
    const struct {
        const char* key;
        const char* name;
        bool ok;
        uint32_t value;  // starting from 0xAAAAAAAA
    } cases[] = {
        {key.c_str(), "CurLang", true, 3},
        {key.c_str(), "curlang", true, 3},
        {key.c_str(), "Short", true, 0x31},        // "1" and its terminator: 4 bytes
        {key.c_str(), "Long", false, 0xAAAAAAAA},  // 6 bytes
        {key.c_str(), "Five", false, 0xAAAAAAAA},
        {key.c_str(), "Two", true, 0xAAAA0B0A},  // only the data's bytes are written
        {key.c_str(), "Missing", false, 0xAAAAAAAA},
        {"SOFTWARE\\Other", "Other", true, 1},
        {"SOFTWARE\\Nowhere", "CurLang", false, 0xAAAAAAAA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        // The pattern shows which bytes were written: 0a 0b replaces the two low ones and gives
        // 0xAAAA0B0A. A failed read must leave all four as they were.
        uint32_t value = 0xAAAAAAAA;
        EXPECT_EQ(ReadMachineDword(c.key, c.name, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(MachineRegistryTest, KeyHandleQueriesUntilClosed) {
    auto key = RegistryKey::Open("SOFTWARE\\Other");
    ASSERT_NE(key, nullptr);
    uint8_t buf[4] = {};
    uint32_t size = 4;
    EXPECT_TRUE(key->Query("Other", buf, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(key->Close());
    EXPECT_FALSE(key->Close());
    // Reset so that the buffer is large enough again and only the closed handle can make the query
    // fail.
    size = 4;
    EXPECT_FALSE(key->Query("Other", buf, &size));
}

TEST_F(MachineRegistryTest, LanguageComesFromTheLocaleWhenTheFileHasNone) {
    // Replaces the file from SetUp with one that lacks the key, so a language can only come from
    // the locale.
    fixture::WriteFile(dir.path() / "registry", fixture::Bytes("[SOFTWARE\\Other]\n"));
    const std::string key = "SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz\\";
    // Only the language part counts: territory, encoding and modifier are ignored, so "fr_FR@euro"
    // gives 3 and plain "es" gives 4. An empty variable passes the choice on to the next one,
    // while "C" ends the search without a language.
    const struct {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        bool ok;
        uint32_t value;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true, 0},
        {nullptr, nullptr, "ru_RU.UTF-8", true, 1},
        {nullptr, nullptr, "de_DE", true, 2},
        {nullptr, nullptr, "fr_FR@euro", true, 3},
        {nullptr, nullptr, "es", true, 4},
        {nullptr, nullptr, "it_IT.ISO-8859-1", true, 5},
        {nullptr, nullptr, "ja_JP.UTF-8", true, 6},
        {nullptr, nullptr, "pt_BR.UTF-8", false, 99},
        {nullptr, nullptr, "C", false, 99},
        {nullptr, nullptr, "POSIX", false, 99},
        {nullptr, nullptr, "", false, 99},
        {nullptr, nullptr, nullptr, false, 99},
        {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", true, 2},  // LC_ALL first
        {"", "fr_FR.UTF-8", "ru_RU.UTF-8", true, 3},             // then LC_MESSAGES
        {nullptr, "C", "ru_RU.UTF-8", false, 99},                // set but not a language
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                     (c.lc_messages ? c.lc_messages : "-") + " " + (c.lang ? c.lang : "-"));
        // All three variables are set in every round, since a value from the previous row would
        // otherwise remain. A null becomes nullopt, which keeps unset apart from empty.
        env.Set("LC_ALL", c.lc_all ? std::optional<std::string>(c.lc_all) : std::nullopt);
        env.Set("LC_MESSAGES",
                c.lc_messages ? std::optional<std::string>(c.lc_messages) : std::nullopt);
        env.Set("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        // Not 0, which is the answer for English and would hide a missing write.
        uint32_t value = 99;
        EXPECT_EQ(ReadMachineDword(key, "CurLang", value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(MachineRegistryTest, FileValueWinsOverTheLocale) {
    // On its own this locale would give 6.
    env.Set("LANG", "ja_JP.UTF-8");
    uint32_t value = 0;
    EXPECT_TRUE(ReadMachineDword("SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz\\", "CurLang", value));
    EXPECT_EQ(value, 3u);
}

// Anything but a regular file of sane size counts as no file, and is never waited on or read
// without end: a FIFO without a writer, an endless device, a file of many megabytes.
TEST_F(MachineRegistryTest, MissingOrUnreadableFileHasNoKeys) {
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (dir.path() / "large").string();
    {
        // The key sits at the start, but the file is too large to be a registry.
        std::string text = "[SOFTWARE\\Other]\n\"Other\"=dword:1\n";
        // The padding continues as a comment line, so the text stays well formed and only its
        // size, one byte over the limit, can be the reason for refusing it.
        text.resize(platform::kMaxRegistryFileBytes + 1, '#');
        fixture::WriteFile(large, std::vector<uint8_t>(text.begin(), text.end()));
    }
    for (const std::string& path : {(dir.path() / "absent").string(), dir.path().string(), fifo,
                                    std::string("/dev/zero"), large}) {
        SCOPED_TRACE(path);
        env.Set("BLOBS_REGISTRY_FILE", path);
        EXPECT_EQ(RegistryKey::Open("SOFTWARE\\Other"), nullptr);
        uint32_t value = 5;
        EXPECT_FALSE(
            ReadMachineDword("SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz\\", "CurLang", value));
        EXPECT_EQ(value, 5u);
    }
}

}  // namespace

namespace {

TEST_F(MachineRegistryTest, ProvidersAddValuesTheFileLacks) {
    platform::AddRegistryProvider([](std::string_view path, RegistryValues& values) {
        // Providers are asked about other paths too, so this one must leave those alone.
        if (path != "SYSTEM\\Test\\Provided" && path != "SOFTWARE\\Other")
            return;
        platform::RegistryValue v;
        v.type = RegistryType::Dword;
        v.data = {9, 0, 0, 0};
        // emplace keeps an entry that already exists, which is why the file's 1 survives for
        // "Other". The names are lower case, like those the parser stores.
        values.emplace("other", v);
        values.emplace("extra", v);
    });
    uint32_t value = 0;
    EXPECT_TRUE(ReadMachineDword("SYSTEM\\Test\\Provided", "Extra", value));
    EXPECT_EQ(value, 9u);
    EXPECT_TRUE(ReadMachineDword("SOFTWARE\\Other", "Other", value));
    EXPECT_EQ(value, 1u);  // the file's value stays
    // Neither the file nor the provider has values for this path, so there is no key to open.
    EXPECT_EQ(RegistryKey::Open("SYSTEM\\Test\\Elsewhere"), nullptr);
}

}  // namespace
