// Work split over threads with results handed back in serial order.
//
// The thread count of a run is the --threads value when one is given, else KORVA_THREADS,
// else the cores this process may run on (its CPU affinity); 1 is the serial path, run on
// the calling thread with no thread started.
//
// ordered_parallel(n, threads, compute, emit) calls compute(i, worker) for every index
// 0 <= i < n on up to `threads` threads (worker in 0..threads-1, so each thread can own its
// work state, e.g. its own ParameterSet), and emit(i, result) on the calling thread in
// index order, as soon as the results up to i are ready. Output written by emit is
// therefore the same for any thread count. When compute(i) throws, every index below i
// is still emitted, no index above it is, and the exception of the lowest failing index
// is rethrown once every thread has stopped; when emit throws, the threads stop and its
// exception is rethrown.
//
// A worker does not start an index more than `window` ahead of the next one to emit, which
// bounds the results held for emission; 0 takes 4 * threads. A caller that keeps every
// result anyway (or whose results are small) passes n: then a worker that the system
// deschedules holds up no other worker, only the emission behind its index.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace recipes {

// The cores this process may run on (at least 1).
int32_t available_cores();

// The thread count of a run: `requested` when positive, else KORVA_THREADS when it holds
// a whole number of at least 1, else available_cores(). A KORVA_THREADS that is set but is
// not such a number throws std::invalid_argument naming it.
int32_t thread_count(int32_t requested);

template <class Compute, class Emit>
void ordered_parallel(int32_t n, int32_t threads, Compute&& compute, Emit&& emit,
                      int32_t window = 0) {
    using Result = decltype(compute(int32_t{0}, int32_t{0}));
    if (n <= 0) return;
    threads = std::clamp(threads, int32_t{1}, n);
    if (threads == 1) {
        for (int32_t i = 0; i < n; ++i) {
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
    std::atomic<int32_t> next{0};
    std::atomic<bool> stop{false};
    if (window <= 0) window = 4 * threads;
    int32_t emitted = 0;
    std::condition_variable room;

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
            Slot local;
            try {
                local.result.emplace(compute(i, w));
            } catch (...) {
                local.error = std::current_exception();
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
    stop.store(true);
    room.notify_all();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace recipes
