#include "hwcheck/error_screen_layout.h"

#include <gtest/gtest.h>

namespace {

void ExpectRect(const LayoutRect& r, float x, float y, float width, float height) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, width);
    EXPECT_FLOAT_EQ(r.height, height);
}

TEST(ErrorScreenLayout, LayoutChoiceBySize) {
    struct Case {
        float width, height;
        bool full;
    };
    const Case cases[] = {
        {1024, 768, true}, {640, 480, true},  {640, 479, false},
        {639, 480, false}, {152, 112, false}, {5000, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(UsesFullErrorLayout(c.width, c.height), c.full);
    }
}

TEST(ErrorScreenLayout, PictureCentredAndLogoLowerLeft) {
    ExpectRect(ErrorPictureRect(1024, 768, 800, 600), 112, 84, 800, 600);
    ExpectRect(FullLogoRect(768, 160, 40), 0, 728, 160, 40);
    // a window smaller than the picture crops it equally on both sides
    ExpectRect(ErrorPictureRect(640, 480, 800, 600), -80, -60, 800, 600);
    // odd differences land on half pixels
    ExpectRect(ErrorPictureRect(1025, 769, 800, 600), 112.5f, 84.5f, 800, 600);
    // an undecodable picture has no size and sits at the centre
    ExpectRect(ErrorPictureRect(1024, 768, 0, 0), 512, 384, 0, 0);
}

TEST(ErrorScreenLayout, SmallLogo) {
    const LayoutRect logo = SmallLogoRect(152, 112, 160, 40);
    ExpectRect(logo, 43, 43.5f, 160 / 1.8f, 40 / 1.8f);
    EXPECT_NEAR(logo.width, 88.9f, 0.05f);
    EXPECT_NEAR(logo.height, 22.2f, 0.05f);
}

}  // namespace
