// The checks that make a table usable by OpenQuake's table GMPE, and the file writer's
// refusals. Expected messages are written from the rules: magnitudes and distances
// strictly increasing, at least two magnitudes and two periods (OpenQuake interpolates
// between two), periods spanning 0.2 s (OpenQuake prepares SA(0.2) for every request),
// every median and sigma finite and > 0.
#include "oq_table/table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "oq_table/write.hpp"
#include "support/fatal_check.hpp"
#include "support/files.hpp"

namespace {

using oq_table::OqTable;

// 2 distances x 2 periods x 3 magnitudes, every value usable.
OqTable usable_table() {
    OqTable t;
    // The messages tested below name these axis values by index: sa_at(1, 1, 2) is distance 20 km,
    // period 0.5 s, magnitude 7.
    t.mw = {5.0, 6.0, 7.0};
    t.distances = {10.0, 20.0};
    t.periods = {0.2, 0.5};
    // Must follow the three axes, because it sizes the value arrays from them: SA gets 2 x 2 x 3 =
    // 12 values.
    t.resize();
    // The list holds pointers, so the loop fills the arrays of t itself and not copies. Every
    // array needs filling, as a single value left at 0 would make the table refused.
    for (auto* v : {&t.pga, &t.pgv, &t.sa, &t.total_pga, &t.total_pgv, &t.total_sa})
        for (double& x : *v) x = 0.5;
    return t;
}

// Both ends of the span count: 0.2 to 1.0 and 0.05 to 0.2 pass. Order is not judged here, so {1.0,
// 0.1} passes, and strict increase is left to check_table. A repeated period does not count twice:
// {0.2, 0.2} fails, while {0.2, 0.2, 0.3} passes.
TEST(OqTablePeriods, MustExistAndSpanPointTwoSeconds) {
    struct Case {
        std::vector<double> periods;
        bool usable;
    };
    const Case cases[] = {
        {{0.1, 0.5}, true}, {{0.2}, false},     {{0.2, 1.0}, true},  {{0.05, 0.2}, true},
        {{1.0, 0.1}, true}, {{}, false},        {{0.3, 1.0}, false}, {{0.05, 0.15}, false},
        {{0.21}, false},    {{0.19999}, false}, {{0.2, 0.2}, false}, {{0.2, 0.2, 0.3}, true},
    };
    for (const Case& c : cases) {
        // An empty text means that the periods are usable; otherwise it holds the reason.
        const std::string why = oq_table::period_range_fault(c.periods);
        // The label shows the first period, or 0 for the empty list, where periods[0] would be out
        // of range.
        EXPECT_EQ(why.empty(), c.usable) << (c.periods.empty() ? 0.0 : c.periods[0]) << ": " << why;
    }
    EXPECT_EQ(oq_table::period_range_fault({0.3, 1.0}),
              "the periods 0.3 to 1 s do not span 0.2 s: OpenQuake prepares SA(0.2 s) for every "
              "request, PGA included");
    // Searching backwards from position 0 can match only at the start, so this tests the opening
    // words and leaves the rest of the message free.
    EXPECT_EQ(oq_table::period_range_fault({}).rfind("no response-spectral period", 0), 0u);
    // OpenQuake interpolates SA between two periods: from one alone it gives NaN
    EXPECT_EQ(oq_table::period_range_fault({0.2}),
              "one response-spectral period (0.2 s): OpenQuake's table GMPE interpolates SA "
              "between periods and gives none from one, so a table needs 2 or more spanning "
              "0.2 s");
}

// The refusal cases below each start from this table, so its passing shows that their faults come
// from the spoiling alone.
TEST(OqTableCheck, UsableTablePasses) { EXPECT_NO_THROW(oq_table::check_table(usable_table())); }

TEST(OqTableCheck, RefusesWithTheFirstFault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so NaN and infinity are
        // handed in as arguments.
        void (*spoil)(OqTable&, double, double);
        std::string message;
    };
    const std::string p = "OpenQuake table: ";
    // Cases that change an axis length also call resize, so that the array sizes still agree and
    // the axis is the only fault. "SA short" does the reverse: it drops one of 12 values and keeps
    // the axes.
    const Case cases[] = {
        {"no magnitude", [](OqTable& t, double, double) { t.mw.clear(), t.resize(); },
         p + "no magnitude"},
        {"one magnitude", [](OqTable& t, double, double) { t.mw = {6.0}, t.resize(); },
         p + "one magnitude: OpenQuake's table GMPE interpolates between magnitudes and gives "
             "no value from one, so a table needs 2 or more"},
        {"magnitudes repeat", [](OqTable& t, double, double) { t.mw[2] = 6.0; },
         p + "magnitude 6 does not follow 6 upwards: they must increase strictly"},
        {"magnitudes fall", [](OqTable& t, double, double) { t.mw[1] = 4.5; },
         p + "magnitude 4.5 does not follow 5 upwards: they must increase strictly"},
        {"distance zero", [](OqTable& t, double, double) { t.distances[0] = 0.0; },
         p + "distance 0 km is not finite and > 0"},
        {"distances fall", [](OqTable& t, double, double) { t.distances[1] = 5.0; },
         p + "distance 5 km does not follow 10 km upwards: they must increase strictly"},
        {"periods fall",
         [](OqTable& t, double, double) {
             // These periods still span 0.2 s and keep their count, so only the order check can
             // refuse them.
             t.periods = {0.5, 0.2};
         },
         p + "period 0.2 s does not follow 0.5 s upwards: they must increase strictly"},
        {"no period", [](OqTable& t, double, double) { t.periods.clear(), t.resize(); },
         p + oq_table::period_range_fault({})},
        {"SA short", [](OqTable& t, double, double) { t.sa.pop_back(); },
         p + "SA holds 11 values, its axes call for 12"},
        {"SA not a number", [](OqTable& t, double nan_, double) { t.sa_at(1, 1, 2) = nan_; },
         p + "SA at M 7, 20 km, T = 0.5 s is not a number: every value must be finite and > 0"},
        {"PGA infinite", [](OqTable& t, double, double inf_) { t.pga_at(0, 1) = inf_; },
         p + "PGA at M 6, 10 km is infinite: every value must be finite and > 0"},
        {"PGV negative", [](OqTable& t, double, double) { t.pgv_at(1, 0) = -2.0; },
         p + "PGV at M 5, 20 km is -2: every value must be finite and > 0"},
        {"sigma zero", [](OqTable& t, double, double) { t.total_sa_at(0, 0, 0) = 0.0; },
         p + "Total SA at M 5, 10 km, T = 0.2 s is 0: every value must be finite and > 0"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case keeps one fault from hiding the next.
        OqTable t = usable_table();
        c.spoil(t, nan, inf);
        EXPECT_TRUE(test_support::ends_with_fatal([&] { oq_table::check_table(t); }, c.message))
            << c.what;
    }
}

// A table that cannot be written leaves no file behind: neither a refused table nor a
// file in a folder that does not exist.
TEST(OqTableWrite, FailureLeavesNoFile) {
    if (!oq_table::hdf5_available()) GTEST_SKIP() << "built without HDF5";
    const std::filesystem::path dir = test_support::scratch_dir("oq_table_write");
    OqTable spoiled = usable_table();
    spoiled.pgv_at(0, 0) = 0.0;
    const std::string name = (dir / "spoiled.hdf5").string();
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { oq_table::write_oq_table(name, spoiled, "rhypo"); },
        "OpenQuake table file \"" + name +
            "\" not written: PGV at M 5, 10 km is 0: every value must be finite and > 0"));
    // The table passed here is usable, so the refusal can come only from creating the file.
    const std::string missing = (dir / "no-such-folder" / "t.hdf5").string();
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { oq_table::write_oq_table(missing, usable_table(), "rhypo"); },
        "OpenQuake table file \"" + missing + "\" cannot be created"));
    // Has to run before the good file is written to the same folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    const std::string good = (dir / "good.hdf5").string();
    oq_table::write_oq_table(good, usable_table(), "rjb");
    // The signature is 8 bytes long. The H ends the \x89 escape because it is not a hexadecimal
    // digit.
    EXPECT_EQ(test_support::read_file(good).substr(0, 8), "\x89HDF\r\n\x1a\n");  // HDF5 signature
    // A successful write leaves no file under the .partial name beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(good + ".partial"));
}

}  // namespace
