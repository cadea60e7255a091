/*
 * Works out how many bytes a run may use and lowers its thread count until its arrays fit. An
 * explicit limit from the command line object wins; otherwise the budget is half of the smaller of
 * the machine's memory and the control group's limit. threads_within_budget turns the answer of
 * threads_that_fit into a silent pass, a notice on standard error or a textio::Fatal, and has to
 * be called before the arrays are allocated.
 */
#include "recipes/memory_budget.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>

#include "textio/fatal.hpp"

namespace recipes {

namespace {

// A control group's limit, from the file of cgroup v2 or v1; 0 when there is none.
uint64_t cgroup_limit() {
    // The v2 file is tried first, and the first positive number ends the search. A missing file,
    // the word "max" or text that is not a number moves on to the next.
    for (const char* file :
         {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream in(file);
        std::string text;
        if (!(in >> text) || text == "max") continue;
        try {
            const unsigned long long v = std::stoull(text);
            if (v > 0) return v;
        } catch (const std::exception&) {
        }
    }
    return 0;
}

}  // namespace

uint64_t physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    uint64_t bytes = 0;
    if (pages > 0 && page_size > 0)
        bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    const uint64_t group = cgroup_limit();
    // The group's limit counts only when it is tighter than the machine's memory, or when sysconf
    // gave no figure.
    if (group > 0 && (bytes == 0 || group < bytes)) bytes = group;
    return bytes;
}

MemoryBudget memory_budget(const textio::CommandLine& cl) {
    if (cl.memory_limit > 0) return {cl.memory_limit, cl.memory_limit_source};
    const uint64_t physical = physical_memory();
    // Without a figure of the machine's memory, no limit: allocation failures still end
    // the run with one line.
    if (physical == 0) return {std::numeric_limits<uint64_t>::max(), "no limit found"};
    return {physical / 2, "half the physical memory"};
}

std::string memory_text(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double v = static_cast<double>(bytes) / 1024.0;
    int u = 0;
    // Stopping at index 5 keeps `units` in range: the largest uint64_t prints as "16.0 EiB".
    while (v >= 1024.0 && u < 5) {
        v /= 1024.0;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
    return buf;
}

int32_t threads_that_fit(const MemoryBudget& budget, const MemoryNeed& need, int32_t threads) {
    threads = threads < 1 ? 1 : threads;
    if (need.on(threads) <= budget.limit) return threads;
    if (need.on(1) > budget.limit) return 0;
    // the most threads that fit: need.shared + t * per_thread <= limit, t >= 1
    const uint64_t fit = (budget.limit - need.shared) / need.per_thread;
    return static_cast<int32_t>(fit < static_cast<uint64_t>(threads) ? fit : threads);
}

int32_t threads_within_budget(const MemoryBudget& budget, const std::string& program,
                              const std::string& what, const MemoryNeed& need, int32_t threads) {
    threads = threads < 1 ? 1 : threads;
    const int32_t fewer = threads_that_fit(budget, need, threads);
    if (fewer == threads) return threads;
    const std::string limit =
        "the memory limit is " + memory_text(budget.limit) + " (" + budget.source + ")";
    if (fewer == 0) {
        std::string m = program + ": " + what + " need " + memory_text(need.on(1));
        // The figure for all threads is added only when it differs from that for one.
        if (need.per_thread > 0 && threads > 1)
            m += " on 1 thread (" + memory_text(need.on(threads)) + " on " +
                 std::to_string(threads) + ")";
        throw textio::Fatal(m + "; " + limit + ": refused before anything is allocated");
    }
    std::cerr << program << ": " << what << " need " << memory_text(need.on(threads)) << " on "
              << threads << " threads; " << limit << ": running on " << fewer
              << (fewer == 1 ? " thread" : " threads") << " (" << memory_text(need.on(fewer))
              << ")\n";
    return fewer;
}

}  // namespace recipes
