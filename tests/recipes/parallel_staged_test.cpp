// Ordered parallel work with a serial stage: the stages run in index order, on the calling
// thread or on the workers, one at a time, each item's compute gets what its stage
// returned, and a failing stage stops the emission at its index.
#include "recipes/parallel_staged.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(OrderedParallelStaged, StagesInIndexOrderOnTheCallingThreadHandTheirValueOn) {
    for (int32_t threads : {1, 2, 7, 64}) {
        int32_t stream = 0;  // what the stages advance
        std::vector<int32_t> staged_order;
        std::vector<int32_t> seen;
        const auto caller = std::this_thread::get_id();
        recipes::ordered_parallel_staged(
            200, threads,
            [&](int32_t i) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                staged_order.push_back(i);
                const int32_t before = stream;  // the stream as item i found it
                stream += i;
                return before;
            },
            [&](int32_t, int32_t w, int32_t& before) {
                EXPECT_GE(w, 0);
                EXPECT_LT(w, threads);
                return before;
            },
            [&](int32_t i, int32_t r) {
                seen.push_back(i);
                EXPECT_EQ(r, i * (i - 1) / 2) << "item " << i << ", " << threads << " threads";
            });
        ASSERT_EQ(staged_order.size(), 200u);
        ASSERT_EQ(seen.size(), 200u);
        for (int32_t i = 0; i < 200; ++i) {
            EXPECT_EQ(staged_order[i], i);
            EXPECT_EQ(seen[i], i);
        }
    }
}

TEST(OrderedParallelStaged, FailingStageOrComputeStopsTheEmissionAtItsIndex) {
    for (const auto stage_on : {recipes::StageOn::caller, recipes::StageOn::workers}) {
        for (int32_t threads : {1, 5}) {
            for (const bool in_stage : {true, false}) {
                std::vector<int32_t> seen;
                try {
                    recipes::ordered_parallel_staged(
                        60, threads,
                        [&](int32_t i) {
                            if (in_stage && i == 23) throw std::runtime_error("stage 23");
                            return i;
                        },
                        [&](int32_t i, int32_t, int32_t&) {
                            if (!in_stage && i == 23) throw std::runtime_error("compute 23");
                            return i;
                        },
                        [&](int32_t i, int32_t) { seen.push_back(i); }, stage_on);
                    FAIL() << "no exception";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), in_stage ? "stage 23" : "compute 23");
                }
                ASSERT_EQ(seen.size(), 23u);
                EXPECT_EQ(seen.back(), 22);
            }
        }
    }
}

TEST(OrderedParallelStaged, FailingEmitStopsEveryThread) {
    for (const auto stage_on : {recipes::StageOn::caller, recipes::StageOn::workers}) {
        int32_t emitted = 0;
        EXPECT_THROW(recipes::ordered_parallel_staged(
                         1000, 6, [](int32_t i) { return i; },
                         [](int32_t i, int32_t, int32_t&) { return i; },
                         [&](int32_t i, int32_t) {
                             if (i == 5) throw std::runtime_error("emit");
                             ++emitted;
                         },
                         stage_on),
                     std::runtime_error);
        EXPECT_EQ(emitted, 5);
    }
}

// Staged on the workers: every stage once, in index order, one at a time, off the calling
// thread (on it with one thread), never more than the window (4 threads) ahead of the
// emission; each compute gets its stage's value and the emission keeps index order.
TEST(OrderedParallelStaged, StagesOnTheWorkersOneAtATimeInIndexOrder) {
    for (int32_t threads : {1, 2, 7, 64}) {
        int32_t stream = 0;  // what the stages advance
        std::vector<int32_t> staged_order;
        std::atomic<int32_t> staging{0};
        std::atomic<int32_t> emitted{0};
        std::atomic<bool> on_caller{false};
        std::vector<int32_t> seen;
        const auto caller = std::this_thread::get_id();
        constexpr int32_t n = 300;
        recipes::ordered_parallel_staged(
            n, threads,
            [&](int32_t i) {
                EXPECT_EQ(staging.fetch_add(1), 0) << "two stages at once";
                if (std::this_thread::get_id() == caller) on_caller = true;
                EXPECT_LT(i, emitted.load() + 4 * threads) << "item " << i;
                staged_order.push_back(i);
                const int32_t before = stream;
                stream += i;
                std::this_thread::yield();
                staging.fetch_sub(1);
                return before;
            },
            [&](int32_t, int32_t w, int32_t& before) {
                EXPECT_GE(w, 0);
                EXPECT_LT(w, threads);
                return before;
            },
            [&](int32_t i, int32_t r) {
                seen.push_back(i);
                EXPECT_EQ(r, i * (i - 1) / 2) << "item " << i << ", " << threads << " threads";
                emitted = i + 1;
            },
            recipes::StageOn::workers);
        EXPECT_EQ(on_caller.load(), threads == 1);
        ASSERT_EQ(staged_order.size(), static_cast<size_t>(n));
        ASSERT_EQ(seen.size(), static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(staged_order[i], i);
            EXPECT_EQ(seen[i], i);
        }
    }
}

}  // namespace
