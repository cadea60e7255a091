/*
 * Settles a run's thread count, consulting the environment and then the system only when the
 * caller gives no positive number.
 */
#include "recipes/parallel.hpp"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace recipes {

int32_t available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails if the kernel's CPU mask outgrows cpu_set_t; the hardware count then serves.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 for unknown.
    return hw > 0 ? static_cast<int32_t>(hw) : 1;
}

int32_t thread_count(int32_t requested) {
    if (requested > 0) return requested;
    if (const char* env = std::getenv("KORVA_THREADS"); env != nullptr && *env != '\0') {
        int32_t n = 0;
        const char* end = env + std::strlen(env);
        auto [ptr, ec] = std::from_chars(env, end, n);
        // "8x" parses as 8 but leaves ptr before end; an overflowing number sets ec.
        if (ec != std::errc() || ptr != end || n < 1)
            throw std::invalid_argument("KORVA_THREADS = \"" + std::string(env) +
                                        "\" is not a whole number of at least 1");
        return n;
    }
    return available_cores();
}

}  // namespace recipes
