// Progress of a long run.
//
// Two kinds of report: the per-item lines that the programs write on standard output
// ("+ Patience! Computing ..."), which --quiet drops; and, only when standard error is a
// terminal, one self-updating line there:
//     peakgrid: 120/600 cells, 3.2 s elapsed, about 12.8 s left
// redrawn at most ten times a second and cleared at the end, so that files, pipes and
// scripted runs never see it. Call it from one thread (the one that writes the output).
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "textio/command_line.hpp"
#include "textio/stop.hpp"

namespace textio {

// The text of the terminal line, without the carriage return.
std::string progress_text(std::string_view program, int64_t done, int64_t total,
                          std::string_view unit, double elapsed_seconds);

class Progress {
public:
    // Item lines on, no terminal line: what a run without a command line does.
    Progress() = default;
    // From the command line: item lines unless --quiet; the terminal line when standard
    // error is a terminal.
    Progress(const CommandLine& cl, std::string_view program);
    // For tests: the terminal line goes to `terminal` (nullptr: none).
    Progress(bool item_lines, std::string_view program, std::ostream* terminal);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // False under --quiet: the per-item lines are not written.
    bool item_lines() const { return item_lines_; }

    // Starts (or restarts) a count of `total` items called `unit` ("cells", "records").
    void begin(int64_t total, std::string_view unit);
    // Counts n more items done; then, when a signal has asked the run to stop, throws
    // textio::Stopped saying how many of the items are done (stop.hpp).
    void advance(int64_t n = 1);
    // The same check between two counts, from the thread that writes the output.
    void check_stop() const;
    // Runs `work`; a stop inside an item (stop_point's Stopped, without a count) ends the
    // run saying how many of the items are done.
    template <class Work>
    void counted(Work&& work) const {
        try {
            work();
        } catch (const Stopped& s) {
            if (!s.counted()) check_stop();
            throw;
        }
    }
    // Clears the terminal line.
    void end();

private:
    void draw(bool force);

    bool item_lines_ = true;
    std::string program_;
    std::ostream* terminal_ = nullptr;
    std::string unit_;
    int64_t total_ = 0;
    int64_t done_ = 0;
    std::size_t drawn_width_ = 0;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace textio
