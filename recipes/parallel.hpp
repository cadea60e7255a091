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
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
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

// A hint to the processor that this thread is waiting for another one.
inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

// An item that has no serial stage.
struct NoStage {};

// Waits until ready() holds, testing it again whenever `word` changes: awake for up to
// `awake` (spinning for the first microseconds, then letting other threads run between
// tests), then asleep on the word. Whoever makes ready() hold changes the word afterwards
// and notifies its waiters (Events::announce).
//
// A turn in the work comes a few microseconds after the step before it, sooner than the
// system wakes a sleeping thread (tens of microseconds to milliseconds on a busy or
// virtual machine), so a thread that expects one soon waits for it awake first.
template <class Ready>
void await(const std::atomic<uint32_t>& word, std::chrono::microseconds awake, Ready&& ready) {
    constexpr auto kSpin = std::chrono::microseconds(20);
    const auto since = std::chrono::steady_clock::now();
    auto waited = std::chrono::steady_clock::duration::zero();
    for (int32_t k = 1;; ++k) {
        const uint32_t seen = word.load(std::memory_order_acquire);
        if (ready()) return;
        if (waited > awake) {
            word.wait(seen, std::memory_order_acquire);
        } else if (waited > kSpin) {
            std::this_thread::yield();
            waited = std::chrono::steady_clock::now() - since;
        } else {
            cpu_pause();
            if (k % 64 == 0) waited = std::chrono::steady_clock::now() - since;
        }
    }
}

// A word that changes after every step of the work that a waiting thread may look for.
struct Events {
    std::atomic<uint32_t> word{0};
    void announce() {
        word.fetch_add(1, std::memory_order_acq_rel);
        word.notify_all();
    }
};

// How long a worker waits awake for its turn, and the calling thread for the next result
// (which it only emits: it leaves the cores to the workers).
inline constexpr std::chrono::microseconds kWorkerAwake{5000};
inline constexpr std::chrono::microseconds kCallerAwake{20};

// The scheduling and emission of ordered_parallel and ordered_parallel_staged: stage(i) in
// index order, at most `window` items ahead of the next one to emit (0 takes 4 * threads),
// on the calling thread or (StageOn::workers) on the worker that then computes the item,
// never two stages at once; compute(i, worker, staged) on the pool; emit(i, result) on the
// calling thread in index order. The failure of index i (its stage or its compute) lets
// every index below it be emitted and none above it, and is rethrown once every thread
// has stopped; a failing emit stops the threads and is rethrown.
//
// The workers take the items in index order: by ticket when the calling thread stages
// them, and by taking the free stage turn when they stage them themselves. The hand-overs
// (an item staged, computed or emitted) are atomic words that a waiting thread watches,
// and no thread that hands over waits for the one it wakes.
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
    constexpr auto acquire = std::memory_order_acquire;
    constexpr auto release = std::memory_order_release;

    // The staged input (staged by the caller), the result or failure of an item, and
    // `done` once they are there for the emission.
    struct Slot {
        std::optional<Staged> staged;
        std::optional<Result> result;
        std::exception_ptr error;
        std::atomic<uint32_t> done{0};
    };
    std::vector<Slot> slots(static_cast<std::size_t>(n));
    Events events;                      // staged, emitted, stage_end or stop changed
    std::atomic<int32_t> ticket{0};     // the next item a worker takes (caller stages)
    std::atomic<int32_t> turn{0};       // the next item to stage (workers stage): above
                                        // staged while its stage runs
    std::atomic<int32_t> staged{0};     // items 0 .. staged-1 have been staged
    std::atomic<int32_t> emitted{0};    // items 0 .. emitted-1 have been emitted
    std::atomic<int32_t> stage_end{n};  // no item from here on is staged (a stage failed)
    std::atomic<bool> stop{false};

    // Hands item i's result or failure to the emission.
    auto finish = [&](int32_t i, std::optional<Result>& result, std::exception_ptr error) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        s.staged.reset();
        s.result = std::move(result);
        s.error = error;
        s.done.store(1, release);
        s.done.notify_one();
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
    // Whether item i will not be staged: the threads stop, or a stage before it failed.
    auto dropped = [&](int32_t i) { return stop.load(acquire) || stage_end.load(acquire) < i; };

    // Computes the items the calling thread has staged.
    auto worker = [&](int32_t w) {
        for (;;) {
            const int32_t i = ticket.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) return;
            await(events.word, kWorkerAwake,
                  [&] { return dropped(i) || i < staged.load(acquire); });
            if (stop.load(acquire) || i >= staged.load(acquire)) return;
            run_compute(i, w, *slots[static_cast<std::size_t>(i)].staged);
        }
    };
    // Stages the next item when no other stage runs (and the item is within the window of
    // the emission), then computes it: the first worker free takes the next turn.
    auto staging_worker = [&](int32_t w) {
        for (;;) {
            int32_t i = 0;
            await(events.word, kWorkerAwake, [&] {
                if (stop.load(acquire)) return true;
                i = staged.load(acquire);
                if (i >= stage_end.load(acquire)) return true;
                if (static_cast<int64_t>(i) >=
                    static_cast<int64_t>(emitted.load(acquire)) + window) {
                    return false;
                }
                int32_t free = i;  // no stage runs: the turn of item i is free to take
                return turn.compare_exchange_strong(free, i + 1, std::memory_order_acq_rel);
            });
            if (stop.load(acquire) || i >= stage_end.load(acquire)) return;
            std::optional<Staged> in;
            try {
                in.emplace(stage(i));
            } catch (...) {
                stage_end.store(i, release);
                events.announce();
                std::optional<Result> none;
                finish(i, none, std::current_exception());
                return;
            }
            staged.store(i + 1, release);
            events.announce();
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
    for (int32_t i = 0; i < n && !failure; ++i) {
        // stage ahead as far as the window allows (summed in 64 bits: any window is taken)
        const int32_t window_end =
            static_cast<int32_t>(std::min<int64_t>(n, static_cast<int64_t>(i) + window));
        while (!workers_stage && staged.load(acquire) < window_end &&
               staged.load(acquire) < stage_end.load(acquire)) {
            const int32_t j = staged.load(acquire);
            Slot& s = slots[static_cast<std::size_t>(j)];
            try {
                s.staged.emplace(stage(j));
            } catch (...) {
                s.error = std::current_exception();
                s.done.store(1, release);
                stage_end.store(j, release);
                break;
            }
            staged.store(j + 1, release);
            events.announce();
        }
        Slot& s = slots[static_cast<std::size_t>(i)];
        await(s.done, kCallerAwake, [&] { return s.done.load(acquire) != 0; });
        if (s.error) {
            failure = s.error;
            break;
        }
        try {
            emit(i, *s.result);
        } catch (...) {
            failure = std::current_exception();
        }
        s.result.reset();
        if (workers_stage) {
            emitted.store(i + 1, release);
            events.announce();
        }
    }
    stop.store(true, release);
    events.announce();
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
