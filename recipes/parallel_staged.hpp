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
// With StageOn::workers the stages run instead on the workers: the worker that takes item i
// stages it (after item i-1's stage has returned, never two stages at once, at most the
// window ahead of the emission) and computes it, so that no item waits for the calling
// thread to be scheduled; the calling thread only emits. The stages must then not share
// anything with the emission but what the results carry.
//
// Failures: an exception from stage(i) or compute(i) counts as the failure of index i
// (every index below i is still emitted, none above it, and the exception is rethrown once
// every thread has stopped); an exception from emit stops the threads and is rethrown. With
// 1 thread everything runs on the calling thread: stage(i), compute(i), emit(i), i = 0, 1, ...
#pragma once

#include <cstdint>

#include "recipes/parallel.hpp"

namespace recipes {

template <class Stage, class Compute, class Emit>
void ordered_parallel_staged(int32_t n, int32_t threads, Stage&& stage, Compute&& compute,
                             Emit&& emit, StageOn stage_on = StageOn::caller) {
    detail::ordered_parallel_core(n, threads, 0, stage_on, stage, compute, emit);
}

}  // namespace recipes
