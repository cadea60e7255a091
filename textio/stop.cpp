#include "textio/stop.hpp"

#include <atomic>
#include <csignal>

namespace textio {

namespace {

// The one process-wide state of the suite: a signal handler can reach nothing else. It is
// written only by the handler (or request_stop) and read at the checkpoints.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

extern "C" void record_stop_signal(int signo) { g_stop_signal.store(signo); }

}  // namespace

void install_stop_handlers() {
    struct sigaction action {};
    action.sa_handler = record_stop_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal takes the default action and ends the process at
    // once. No SA_RESTART: a blocking read returns, so a prompt does not swallow the signal.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() { return g_stop_signal.load(); }

void request_stop(int signo) { g_stop_signal.store(signo); }

std::string signal_name(int signo) {
    if (signo == SIGINT) return "SIGINT";
    if (signo == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signo);
}

Stopped::Stopped(int signo, const std::string& how_far)
    : Fatal("stopped by " + signal_name(signo) + how_far, 128 + signo),
      signo_(signo),
      counted_(!how_far.empty()) {}

void stop_point() {
    if (const int signo = stop_signal(); signo != 0) throw Stopped(signo, "");
}

void check_stop(int64_t done, int64_t total, std::string_view unit) {
    const int signo = stop_signal();
    if (signo == 0) return;
    std::string how_far = " after " + std::to_string(done);
    if (total >= 0) how_far += " of " + std::to_string(total);
    throw Stopped(signo, how_far + " " + std::string(unit));
}

}  // namespace textio
