#include "programs/frame/column_labels.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tag is the root of the trimmed name (before its first ".", at most 8 characters)
// filled with "_" to 8; a name without "." or beginning with one gives no root.
TEST(ColumnLabels, FileTagIsTheRootFilledToEightPlaces) {
    const struct {
        const char* name;
        const char* tag;
    } cases[] = {
        {"rs.col", "rs______"},      {"abcdefghij.col", "abcdefgh"}, {"a.b.c", "a_______"},
        {"noextension", "________"}, {".hidden", "________"},        {"12345678.x", "12345678"},
    };
    for (const auto& c : cases) EXPECT_EQ(korva::file_tag(c.name), c.tag) << c.name;
}

TEST(ColumnLabels, EachPrefixTakesTheTag) {
    const auto labels = korva::column_labels({" sd:", "psa/pga:", "T:"}, "rs______");
    EXPECT_EQ(labels[0], " sd:rs______");
    EXPECT_EQ(labels[1], "psa/pga:rs______");
    EXPECT_EQ(labels[2], "T:rs______");
}

}  // namespace
