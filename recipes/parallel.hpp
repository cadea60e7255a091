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
//
// ordered_parallel_staged (parallel_staged.hpp) runs on the same scheduling, with a serial
// stage of each index on the calling thread before its compute.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace recipes {

// The cores this process may run on (at least 1).
int32_t available_cores();

// The thread count of a run: `requested` when positive, else KORVA_THREADS when it holds
// a whole number of at least 1, else available_cores(). A KORVA_THREADS that is set but is
// not such a number throws std::invalid_argument naming it.
int32_t thread_count(int32_t requested);

// Where the serial stage of each item runs (ordered_parallel_staged).
enum class StageOn {
    caller,   // on the calling thread, which hands the staged items to the workers
    workers,  // on the worker that takes the item, one stage at a time in index order
};

namespace detail {

// An item that has no serial stage.
struct NoStage {};

// The scheduling and emission of ordered_parallel and ordered_parallel_staged: stage(i) in
// index order, at most `window` items ahead of the next one to emit (0 takes 4 * threads),
// on the calling thread or (StageOn::workers) on the worker that then computes the item,
// never two stages at once; compute(i, worker, staged) on the pool; emit(i, result) on the
// calling thread in index order. The failure of index i (its stage or its compute) lets
// every index below it be emitted and none above it, and is rethrown once every thread
// has stopped; a failing emit stops the threads and is rethrown.
template <class Stage, class Compute, class Emit>
void ordered_parallel_core(int32_t n, int32_t threads, int32_t window, StageOn stage_on,
                           Stage&& stage, Compute&& compute, Emit&& emit) {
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
    if (window <= 0) window = 4 * threads;
    const bool workers_stage = stage_on == StageOn::workers;

    struct Slot {
        std::optional<Staged> staged;
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(n));
    std::mutex m;
    std::condition_variable work_ready;    // an item may be taken (staged, or within the
                                           // window), or stop
    std::condition_variable result_ready;  // a computed item waits for the emission
    int32_t staged = 0;                    // items 0 .. staged-1 have been staged (caller)
    int32_t next = 0;                      // the next item a worker takes
    int32_t emitted = 0;                   // items 0 .. emitted-1 have been emitted
    int32_t stage_end = n;                 // no item from here on is staged (a stage failed)
    bool stop = false;
    std::mutex stage_turn;  // held by the worker that stages (StageOn::workers)

    // Hands item i's result or failure to the emission.
    auto finish = [&](int32_t i, std::optional<Result>& result, std::exception_ptr error) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        {
            std::lock_guard<std::mutex> lock(m);
            s.staged.reset();
            s.result = std::move(result);
            s.error = error;
            s.done = true;
        }
        result_ready.notify_one();
    };
    auto run_compute = [&](int32_t i, int32_t w, Staged& in) {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(compute(i, w, in));
        } catch (...) {
            error = std::current_exception();
        }
        finish(i, result, error);
    };

    // Takes the items the calling thread has staged.
    auto worker = [&](int32_t w) {
        for (;;) {
            int32_t i = 0;
            {
                std::unique_lock<std::mutex> lock(m);
                work_ready.wait(lock, [&] { return stop || next < staged || next >= n; });
                if (stop || next >= n) return;
                i = next++;
            }
            run_compute(i, w, *slots[static_cast<std::size_t>(i)].staged);
        }
    };
    // Stages the next item itself, in its turn, and computes it.
    auto staging_worker = [&](int32_t w) {
        for (;;) {
            int32_t i = 0;
            std::optional<Staged> in;
            {
                std::lock_guard<std::mutex> turn(stage_turn);
                {
                    std::unique_lock<std::mutex> lock(m);
                    work_ready.wait(lock, [&] {
                        return stop || next >= stage_end ||
                               static_cast<int64_t>(next) < static_cast<int64_t>(emitted) + window;
                    });
                    if (stop || next >= stage_end) return;
                    i = next++;
                }
                try {
                    in.emplace(stage(i));
                } catch (...) {
                    std::optional<Result> none;
                    {
                        std::lock_guard<std::mutex> lock(m);
                        stage_end = i;
                    }
                    finish(i, none, std::current_exception());
                    return;
                }
            }
            run_compute(i, w, *in);
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int32_t w = 0; w < threads; ++w) {
        if (workers_stage) {
            pool.emplace_back(staging_worker, w);
        } else {
            pool.emplace_back(worker, w);
        }
    }

    std::exception_ptr failure;
    int32_t stage_failed_at = n;  // the first item whose stage threw (caller)
    for (int32_t i = 0; i < n && !failure; ++i) {
        // stage ahead as far as the window allows (summed in 64 bits: any window is taken)
        const int32_t window_end =
            static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(i) + window));
        while (!workers_stage && staged < window_end && staged < stage_failed_at) {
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
        if (workers_stage) {
            {
                std::lock_guard<std::mutex> lock(m);
                emitted = i + 1;
            }
            work_ready.notify_one();  // only the worker whose turn it is waits on the window
        }
    }
    {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    work_ready.notify_all();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace detail

template <class Compute, class Emit>
void ordered_parallel(int32_t n, int32_t threads, Compute&& compute, Emit&& emit,
                      int32_t window = 0) {
    detail::ordered_parallel_core(
        n, threads, window, StageOn::caller, [](int32_t) { return detail::NoStage{}; },
        [&compute](int32_t i, int32_t w, detail::NoStage&) { return compute(i, w); }, emit);
}

}  // namespace recipes
