#include "resources/resources.h"

#include <gtest/gtest.h>

namespace brivana::resources {
namespace {

TEST(Loaders, DecodeTheEmbeddedPictures) {
    const auto male = loadBitmap(kMaleResultPictureId);
    ASSERT_TRUE(male);
    EXPECT_EQ(male->width, 160);
    EXPECT_EQ(male->height, 120);
    const auto cursor = loadCursor(kHandCursorId);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->hotspotX, 12);
    const auto icon = loadIcon(kProgramIconId);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 64);
}

} // namespace
} // namespace brivana::resources
