// Ordered parallel work whose items begin with a serial stage.
//
// ordered_parallel_staged(n, threads, stage, compute, emit) is ordered_parallel (see
// parallel.hpp) with one more step: before compute(i, worker), the same worker calls
// stage(i, worker), and the stages run one at a time in index order (stage(i) begins only
// after stage(i-1) has returned). A stage is the place for work that must follow the
// serial order, such as drawing an item's share of one random stream; what it leaves in
// the worker's state is then used by compute(i, worker) in parallel with other items.
//
// Failures: an exception from stage(i) or compute(i) counts as the failure of index i
// (every index below i is still emitted, none above it, and the exception is rethrown once
// every thread has stopped); an exception from emit stops the threads and is rethrown. With
// 1 thread everything runs on the calling thread: stage(i), compute(i), emit(i), i = 0, 1, ...
#pragma once

#include <algorithm>
#include <atomic>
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
    using Result = decltype(compute(int32_t{0}, int32_t{0}));
    if (n <= 0) return;
    threads = std::clamp(threads, int32_t{1}, n);
    if (threads == 1) {
        for (int32_t i = 0; i < n; ++i) {
            stage(i, 0);
            Result r = compute(i, 0);
            emit(i, r);
        }
        return;
    }

    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(n));
    std::mutex m;
    std::condition_variable ready;
    std::condition_variable room;
    std::atomic<int32_t> next{0};
    std::atomic<bool> stop{false};
    // Results waiting for emission stay bounded: no index starts more than `window` ahead
    // of the next one to emit.
    const int32_t window = 4 * threads;
    int32_t emitted = 0;
    // Stages 0 .. staged-1 have run. The next stage is usually due within microseconds, far
    // sooner than a sleeping thread wakes, so its worker waits for it by yielding rather
    // than sleeping.
    std::atomic<int32_t> staged{0};

    auto worker = [&](int32_t w) {
        for (;;) {
            if (stop.load()) return;
            const int32_t i = next.fetch_add(1);
            if (i >= n) return;
            {
                std::unique_lock<std::mutex> lock(m);
                room.wait(lock, [&] { return stop.load() || i < emitted + window; });
                if (stop.load()) return;
            }
            // Indices are handed out in increasing order, so the holder of staged is always
            // running towards its stage.
            while (staged.load(std::memory_order_acquire) != i) {
                if (stop.load()) return;
                std::this_thread::yield();
            }
            Slot local;
            try {
                stage(i, w);
            } catch (...) {
                local.error = std::current_exception();
            }
            staged.store(i + 1, std::memory_order_release);
            if (!local.error) {
                try {
                    local.result.emplace(compute(i, w));
                } catch (...) {
                    local.error = std::current_exception();
                }
            }
            {
                std::lock_guard<std::mutex> lock(m);
                Slot& s = slots[static_cast<std::size_t>(i)];
                s.result = std::move(local.result);
                s.error = local.error;
                s.done = true;
            }
            ready.notify_all();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int32_t w = 0; w < threads; ++w) pool.emplace_back(worker, w);

    std::exception_ptr failure;
    for (int32_t i = 0; i < n && !failure; ++i) {
        Slot* s = nullptr;
        {
            std::unique_lock<std::mutex> lock(m);
            ready.wait(lock, [&] { return slots[static_cast<std::size_t>(i)].done; });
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
        {
            std::lock_guard<std::mutex> lock(m);
            emitted = i + 1;
        }
        room.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m);
        stop.store(true);
    }
    room.notify_all();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace recipes
