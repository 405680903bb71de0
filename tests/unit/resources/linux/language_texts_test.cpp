// Filling the text table from the archive by the language setting, and the product archive's
// language files.

#include <gtest/gtest.h>

#include "build_config.h"
#include "info_zip.h"
#include "platform/program_path.h"
#include "resources/languages.h"
#include "resources/resources.h"
#include "support/scoped_env.h"

namespace {

using WorkSpace::ZipReader;
using WorkSpace::Translate::TextStorage;

const std::string kProductArchive = std::string(BLOBS_PRODUCT_DIR) + "/DRVResource.dat";
// The language files hold the 54 texts of the built-in table and the dialog's later ones.
constexpr uint32_t kLanguageFileTexts = 59;
const std::string kBuiltInOk =
    "\xD0\x9E"
    "k";

class LanguageTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.ClearLocale();
        env.Set("BLOBS_REGISTRY_FILE", (dir.path() / "registry").string());
    }
    // Sets "CurLang" in the registry file, or removes the file for no value at all.
    void SetLanguage(std::optional<uint32_t> index) {
        if (!index) {
            std::filesystem::remove(dir.path() / "registry");
            return;
        }
        char line[64];
        std::snprintf(line, sizeof line, "\"CurLang\"=dword:%08x\n", *index);
        fixture::WriteFile(
            dir.path() / "registry",
            fixture::Bytes(std::string("[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n") + line));
    }
    fixture::TempDir dir;
    test_support::ScopedEnv env;
};

TEST_F(LanguageTextsTest, SettingSelectsTheLanguageFileOrTheBuiltInTexts) {
    const struct {
        std::optional<uint32_t> language;
        std::string text0;
        std::string text18;
    } cases[] = {
        {0, "OK", "Add"},  // from the English file, not the built-in table
        {1, "\xD0\x9E\xD0\x9A", "\xD0\x94\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xB2\xD0\xB8\xD1\x82\xD1\x8C"},
        {2, "OK", "Hinzuf\xC3\xBCgen"},
        {3, "OK", "Ajouter"},
        {4, "Aceptar", "Agregar"},
        {5, "OK", "Aggiungi"},
        {6, "OK", "\xE8\xBF\xBD\xE5\x8A\xA0"},
        {7, kBuiltInOk, "Add"},
        {0xFFFFFFFF, kBuiltInOk, "Add"},
        {std::nullopt, kBuiltInOk, "Add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? std::to_string(*c.language) : "absent");
        SetLanguage(c.language);
        ZipReader reader;
        ASSERT_TRUE(reader.Open(kProductArchive, BLOBS_ARCHIVE_PASSWORD));
        TextStorage table;
        LoadLanguageTexts(reader, table);
        const bool builtIn = c.text0 == kBuiltInOk;
        EXPECT_EQ(table.Count(), builtIn ? 54u : kLanguageFileTexts);
        EXPECT_EQ(table.GetText(0), c.text0);
        EXPECT_EQ(table.GetText(18), c.text18);
        EXPECT_EQ(table.GetText(builtIn ? 54 : kLanguageFileTexts), "");
        EXPECT_FALSE(reader.HoldsEntry());
    }
}

// Every language file holds the 54 texts in the built-in order and the dialog's later texts,
// without line-end or BOM remains; the count text keeps its place mark, the names stay names.
TEST_F(LanguageTextsTest, EveryProductLanguageFileHasItsCleanTexts) {
    for (uint32_t language = 0; language < 7; ++language) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        ZipReader reader;
        ASSERT_TRUE(reader.Open(kProductArchive, BLOBS_ARCHIVE_PASSWORD));
        TextStorage table;
        LoadLanguageTexts(reader, table);
        ASSERT_EQ(table.Count(), kLanguageFileTexts);
        for (uint32_t n = 0; n < kLanguageFileTexts; ++n) {
            const std::string t = table.GetText(n);
            EXPECT_FALSE(t.empty()) << n;
            EXPECT_EQ(t.find_first_of("\r\n"), std::string::npos) << n;
            EXPECT_EQ(t.find("\xEF\xBB\xBF"), std::string::npos) << n;
            EXPECT_EQ(t.find("\xEF\xBF\xBD"), std::string::npos) << n;  // valid UTF-8 throughout
        }
        EXPECT_NE(table.GetText(56).find("%1"), std::string::npos);
        EXPECT_NE(table.GetText(56).find("21"), std::string::npos);
        // The news that XScreenSaver lists the saver names both as the user sees them there.
        EXPECT_NE(table.GetText(58).find("Qoravex Blobs"), std::string::npos);
        EXPECT_NE(table.GetText(58).find("XScreenSaver"), std::string::npos);
        EXPECT_EQ(table.GetText(39).substr(0, 2),
                  language == 3 ? "RV" : "RG");  // scheme 3 in place
    }
}

