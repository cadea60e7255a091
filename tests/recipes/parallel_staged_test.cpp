// Ordered parallel work with a serial stage: the stages run one at a time in index order,
// each before its item's compute on the same worker, and a failing stage stops the
// emission at its index.
#include "recipes/parallel_staged.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(OrderedParallelStaged, StagesInIndexOrderOneAtATimeBeforeTheirCompute) {
    for (int32_t threads : {1, 2, 7, 64}) {
        int32_t stream = 0;       // what the stages advance, touched by one stage at a time
        bool overlapped = false;  // a stage began while another ran
        bool busy = false;
        std::vector<int32_t> staged_value(200, -1);
        std::vector<int32_t> seen;
        recipes::ordered_parallel_staged(
            200, threads,
            [&](int32_t i, int32_t) {
                if (busy) overlapped = true;
                busy = true;
                staged_value[i] = stream;  // the stream as item i found it
                stream += i;
                busy = false;
            },
            [&](int32_t i, int32_t) { return staged_value[i]; },
            [&](int32_t i, int32_t r) {
                seen.push_back(i);
                EXPECT_EQ(r, i * (i - 1) / 2) << "item " << i << ", " << threads << " threads";
            });
        EXPECT_FALSE(overlapped);
        ASSERT_EQ(seen.size(), 200u);
        for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
    }
}

TEST(OrderedParallelStaged, FailingStageOrComputeStopsTheEmissionAtItsIndex) {
    for (int32_t threads : {1, 5}) {
        for (const bool in_stage : {true, false}) {
            std::vector<int32_t> seen;
            try {
                recipes::ordered_parallel_staged(
                    60, threads,
                    [&](int32_t i, int32_t) {
                        if (in_stage && i == 23) throw std::runtime_error("stage 23");
                    },
                    [&](int32_t i, int32_t) {
                        if (!in_stage && i == 23) throw std::runtime_error("compute 23");
                        return i;
                    },
                    [&](int32_t i, int32_t) { seen.push_back(i); });
                FAIL() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), in_stage ? "stage 23" : "compute 23");
            }
            ASSERT_EQ(seen.size(), 23u);
            EXPECT_EQ(seen.back(), 22);
        }
    }
}

TEST(OrderedParallelStaged, FailingEmitStopsEveryThread) {
    int32_t emitted = 0;
    EXPECT_THROW(recipes::ordered_parallel_staged(
                     1000, 6, [](int32_t, int32_t) {}, [](int32_t i, int32_t) { return i; },
                     [&](int32_t i, int32_t) {
                         if (i == 5) throw std::runtime_error("emit");
                         ++emitted;
                     }),
                 std::runtime_error);
    EXPECT_EQ(emitted, 5);
}

}  // namespace
