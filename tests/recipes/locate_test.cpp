#include "recipes/locate.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

struct LocateCase {
    float x;
    int32_t j;  // 1-based: x between xx(j) and xx(j+1); 0 and n outside
};

// Expected positions by the bracketing rule xx(j) <= x < xx(j+1) (mirrored for a
// descending table), with the ends mapped to 1 and n - 1.
TEST(Locate, AscendingTableEndsInteriorAndOutside) {
    const std::array<float, 5> xx{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    const LocateCase cases[] = {
        {1.0f, 1}, {5.0f, 4}, {0.5f, 0}, {6.0f, 5}, {2.5f, 2}, {2.0f, 2}, {4.999f, 4},
    };
    for (const auto& c : cases) {
        int32_t j = -99;
        korva::locate(xx.data(), 5, c.x, j);
        EXPECT_EQ(j, c.j) << "x = " << c.x;
    }
}

TEST(Locate, DescendingTableGivesTheMirroredResults) {
    const std::array<float, 5> xx{5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
    const LocateCase cases[] = {
        {5.0f, 1}, {1.0f, 4}, {6.0f, 0}, {0.5f, 5}, {3.5f, 2}, {1.001f, 4},
    };
    for (const auto& c : cases) {
        int32_t j = -99;
        korva::locate(xx.data(), 5, c.x, j);
        EXPECT_EQ(j, c.j) << "x = " << c.x;
    }
}

TEST(Locate, TwoPointTable) {
    const std::array<float, 2> xx{0.0f, 10.0f};
    const LocateCase cases[] = {{-1.0f, 0}, {0.0f, 1}, {5.0f, 1}, {10.0f, 1}, {11.0f, 2}};
    for (const auto& c : cases) {
        int32_t j = -99;
        korva::locate(xx.data(), 2, c.x, j);
        EXPECT_EQ(j, c.j) << "x = " << c.x;
    }
}

}  // namespace
