/*
 * Covers the two steps of accepting a drop: turning the dropped URI list into local paths, and
 * deciding by extension which paths count as pictures. The steps are independent, so the list
 * parser returns a .gif path that the extension rule turns down.
 */
#include "config/picture_drops.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

// Only the text after the last dot of the file name counts, in any letter case, and it must match
// exactly, so a trailing space fails. A dot in a folder name does not help, while a name that is
// nothing but ".png" passes.
TEST(IsDroppablePicture, ExtensionRule) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/d/a.jpg", true},  {"/d/a.JPG", true},      {"/d/b.Tif", true},
        {"/d/b.tiff", true}, {"/d/b.TIFF", true},     {"/d/c.png", true},
        {"/d/c.bmp", true},  {"/d/c.gif", false},     {"/d/c.jpeg", false},
        {"/d/noext", false}, {"/d.png/noext", false}, {"/d/archive.png.zip", false},
        {"/d/.png", true},   {"/d/a.jpg ", false},    {"", false},
        {"/d/a.pn", false},  {"/d/a.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::IsDroppablePicture(c.path), c.accepted) << c.path;
    }
}

// A bad entry costs only itself: the truncated escape %2. and the encoded null byte %00 are
// dropped, yet ok.png after them still comes through. Lines may end in CRLF, LF or the end of the
// text.
TEST(FilePathsFromUriList, LocalFilesDecodedOthersSkipped) {
    const struct {
        const char* list;
        Paths paths;
    } cases[] = {
        {"file:///home/u/a.JPG\r\nfile:///home/u/b.Tif\r\nfile:///home/u/c.gif\r\n",
         {"/home/u/a.JPG", "/home/u/b.Tif", "/home/u/c.gif"}},
        {"file:///a%20b/%D0%A4%D0%BE%D1%82%D0%BE.png", {"/a b/Фото.png"}},
        {"file:///bytes/%FF%FE.png\n", {"/bytes/\xFF\xFE.png"}},  // not UTF-8: kept as bytes
        {"file://localhost/x.png\r\nFILE:///y.png\r\n", {"/x.png", "/y.png"}},
        {"# a comment\r\n\r\nfile:///z.png", {"/z.png"}},
        {"http://example.com/a.png\r\nsmb://server/b.png\r\nfile://server/c.png\r\n", {}},
        {"file:///bad%2.png\r\nfile:///nul%00.png\r\nfile:relative.png\r\nfile:///ok.png",
         {"/ok.png"}},
        {"file:/single-slash.png", {"/single-slash.png"}},
        {"file:///q.png?x=1#frag", {"/q.png"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::FilePathsFromUriList(c.list), c.paths) << c.list;
    }
}

}  // namespace
