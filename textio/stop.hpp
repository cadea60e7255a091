// Stopping a run from outside: SIGINT (Ctrl-C) and SIGTERM.
//
// The handler only records the signal (the one async-signal-safe thing it may do) and
// gives the signal back its default action, so that a second one ends the process at
// once. The run looks at the record where it writes its results (Progress::advance,
// check_stop) and ends there through the normal error path: files closed, every line
// written so far kept, one line on standard error
//     wavesynt stopped by SIGINT after 3 of 20 records
// and status 128 + the signal's number (130 for SIGINT, 143 for SIGTERM). A signal that
// arrives while the program waits for an answer ends the read as the end of input would;
// run_program then reports the signal in the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/fatal.hpp"

namespace textio {

// Installs the handler for SIGINT and SIGTERM. Reads are not restarted after the signal,
// so that a program waiting for an answer does not go on waiting.
void install_stop_handlers();

// The signal that asked the run to stop (SIGINT or SIGTERM), 0 when none has.
int stop_signal();

// Records `signo` as the handler does: for tests, without sending a signal.
void request_stop(int signo);

// "SIGINT", "SIGTERM", or "signal N".
std::string signal_name(int signo);

// The end of a run stopped by a signal. what() is "stopped by SIGINT" followed by how far
// the run got (" after 3 of 20 records"); run_program writes it after the program's name.
class Stopped : public Fatal {
public:
    Stopped(int signo, const std::string& how_far);
    int signo() const { return signo_; }
    // False for the stop of stop_point, which knows no count.
    bool counted() const { return counted_; }

private:
    int signo_;
    bool counted_;
};

// Throws Stopped with " after DONE of TOTAL UNIT" when a stop has been asked for
// (" after DONE UNIT" when the total is not known, TOTAL < 0).
void check_stop(int64_t done, int64_t total, std::string_view unit);

// The stop check inside one long item (a record's synthesis, an FFT, the oscillators of a
// record, the integration of one ordinate), on any thread: throws Stopped, saying no count,
// when a stop has been asked for. The loops call it once per block of work (kStopStride
// samples, an FFT stage, an integration step), so that a run ends within a second however
// long one item is; Progress::counted adds how far the run got.
void stop_point();
inline constexpr int32_t kStopStride = 1 << 16;

}  // namespace textio
