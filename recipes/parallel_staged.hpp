// Ordered parallel work whose items begin with a serial stage.
//
// ordered_parallel_staged(n, threads, stage, compute, emit) is ordered_parallel (see
// parallel.hpp) with one more step: stage(i) -> S runs on the calling thread, in index
// order, before compute(i, worker, S&) -> R runs on one of up to `threads` threads (worker
// in 0..threads-1), and emit(i, R&) runs on the calling thread in index order. A stage is
// the place for work that must follow the serial order, such as taking an item's share of
// one random stream; what it returns is handed to the item's compute. The calling thread
// stays a bounded number of stages ahead of the emission, so that the workers always find
// staged items waiting and no item waits for another thread to hand it its turn.
//
// Failures: an exception from stage(i) or compute(i) counts as the failure of index i
// (every index below i is still emitted, none above it, and the exception is rethrown once
// every thread has stopped); an exception from emit stops the threads and is rethrown. With
// 1 thread everything runs on the calling thread: stage(i), compute(i), emit(i), i = 0, 1, ...
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace recipes {

template <class Stage, class Compute, class Emit>
void ordered_parallel_staged(int32_t n, int32_t threads, Stage&& stage, Compute&& compute,
                             Emit&& emit) {
    using Staged = decltype(stage(int32_t{0}));
    using Result = decltype(compute(int32_t{0}, int32_t{0}, std::declval<Staged&>()));
    if (n <= 0) return;
    threads = std::clamp(threads, int32_t{1}, n);
    if (threads == 1) {
        for (int32_t i = 0; i < n; ++i) {
            Staged s = stage(i);
            Result r = compute(i, 0, s);
            emit(i, r);
        }
        return;
    }

    struct Slot {
        std::optional<Staged> staged;
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(n));
    std::mutex m;
    std::condition_variable work_ready;    // a staged item waits for a worker, or stop
    std::condition_variable result_ready;  // a computed item waits for the emission
    int32_t staged = 0;                    // items 0 .. staged-1 have been staged
    int32_t next = 0;                      // the next staged item a worker takes
    bool stop = false;
    // Items staged but not yet emitted stay bounded.
    const int32_t window = 4 * threads;

    auto worker = [&](int32_t w) {
        for (;;) {
            int32_t i = 0;
            {
                std::unique_lock<std::mutex> lock(m);
                work_ready.wait(lock, [&] { return stop || next < staged || next >= n; });
                if (stop || next >= n) return;
                i = next++;
            }
            Slot& s = slots[static_cast<std::size_t>(i)];
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(compute(i, w, *s.staged));
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m);
                s.staged.reset();
                s.result = std::move(result);
                s.error = error;
                s.done = true;
            }
            result_ready.notify_one();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int32_t w = 0; w < threads; ++w) pool.emplace_back(worker, w);

    std::exception_ptr failure;
    int32_t stage_failed_at = n;  // the first item whose stage threw
    for (int32_t i = 0; i < n && !failure; ++i) {
        // stage ahead as far as the window allows
        while (staged < std::min(n, i + window) && staged < stage_failed_at) {
            const int32_t j = staged;
            Slot& s = slots[static_cast<std::size_t>(j)];
            try {
                s.staged.emplace(stage(j));
            } catch (...) {
                s.error = std::current_exception();
                s.done = true;
                stage_failed_at = j;
                break;
            }
            {
                std::lock_guard<std::mutex> lock(m);
                staged = j + 1;
            }
            work_ready.notify_one();
        }
        Slot* s = nullptr;
        {
            std::unique_lock<std::mutex> lock(m);
            result_ready.wait(lock, [&] { return slots[static_cast<std::size_t>(i)].done; });
            s = &slots[static_cast<std::size_t>(i)];
        }
        if (s->error) {
            failure = s->error;
            break;
        }
        try {
            emit(i, *s->result);
        } catch (...) {
            failure = std::current_exception();
        }
        s->result.reset();
    }
    {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    work_ready.notify_all();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace recipes
