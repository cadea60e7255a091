// The run's guards in the text layer: memory sizes, the last guard on written values, and
// the end of a run stopped by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <optional>
#include <sstream>

#include "textio/command_line.hpp"
#include "textio/fatal.hpp"
#include "textio/finite.hpp"
#include "textio/layout.hpp"
#include "textio/progress.hpp"
#include "textio/stop.hpp"

namespace {

// Sizes by their notation: K, M, G, T are 2^10, 2^20, 2^30, 2^40 bytes.
TEST(MemorySize, NumbersAndUnits) {
    const struct {
        const char* text;
        std::optional<uint64_t> bytes;
    } cases[] = {
        {"1073741824", 1073741824u}, {"512M", 536870912u},   {"4G", 4294967296u},
        {"4g", 4294967296u},         {"8KiB", 8192u},        {"2TB", 2199023255552u},
        {"0", std::nullopt},         {"", std::nullopt},     {"4X", std::nullopt},
        {"-1G", std::nullopt},       {"1.5G", std::nullopt}, {"9999999999T", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(textio::parse_memory_size(c.text), c.bytes) << c.text;
}

TEST(MemorySize, OptionAndUsageError) {
    const textio::ProgramInfo info{"x", "", false, {}};
    textio::Action action{};
    EXPECT_EQ(textio::parse_command_line(info, {"--memory-limit", "2G"}, action).memory_limit,
              uint64_t{2} << 30);
    EXPECT_THROW(textio::parse_command_line(info, {"--memory-limit=lots"}, action),
                 textio::UsageError);
}

// No line is written with NaN or Infinity: the write is refused, nothing reaches the file.
TEST(LastGuard, NonFiniteValuesAreNeverWritten) {
    for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        std::ostringstream os;
        EXPECT_THROW(textio::write(os, "1P,2(1X,E10.3)", 1.0f, v), textio::Fatal) << v;
        EXPECT_THROW(textio::write(os, "F8.3", static_cast<double>(v)), textio::Fatal) << v;
        EXPECT_EQ(os.str(), "");
        try {
            textio::require_finite("g.col", "case 2", "pga", v);
            ADD_FAILURE() << "not refused";
        } catch (const textio::Fatal& e) {
            EXPECT_EQ(std::string(e.what()).rfind("g.col: case 2: pga = ", 0), 0u) << e.what();
        }
    }
    std::ostringstream os;
    textio::write(os, "F8.3", 1.5f);
    EXPECT_EQ(os.str(), "   1.500\n");
}

// A stop asked for ends the run at the next count, saying how far it got, with status
// 128 + the signal's number; another ending after the signal is reported as the stop.
TEST(Stop, SignalEndsTheRunAtTheNextCount) {
    ASSERT_EQ(textio::stop_signal(), 0);
    testing::internal::CaptureStderr();
    const int status = textio::run_program(
        [] {
            textio::Progress progress(true, "prog", nullptr);
            progress.begin(20, "records");
            progress.advance();
            textio::request_stop(SIGINT);
            progress.advance();
            ADD_FAILURE() << "not stopped";
        },
        "prog");
    const int after_read =
        textio::run_program([] { throw textio::EndOfInput("end of input"); }, "prog");
    textio::request_stop(SIGTERM);
    const int term = textio::run_program([] {}, "prog");
    textio::request_stop(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 130);
    EXPECT_EQ(after_read, 130);
    EXPECT_EQ(term, 143);
    EXPECT_EQ(err,
              "prog stopped by SIGINT after 2 of 20 records\nprog stopped by SIGINT\n"
              "prog stopped by SIGTERM\n");
}

}  // namespace
