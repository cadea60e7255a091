/*
 * Counts finished items and shows the count as one terminal line, redrawn in place after a
 * carriage return. begin sets the total and the clock, advance adds to the count, redraws and then
 * looks for a stop request, and end blanks the line. The width of the last drawn text tells both
 * the next redraw and end how much to cover.
 */
#include "textio/progress.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "textio/stop.hpp"

namespace textio {

namespace {

std::string seconds_text(double s) {
    char buf[32];
    if (s < 100.0) {
        std::snprintf(buf, sizeof buf, "%.1f s", s);
    } else {
        std::snprintf(buf, sizeof buf, "%.0f s", s);
    }
    return buf;
}

}  // namespace

std::string progress_text(std::string_view program, int64_t done, int64_t total,
                          std::string_view unit, double elapsed_seconds) {
    std::string t(program);
    t += ": " + std::to_string(done) + "/" + std::to_string(total) + " ";
    t += unit;
    t += ", " + seconds_text(elapsed_seconds) + " elapsed";
    if (done > 0 && done < total) {
        // The average time per finished item is applied to the rest: 120 of 600 in 3.2 s gives 3.2
        // * 480 / 120 = 12.8 s. The test above keeps the divisor from being zero.
        const double left =
            elapsed_seconds * static_cast<double>(total - done) / static_cast<double>(done);
        t += ", about " + seconds_text(left) + " left";
    }
    return t;
}

Progress::Progress(const CommandLine& cl, std::string_view program)
    : item_lines_(!cl.quiet),
      program_(program),
      terminal_(::isatty(STDERR_FILENO) == 1 ? &std::cerr : nullptr) {}

Progress::Progress(bool item_lines, std::string_view program, std::ostream* terminal)
    : item_lines_(item_lines), program_(program), terminal_(terminal) {}

Progress::~Progress() { end(); }

void Progress::begin(int64_t total, std::string_view unit) {
    unit_ = unit;
    total_ = total;
    done_ = 0;
    start_ = std::chrono::steady_clock::now();
    last_draw_ = start_;
    // drawn_width_ is kept from a previous count, so this draw also covers a longer old line.
    draw(true);
}

void Progress::advance(int64_t n) {
    done_ += n;
    draw(done_ >= total_);
    // Comes last because it may throw: the count already includes these items.
    check_stop();
}

void Progress::check_stop() const { textio::check_stop(done_, total_, unit_); }

void Progress::draw(bool force) {
    if (terminal_ == nullptr || total_ <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    std::string text = progress_text(program_, done_, total_, unit_, elapsed);
    const std::size_t width = text.size();
    // Blanks cover the tail of a longer previous line: 50 characters after 54 get 4 blanks.
    if (width < drawn_width_) text.append(drawn_width_ - width, ' ');
    *terminal_ << '\r' << text << std::flush;
    drawn_width_ = width;
}

void Progress::end() {
    if (terminal_ == nullptr || drawn_width_ == 0) return;
    *terminal_ << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
    drawn_width_ = 0;
}

}  // namespace textio
