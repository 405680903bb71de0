/*
 * Covers the in-memory store and the rule that names its file. ValueTable has a fixed set of keys
 * that exist only after ResetToDefaults, PictureList is an ordered list that allows duplicates,
 * and the path functions derive the settings file from the program's path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_path.h"
#include "settings/settings_store.h"

TEST(SettingsStore, ValueTableKeepsOnlyTheFourKeysExactly) {
    ValueTable values;
    // Set only changes keys already present, so ResetToDefaults has to run before any value can be
    // stored.
    EXPECT_FALSE(values.Set("BlobsSpeed", 5)) << "an empty table takes no key";
    values.ResetToDefaults();
    ASSERT_EQ(values.All().size(), 4u);
    EXPECT_EQ(values.All()[0], ValueTable::Entry("BlobsSpeed", 60));
    EXPECT_EQ(values.All()[1], ValueTable::Entry("BlobsSize", 90));
    EXPECT_EQ(values.All()[2], ValueTable::Entry("ShowImages", 0));
    EXPECT_EQ(values.All()[3], ValueTable::Entry("SelectCubeMap", 0));
    EXPECT_TRUE(values.Set("BlobsSize", 42));
    EXPECT_EQ(values.Get("BlobsSize"), 42);
    EXPECT_FALSE(values.Set("blobssize", 7));
    EXPECT_FALSE(values.Set("BlobsSize ", 7));
    EXPECT_FALSE(values.Set("Blobs", 7));
    EXPECT_EQ(values.Get("BlobsSize"), 42);
    EXPECT_EQ(values.All().size(), 4u);
}

// An index past the end is harmless: Get returns an empty string and Remove does nothing. Removal
// goes by position, so taking out index 0 leaves the equal "/a.jpg" at the end.
TEST(SettingsStore, PictureListIndexRules) {
    PictureList pictures;
    pictures.Add("/a.jpg");
    pictures.Add("/b.jpg");
    pictures.Add("/a.jpg");
    EXPECT_EQ(pictures.Get(2), "/a.jpg");
    EXPECT_EQ(pictures.Get(3), "");
    pictures.Remove(3);
    EXPECT_EQ(pictures.GetCount(), 3u);
    pictures.Remove(0);
    EXPECT_EQ(pictures.All(), (std::vector<std::string>{"/b.jpg", "/a.jpg"}));
    pictures.RemoveAll();
    EXPECT_EQ(pictures.GetCount(), 0u);
}

// Outer blanks and quotes are stripped, then the last three characters give way to "scr.settings".
// "/Opt/BLOBS.SCR" keeps "/Opt/BLOBS.", and names of three characters or fewer keep nothing.
TEST(SettingsFilePath, TextualRules) {
    struct Case {
        const char* program;
        const char* expected;
    } cases[] = {
        {"/opt/saver/Blobs.scr", "/opt/saver/Blobs.scr.settings"},
        {"/opt/saver/Blobs.exe", "/opt/saver/Blobs.scr.settings"},
        {"  /opt/saver/Blobs.scr \t\n", "/opt/saver/Blobs.scr.settings"},
        {"\"/opt/my saver/Blobs.scr\"", "/opt/my saver/Blobs.scr.settings"},
        {" \"/x/Blobs.scr\" ", "/x/Blobs.scr.settings"},
        {"ab", "scr.settings"},
        {"abc", "scr.settings"},
        {"\"", "scr.settings"},
        {"", "scr.settings"},
        {"/Opt/BLOBS.SCR", "/Opt/BLOBS.scr.settings"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsFilePathFor(c.program), c.expected) << "program path: " << c.program;
    }
}

TEST(SettingsFilePath, BesideTheRunningProgram) {
    // The test executable's own name stands in for Blobs.scr.
    const std::string path = SettingsFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    // The searched name stops short because the program name's last three characters are replaced.
    EXPECT_NE(path.find("settings_unit_te"), std::string::npos) << path;
    EXPECT_TRUE(path.ends_with("scr.settings")) << path;
}
