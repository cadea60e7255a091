// The memory a run may use, and the thread count that keeps its work arrays within it.
//
// A run's large arrays are sized by its input (the samples of a record, the cells of a
// grid). Before they are obtained, the program adds up what they take (once for the run
// or pair, and once on each thread) and holds the sum against the budget:
//   --memory-limit SIZE, else KORVA_MEMORY_LIMIT (textio::CommandLine::memory_limit),
//   else half the physical memory (or of a smaller control-group limit).
// A run that fits on fewer threads than it was given runs on fewer, saying so on standard
// error (the results are the same bits for any thread count); one that does not fit on one
// thread is refused with the need and the limit.
#pragma once

#include <cstdint>
#include <string>

#include "textio/command_line.hpp"

namespace recipes {

struct MemoryBudget {
    uint64_t limit = 0;  // bytes
    std::string source;  // where the limit comes from, for messages
};

// The budget of a run with this command line.
MemoryBudget memory_budget(const textio::CommandLine& cl);

// The machine's physical memory in bytes, or a smaller control-group limit; 0 when
// neither can be found.
uint64_t physical_memory();

// "512 bytes", "1.5 KiB", "12.0 MiB", "2.0 GiB".
std::string memory_text(uint64_t bytes);

// Arrays of a run: `shared` bytes once and `per_thread` bytes on each thread.
struct MemoryNeed {
    uint64_t shared = 0;
    uint64_t per_thread = 0;
    uint64_t on(int32_t threads) const {
        return shared + per_thread * static_cast<uint64_t>(threads < 1 ? 1 : threads);
    }
};

// The most threads, up to `threads`, whose arrays fit the budget; 0 when not even one
// thread's do.
int32_t threads_that_fit(const MemoryBudget& budget, const MemoryNeed& need, int32_t threads);

// The threads a run of `threads` threads may use for the arrays of `what` (a text naming
// the input, e.g. "records of npw2 = 1048576 samples (r = 20 km, amag = 6.5)"): `threads`
// when they fit the budget; otherwise the most that fit, with a line on standard error
// saying so (prefixed by `program`); throws textio::Fatal with the need and the limit when
// not even one thread fits.
int32_t threads_within_budget(const MemoryBudget& budget, const std::string& program,
                              const std::string& what, const MemoryNeed& need, int32_t threads);

}  // namespace recipes
