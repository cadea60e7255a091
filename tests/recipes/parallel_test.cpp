// Ordered parallel work: results reach the caller in index order whatever the thread
// count, and a failure stops the emission at the failing index.
#include "recipes/parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// With 64 threads for 100 indices many results can finish out of order. The emission still runs on
// the calling thread, so both vectors can grow without a lock.
TEST(OrderedParallel, EmitsEveryIndexInOrderForAnyThreadCount) {
    for (int32_t threads : {1, 2, 3, 7, 64}) {
        std::vector<int32_t> seen;
        std::vector<std::thread::id> emit_threads;
        recipes::ordered_parallel(
            100, threads, [](int32_t i, int32_t) { return i * i; },
            [&](int32_t i, int32_t r) {
                EXPECT_EQ(r, i * i);
                seen.push_back(i);
                emit_threads.push_back(std::this_thread::get_id());
            });
        ASSERT_EQ(seen.size(), 100u) << threads << " threads";
        for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
        for (auto id : emit_threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(OrderedParallel, WorkerIndexStaysBelowTheThreadCount) {
    // Each index writes its own element, so the workers need no lock. An index never computed
    // keeps -1 and fails the lower bound.
    std::vector<int32_t> worker_of(50, -1);
    recipes::ordered_parallel(
        50, 4,
        [&](int32_t i, int32_t w) {
            worker_of[i] = w;
            return 0;
        },
        [](int32_t, int32_t) {});
    for (int32_t w : worker_of) {
        EXPECT_GE(w, 0);
        EXPECT_LT(w, 4);
    }
}

TEST(OrderedParallel, FailureEmitsTheIndicesBelowItAndRethrowsTheLowest) {
    for (int32_t threads : {1, 5}) {
        std::vector<int32_t> seen;
        try {
            recipes::ordered_parallel(
                40, threads,
                [](int32_t i, int32_t) {
                    // With five threads, 30 may throw before 17 does, yet 17 must be the one
                    // reported, after indices 0 to 16 have been emitted.
                    if (i == 17 || i == 30) throw std::runtime_error("case " + std::to_string(i));
                    return i;
                },
                [&](int32_t i, int32_t) { seen.push_back(i); });
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "case 17");
        }
        ASSERT_EQ(seen.size(), 17u);
        EXPECT_EQ(seen.back(), 16);
    }
}

TEST(OrderedParallel, NoWorkerStartsAnIndexAWindowAheadOfTheEmission) {
    // While index i is emitted, nothing from i + window on may have started: with window 3 and i =
    // 10, the highest is at most 12.
    for (int32_t window : {1, 3, 8}) {
        std::atomic<int32_t> highest_started{-1};
        recipes::ordered_parallel(
            60, 6,
            [&](int32_t i, int32_t) {
                int32_t h = highest_started.load();
                // Raises the maximum atomically. A failed exchange reloads h, so the loop ends
                // once i is stored or another worker has stored a value at least as high.
                while (i > h && !highest_started.compare_exchange_weak(h, i)) {
                }
                return i;
            },
            [&](int32_t i, int32_t) { EXPECT_LT(highest_started.load(), i + window) << window; },
            window);
    }
}

TEST(OrderedParallel, AWindowOfEveryIndexLetsTheOthersPassAHeldIndex) {
    // Index 0 waits until every other index is computed; that can only happen when no
    // window holds the workers back (the wait gives up after 10 s instead of hanging).
    constexpr int32_t n = 200;
    // Counts indices 1 to 199 only, so index 0 waits for n - 1 = 199.
    std::atomic<int32_t> computed{0};
    bool passed = false;
    recipes::ordered_parallel(
        n, 4,
        [&](int32_t i, int32_t) {
            if (i == 0) {
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (computed.load() < n - 1 && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::yield();
                // Read again after the loop, so running out of time gives false and the test
                // fails.
                return computed.load() == n - 1;
            }
            ++computed;
            return true;
        },
        [&](int32_t i, bool r) {
            if (i == 0) passed = r;
        },
        n);
    EXPECT_TRUE(passed);
}

TEST(ThreadCount, RequestedThenEnvironmentThenCores) {
    ::setenv("KORVA_THREADS", "3", 1);
    // A positive request wins over the variable, here 5 over 3; a request of 0 falls back to it.
    EXPECT_EQ(recipes::thread_count(5), 5);
    EXPECT_EQ(recipes::thread_count(0), 3);
    ::setenv("KORVA_THREADS", "0", 1);
    // A variable that is set but unusable, zero or with trailing characters, throws and does not
    // fall back to the core count.
    EXPECT_THROW(recipes::thread_count(0), std::invalid_argument);
    ::setenv("KORVA_THREADS", "2x", 1);
    EXPECT_THROW(recipes::thread_count(0), std::invalid_argument);
    ::unsetenv("KORVA_THREADS");
    EXPECT_EQ(recipes::thread_count(0), recipes::available_cores());
    EXPECT_GE(recipes::available_cores(), 1);
}

}  // namespace