// Archive trouble of any kind ends in the built-in texts; a bad file still loads what it has.
TEST_F(LanguageTextsTest, ArchiveTroubleFallsBackToBuiltInTexts) {
    SetLanguage(2);
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // none: not opened
        std::string text0;
        size_t count;
    } cases[] = {
        {"archive not open", {}, kBuiltInOk, 54},
        {"language file missing",
         {{"Resource/Language_en.csv", fixture::Bytes(bom + "x\r\n")}},
         kBuiltInOk,
         54},
        {"language file empty", {{"Resource/Language_de.csv", {}}}, kBuiltInOk, 54},
        {"no complete line",
         {{"Resource/Language_de.csv", fixture::Bytes(bom + "Ja\nNein\n")}},
         kBuiltInOk,
         54},
        {"fewer lines",
         {{"Resource/Language_de.csv", fixture::Bytes(bom + "Ja\r\nNein\r\n")}},
         "Ja",
         2},
        {"not UTF-8",
         {{"Resource/Language_de.csv", {0xEF, 0xBB, 0xBF, 0xC0, 0xAF, 0xFF, '\r', '\n'}}},
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZipReader reader;
        if (!c.files.empty()) {
            fixture::TempDir zdir;
            const auto archive =
                fixture::InfoZip(zdir.path(), "a.zip", c.files, BLOBS_ARCHIVE_PASSWORD);
            ASSERT_TRUE(reader.Open(archive.string(), BLOBS_ARCHIVE_PASSWORD));
        }
        TextStorage table;
        LoadLanguageTexts(reader, table);
        EXPECT_EQ(table.GetText(0), c.text0);
        EXPECT_EQ(table.Count(), c.count);
        EXPECT_FALSE(reader.HoldsEntry());
    }
}

TEST(ProductArchive, InfoZipTestsItCleanWithThePassword) {
    EXPECT_TRUE(fixture::Run("unzip -qq -t -P '" + std::string(BLOBS_ARCHIVE_PASSWORD) + "' '" +
                             kProductArchive + "'"));
    EXPECT_FALSE(fixture::Run("unzip -qq -t -P 0000000 '" + kProductArchive + "'"));
}

}  // namespace

namespace {

// The process-wide reader and table: the archive beside the program, opened once; a second
// call appends a second copy of the texts and leaves the archive as it was.
TEST(InitResources, OpensTheArchiveBesideTheProgramAndFillsTheTable) {
    test_support::ScopedEnv env;
    env.ClearLocale();
    fixture::TempDir dir;
    fixture::WriteFile(dir.path() / "registry",
                       fixture::Bytes("[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n"
                                      "\"CurLang\"=dword:00000005\n"));
    env.Set("BLOBS_REGISTRY_FILE", (dir.path() / "registry").string());
    const std::filesystem::path beside =
        std::filesystem::path(platform::ProgramPath()).parent_path() / "DRVResource.dat";
    std::filesystem::remove(beside);
    std::filesystem::create_symlink(kProductArchive, beside);

    InitResources();
    ZipReader& reader = ZipReader::Instance();
    TextStorage& table = TextStorage::Instance();
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(std::filesystem::path(reader.ArchivePath()).lexically_normal(),
              beside.lexically_normal());
    EXPECT_EQ(table.Count(), kLanguageFileTexts);
    EXPECT_EQ(table.GetText(1), "Annulla");

    InitResources();
    EXPECT_EQ(std::filesystem::path(reader.ArchivePath()).lexically_normal(),
              beside.lexically_normal());
    EXPECT_EQ(table.Count(), 2 * kLanguageFileTexts);
    EXPECT_EQ(table.GetText(1), "Annulla");
    EXPECT_EQ(table.GetText(kLanguageFileTexts + 1), "Annulla");
    EXPECT_FALSE(reader.HoldsEntry());
    std::filesystem::remove(beside);
}

}  // namespace
