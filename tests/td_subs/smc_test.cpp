// SMC time-series files: the written layout column by column, the extremes in the real
// header, read-back of every written file and the windows of the reader.
#include "td_subs/smc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "textio/fatal.hpp"

namespace korva {
namespace {

namespace fs = std::filesystem;

// E15.7 keeps 7 significant digits, 1P,E10.4E1 keeps 5: the relative error of a value
// read back is at most half a unit in the last digit.
constexpr double kRelTolRealHeader = 5e-7;
// Half a unit in the fifth digit is 0.00005 against a mantissa of at least 1, hence 5e-5. The
// tests scale it by the size of the value, so a sample of zero has to come back exactly.
constexpr double kRelTolSample = 5e-5;

// Holds what smcwrite and smcread exchange apart from the samples; one type serves both
// directions, so a written and a read record compare member by member. Comments and messages count
// slots from 1, the arrays from 0: iheader(17) is iheader[16], real slot 29 is rheader[28].
struct Record {
    std::vector<std::string> text;
    std::array<int32_t, kSmcIntSlots> iheader{};
    std::array<float, kSmcRealSlots> rheader{};
    std::vector<std::string> comments;
};

// Headers as accwrite fills them: undefined slots -32768 and 1.7E+38.
Record make_record(int32_t npts, float sps) {
    Record r;
    for (int32_t i = 1; i <= kSmcTextLines; ++i) {
        // The extra blank right-aligns one-digit numbers. With the padding to 80 columns below, a
        // line read back compares equal without trimming.
        std::string line = "text line " + std::string(i < 10 ? " " : "") + std::to_string(i);
        line.resize(80, ' ');
        r.text.push_back(line);
    }
    r.iheader.fill(-32768);
    // Slot 16 is the number of comment lines and has to agree with the two comments set below;
    // smcwrite refuses a count larger than the list it is given.
    r.iheader[15] = 2;
    // smcwrite gets the samples as a bare pointer, so this slot tells it how many there are; it
    // must not exceed the length of the caller's y.
    r.iheader[16] = npts;
    r.rheader.fill(1.7e38f);
    // Slot 2 is the sampling rate. A rate equal to slot 1, here the 1.7E+38 marker, is treated as
    // undefined by the reader.
    r.rheader[1] = sps;
    r.comments = {"| comment one", "| comment two"};
    return r;
}

// The folder has a fixed name and is not emptied here, so a file from an earlier run stays until a
// test writes it again. The name missing.smc must stay unused, because one test expects to find no
// file there.
fs::path scratch(const std::string& name) {
    // under the system's temporary folder, whatever folder the test runs in
    const fs::path dir = fs::temp_directory_path() / "korva_smc_test";
    fs::create_directories(dir);
    return dir / name;
}

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened gives
// an empty string, not an error.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// getline drops the line ends and yields no extra line after a final newline, so this list cannot
// show whether the last newline is there; the layout test looks at the raw bytes for that.
std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(slurp(file));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void write_record(const fs::path& file, std::vector<float>& y, Record& r, int32_t itype = 2) {
    std::ostringstream console;
    smcwrite(file.string(), y.data(), r.text, itype, r.iheader.data(), r.rheader.data(), r.comments,
             console);
}

// Written by a gfortran 12.2 program holding the same header values, text lines and
// samples, with the writes (a), 8(i10), 5(e15.7), 8(1p,e10.4e1) and line 7 set by
// text(7)(34:60) = 'pk mtn =' and write(text(7)(42:50), '(1p,e9.3e1)') peak.
const std::vector<std::string> kGoldenFile = {
    "2 CORRECTED ACCELEROGRAM  ",
    "text line  2                                                                    ",
    "text line  3                                                                    ",
    "text line  4                                                                    ",
    "text line  5                                                                    ",
    "text line  6                                                                    ",
    "abcdefghijabcdefghijabcdefghijabcpk mtn =-2.500E+2          abcdefghijabcdefghij",
    "text line  8                                                                    ",
    "text line  9                                                                    ",
    "text line 10                                                                    ",
    "text line 11                                                                    ",
    "    -32768    -32768    -32768    -32768    -32768    -32768    -32768    -32768",
    "    -32768    -32768    -32768    -32768    -32768    -32768    -32768         2",
    "        19    -32768    -32768    -32768    -32768    -32768    -32768    -32768",
    "    -32768    -32768    -32768    -32768    -32768    -32768    -32768    -32768",
    "    -32768    -32768    -32768    -32768    -32768    -32768    -32768    -32768",
    "    -32768    -32768    -32768    -32768    -32768    -32768    -32768    -32768",
    "  0.1700000E+39  0.1000000E+03  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.3000000E-01  0.1255000E+03",
    "  0.6000000E-01 -0.2500000E+03  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39  0.1700000E+39",
    "| comment one                                                                   ",
    "| comment two                                                                   ",
    " 0.0000E+0 1.5000E+0-3.2500E+0 1.2550E+2 0.0000E+0 1.0000E-9-2.5000E+2 1.2000E+1",
    "-2.5000E+2 7.0000E-3 1.0000E+2-1.0000E-3 1.2500E-1 2.0000E+0-5.0000E-1 3.0000E-9",
    " 0.0000E+0 9.9990E+1 1.0000E+0",
};

// 19 samples: the minimum -250 (twice, first at sample 7) outweighs the maximum 125.5
// (sample 4); 5.0E-10 and -4.0E-10 are below 1.0E-9, 9.9999997E-10 (the float nearest
// 1.0E-9) is not.
std::vector<float> golden_samples() {
    // 19 samples fill two data lines of 8 and leave 3 for a short last line. Positions matter: at
    // 100 samples per second sample 4 lies at 3 * 0.01 = 0.03 s and sample 7 at 0.06 s, the times
    // in the golden header.
    return {0.0f,  1.5f,    -3.25f,    125.5f, 5.0e-10f, 9.9999997e-10f, -250.0f,
            12.0f, -250.0f, 7.0e-3f,   100.0f, -1.0e-3f, 0.125f,         2.0f,
            -0.5f, 3.0e-9f, -4.0e-10f, 99.99f, 1.0f};
}

Record golden_record() {
    // The count must equal the number of values in golden_samples().
    Record r = make_record(19, 100.0f);
    // Letters in all 80 columns make a misplaced peak field visible: 33 of them stay in front,
    // columns 34 to 60 take the 8-character label, the 9-character number and 10 blanks, and 20
    // letters follow.
    r.text[6] = "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij";
    return r;
}

TEST(Smcwrite, WritesTheLayoutColumnByColumn) {
    const fs::path file = scratch("golden.smc");
    std::vector<float> y = golden_samples();
    Record r = golden_record();
    std::ostringstream console;
    smcwrite(file.string(), y.data(), r.text, 2, r.iheader.data(), r.rheader.data(), r.comments,
             console);

    EXPECT_EQ(lines_of(file), kGoldenFile);
    const std::string bytes = slurp(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_NE(bytes.substr(bytes.size() - 2), "\n\n") << "no trailing empty line";

    EXPECT_EQ(console.str(), "   Output file name: \n  " + file.string() + "\n");
    EXPECT_EQ(r.text[6], kGoldenFile[6]) << "the caller's line 7 carries the peak";
    // extremes: maximum in slots 29/30, minimum in 31/32, whatever the sign of the peak
    EXPECT_FLOAT_EQ(r.rheader[28], 0.01f * 3.0f);
    EXPECT_EQ(r.rheader[29], 125.5f);
    // -250 occurs at samples 7 and 9; the time is that of the first, six intervals of 0.01 s. It
    // is a rounded float product, so the comparison allows a few units in the last place.
    EXPECT_FLOAT_EQ(r.rheader[30], 0.01f * 6.0f);
    EXPECT_EQ(r.rheader[31], -250.0f);
    // small samples are zero in the caller's array afterwards
    EXPECT_EQ(y[4], 0.0f);
    EXPECT_EQ(y[16], 0.0f);
    // A sample at the limit itself is kept: the file shows 1.0000E-9, while the array still holds
    // the unrounded value.
    EXPECT_EQ(y[5], 9.9999997e-10f);
}

TEST(Smcwrite, LineOneByItype) {
    struct Case {
        int32_t itype;
        std::string line1;
    };
    std::string own_line1 = "caller's own first line";
    own_line1.resize(80, ' ');
    const std::vector<Case> cases = {
        {0, "0 UNKNOWN                 "},
        {1, "1 UNCORRECTED ACCELEROGRAM"},
        {2, "2 CORRECTED ACCELEROGRAM  "},
        {3, "3 VELOCITY                "},
        {4, "4 DISPLACEMENT            "},
        {5, "5 RESPONSE SPECTRA        "},
        {-1, own_line1},
    };
    for (const Case& c : cases) {
        const fs::path file = scratch("itype.smc");
        std::vector<float> y = {1.0f};
        Record r = make_record(1, 50.0f);
        // Passed without padding, so the -1 case also shows that the writer pads; in the other
        // cases this text must not reach the file.
        r.text[0] = "caller's own first line";
        write_record(file, y, r, c.itype);
        const auto lines = lines_of(file);
        // ASSERT ends the test here, because lines[0] does not exist when the file is empty.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.line1) << "itype " << c.itype;
    }
}

TEST(Smcwrite, PeakAndTimesOfTheExtremes) {
    // dt = 1/sps = 0.5 s is exact, so the times are exact multiples of it.
    struct Case {
        const char* what;
        std::vector<float> y;
        std::string peak_field;  // columns 34 to 60 of text line 7
        float t_max, v_max, t_min, v_min;
    };
    // In the first case the maximum 2 is sample 3, at 2 * 0.5 = 1 s, and the minimum -3 is sample
    // 2, at 0.5 s; 3 outweighs 2, so the peak is -3. In the last case the number field has room
    // for one exponent digit only, and 1.5E+12 needs two, so the nine columns are filled with
    // asterisks.
    const std::vector<Case> cases = {
        {"negative peak",
         {1.0f, -3.0f, 2.0f},
         "pk mtn =-3.000E+0          ",
         1.0f,
         2.0f,
         0.5f,
         -3.0f},
        {"tie goes to the maximum",
         {-2.0f, 2.0f},
         "pk mtn = 2.000E+0          ",
         0.5f,
         2.0f,
         0.0f,
         -2.0f},
        {"first of repeated extremes",
         {0.0f, 5.0f, -1.0f, 5.0f, -1.0f},
         "pk mtn = 5.000E+0          ",
         0.5f,
         5.0f,
         1.0f,
         -1.0f},
        {"constant series",
         {4.0f, 4.0f, 4.0f},
         "pk mtn = 4.000E+0          ",
         0.0f,
         4.0f,
         0.0f,
         4.0f},
        {"two-digit exponent",
         {1.5e12f},
         "pk mtn =*********          ",
         0.0f,
         1.5e12f,
         0.0f,
         1.5e12f},
    };
    for (const Case& c : cases) {
        const fs::path file = scratch("peak.smc");
        // A copy, since the case is const and smcwrite may change the samples.
        std::vector<float> y = c.y;
        Record r = make_record(static_cast<int32_t>(y.size()), 2.0f);
        write_record(file, y, r);
        // substr counts from 0, so 33 and 27 select columns 34 to 60.
        EXPECT_EQ(r.text[6].substr(33, 27), c.peak_field) << c.what;
        // The 12 characters of the text and 21 blanks make the 33 columns that must be left alone
        // before the peak field.
        EXPECT_EQ(r.text[6].substr(0, 33), std::string("text line  7").append(21, ' ')) << c.what;
        EXPECT_EQ(r.rheader[28], c.t_max) << c.what;
        EXPECT_EQ(r.rheader[29], c.v_max) << c.what;
        EXPECT_EQ(r.rheader[30], c.t_min) << c.what;
        EXPECT_EQ(r.rheader[31], c.v_min) << c.what;
        EXPECT_EQ(lines_of(file)[6], r.text[6]) << c.what;
    }
}

TEST(Smcread, ReadsBackEveryWrittenFile) {
    // sample counts around the 8 fields of a data line
    for (int32_t npts : {1, 7, 8, 9, 16, 17, 100}) {
        const fs::path file = scratch("roundtrip.smc");
        std::vector<float> y(npts);
        // The factor i % 5 makes every fifth sample zero and the sine gives both signs, so the
        // fields cover zeros, negative values and several magnitudes.
        for (int32_t i = 0; i < npts; ++i)
            y[i] = std::sin(0.37f * static_cast<float>(i)) * 10.0f * static_cast<float>(i % 5);
        Record w = make_record(npts, 200.0f);
        write_record(file, y, w);

        const auto lines = lines_of(file);
        // 27 lines are 11 of text, 6 of integers (48 slots, 8 a line) and 10 of reals (50 slots, 5
        // a line); the 2 are the comments. The division rounds up: 8 samples give 15 / 8 = 1 data
        // line, 9 give 16 / 8 = 2.
        EXPECT_EQ(lines.size(), 27u + 2u + static_cast<std::size_t>((npts + 7) / 8)) << npts;

        std::vector<float> yr;
        Record r;
        smcread(file.string(), 0.0f, -1.0f, yr, r.text, r.iheader, r.rheader, r.comments);
        std::string line1 = "2 CORRECTED ACCELEROGRAM";
        line1.resize(80, ' ');
        EXPECT_EQ(r.text[0], line1);
        for (int32_t k = 1; k < kSmcTextLines; ++k) EXPECT_EQ(r.text[k], w.text[k]) << npts;
        EXPECT_EQ(r.iheader, w.iheader) << npts;
        // The tolerance is relative, so a slot holding 0, such as the time of an extreme at the
        // first sample, must match exactly.
        for (int32_t k = 0; k < kSmcRealSlots; ++k)
            EXPECT_NEAR(r.rheader[k], w.rheader[k], kRelTolRealHeader * std::fabs(w.rheader[k]))
                << "slot " << k + 1 << ", npts " << npts;
        ASSERT_EQ(r.comments.size(), 2u);
        EXPECT_EQ(r.comments[0].substr(0, 13), "| comment one");
        EXPECT_EQ(r.comments[0].size(), 80u);
        // Only the first npts values are compared; the reader may return a longer vector.
        ASSERT_GE(yr.size(), static_cast<std::size_t>(npts));
        for (int32_t i = 0; i < npts; ++i)
            EXPECT_NEAR(yr[i], y[i], kRelTolSample * std::fabs(y[i])) << "sample " << i + 1;
    }
}

// The input here is the fixed text, not the output of smcwrite, so a matching mistake in writer
// and reader cannot cancel out as it could in a round trip.
TEST(Smcread, GoldenFileReadsBackExactly) {
    const fs::path file = scratch("golden_in.smc");
    {
        // The inner block closes the stream, and so flushes the file, before smcread opens it.
        std::ofstream out(file);
        for (const auto& l : kGoldenFile) out << l << '\n';
    }
    std::vector<float> y;
    Record r;
    smcread(file.string(), 0.0f, -1.0f, y, r.text, r.iheader, r.rheader, r.comments);
    EXPECT_EQ(r.iheader[16], 19);
    EXPECT_EQ(r.rheader[0], 1.7e38f);
    EXPECT_EQ(r.rheader[1], 100.0f);
    EXPECT_EQ(r.rheader[29], 125.5f);
    EXPECT_EQ(r.rheader[31], -250.0f);
    EXPECT_EQ(r.text[6], kGoldenFile[6]);
    // values with at most five significant digits come back exactly
    std::vector<float> expected = golden_samples();
    // Samples 5 and 17 stand as 0.0000E+0 in the file, since their sizes are below the 1.0E-9
    // limit.
    expected[4] = expected[16] = 0.0f;
    expected[5] = 1.0e-9f;
    for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(y[i], expected[i]) << "sample " << i + 1;
}

// The skip and the length are in seconds and are turned into sample counts with the rate from the
// header. The count in iheader(17) is what remains, so it differs from the file's own value
// whenever samples are skipped or cut off.
TEST(Smcread, Windows) {
    // 20 samples y(i) = i at 10 samples per second
    const fs::path file = scratch("window.smc");
    {
        std::vector<float> y(20);
        for (int32_t i = 0; i < 20; ++i) y[i] = static_cast<float>(i + 1);
        Record w = make_record(20, 10.0f);
        write_record(file, y, w);
    }
    struct Case {
        const char* what;
        float tskip, tlength;
        int32_t count;      // iheader(17) on return
        float first, last;  // y(1) and y(count) (count > 0), else y(1) and y(20)
    };
    // At 10 samples per second a skip of 0.5 s drops 5 samples, so the window starts at value 6,
    // and a length of 1 s ends it at 15. After a skip of 1.5 s only 5 samples are left, fewer than
    // the 10 asked for. A skip of 2.5 s gives 20 - 25 = -5: the count may be negative, and callers
    // have to test for it before using it as a size.
    const std::vector<Case> cases = {
        {"whole record", 0.0f, -1.0f, 20, 1.0f, 20.0f},
        {"rest after a skip", 0.5f, -1.0f, 15, 6.0f, 20.0f},
        {"window inside", 0.5f, 1.0f, 10, 6.0f, 15.0f},
        {"window past the end", 1.5f, 1.0f, 5, 16.0f, 20.0f},
        {"long window from the start", 0.0f, 5.0f, 20, 1.0f, 20.0f},
        {"skip reaches the end", 2.0f, 1.0f, 0, 1.0f, 20.0f},
        {"skip passes the end", 2.5f, -1.0f, -5, 1.0f, 20.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> y;
        Record r;
        smcread(file.string(), c.tskip, c.tlength, y, r.text, r.iheader, r.rheader, r.comments);
        EXPECT_EQ(r.iheader[16], c.count) << c.what;
        if (c.count > 0) {
            ASSERT_GE(y.size(), static_cast<std::size_t>(c.count)) << c.what;
            for (int32_t i = 0; i < c.count; ++i)
                EXPECT_EQ(y[i], c.first + static_cast<float>(i))
                    << c.what << ", y(" << i + 1 << ")";
            EXPECT_EQ(y[c.count - 1], c.last) << c.what;
        } else {
            // the record as read, unshifted
            ASSERT_EQ(y.size(), 20u) << c.what;
            EXPECT_EQ(y[0], c.first) << c.what;
            EXPECT_EQ(y[19], c.last) << c.what;
        }
    }

    // tlength = 0: headers only, y untouched
    std::vector<float> y = {-7.0f};
    Record r;
    smcread(file.string(), 0.5f, 0.0f, y, r.text, r.iheader, r.rheader, r.comments);
    EXPECT_EQ(r.iheader[16], 0);
    EXPECT_EQ(y, std::vector<float>{-7.0f});
    EXPECT_EQ(r.comments.size(), 2u);
}

// The undefined rate is decided before the window: the result is two zero samples even for a
// length of 0, which otherwise leaves y alone, and for a negative skip, which otherwise can be
// refused.
TEST(Smcread, UndefinedSamplingRateGivesTwoZeros) {
    const fs::path file = scratch("undefined_rate.smc");
    {
        // Three nonzero samples, so neither the count 2 nor the zeros can come from the file.
        std::vector<float> y = {3.0f, 4.0f, 5.0f};
        Record w = make_record(3, 1.7e38f);  // rheader(2) = rheader(1)
        write_record(file, y, w);
    }
    // whatever the window, a skip before the start included
    for (const auto& [tskip, tlength] : {std::pair{0.0f, -1.0f}, std::pair{0.0f, 0.0f},
                                         std::pair{0.0f, 1.0f}, std::pair{-5.0f, 1.0f}}) {
        // Prefilled with 9, so the zeros checked below must have been stored by the reader.
        std::vector<float> y = {9.0f, 9.0f, 9.0f};
        Record r;
        smcread(file.string(), tskip, tlength, y, r.text, r.iheader, r.rheader, r.comments);
        EXPECT_EQ(r.iheader[16], 2) << tskip << " " << tlength;
        EXPECT_EQ(y[0], 0.0f);
        EXPECT_EQ(y[1], 0.0f);
    }
}

TEST(Smc, RefusesWhatCannotBeWrittenOrRead) {
    const fs::path good = scratch("good.smc");
    {
        std::ofstream out(good);
        for (const auto& l : kGoldenFile) out << l << '\n';
    }
    // Reads to the end of the record and drops the results; the callers only care whether it
    // throws.
    auto read = [](const fs::path& f, float tskip) {
        std::vector<float> y;
        Record r;
        smcread(f.string(), tskip, -1.0f, y, r.text, r.iheader, r.rheader, r.comments);
    };
    // a window that would start before the first sample (-50 samples at 100 per second)
    EXPECT_THROW(read(good, -0.5f), textio::Fatal);
    {
        // a skip of -0.4 samples truncates to none: the whole record
        std::vector<float> y;
        Record r;
        smcread(good.string(), -0.004f, -1.0f, y, r.text, r.iheader, r.rheader, r.comments);
        EXPECT_EQ(r.iheader[16], 19);
        ASSERT_GE(y.size(), 19u);
        EXPECT_EQ(y[3], 125.5f);
    }
    EXPECT_THROW(read(scratch("missing.smc"), 0.0f), textio::Fatal);

    // Writes the first keep lines of the golden file, with the line at index bad_line, counted
    // from 0, replaced by bad; -1 replaces none. Index 12 is the second integer line, slots 9 to
    // 16, and index 31 the last data line. The stream closes when the lambda returns, so the file
    // is complete before read opens it.
    auto variant = [&](const std::string& name, std::size_t keep, int bad_line,
                       const std::string& bad) {
        const fs::path f = scratch(name);
        std::ofstream out(f);
        for (std::size_t i = 0; i < keep; ++i)
            out << (static_cast<int>(i) == bad_line ? bad : kGoldenFile[i]) << '\n';
        return f;
    };
    // 30 of the 32 lines keep the headers, both comments and the first data line, which is 8 of
    // the 19 samples announced.
    EXPECT_THROW(read(variant("short.smc", 30, -1, ""), 0.0f), textio::Fatal)
        << "last data line missing";
    // 20 lines end inside the real header, after 3 of its 10 lines.
    EXPECT_THROW(read(variant("short_header.smc", 20, -1, ""), 0.0f), textio::Fatal);
    EXPECT_THROW(read(variant("bad_int.smc", kGoldenFile.size(), 12, "    -32768       abc"), 0.0f),
                 textio::Fatal);
    EXPECT_THROW(
        read(variant("bad_sample.smc", kGoldenFile.size(), 31, " 0.0000E+0**********"), 0.0f),
        textio::Fatal);
    // a header that claims 2,000,000,000 comment lines (found by fuzzing): refused as a
    // short file when the lines run out, never one allocation of the whole count
    EXPECT_THROW(
        read(variant("many_comments.smc", kGoldenFile.size(), 12,
                     "    -32768    -32768    -32768    -32768    -32768    -32768    -32768"
                     "2000000000"),
             0.0f),
        textio::Fatal);

    // From here on each case spoils one argument of an otherwise valid call, so the exception has
    // a single possible cause.
    std::vector<float> y = {1.0f, 2.0f};
    Record r = make_record(2, 10.0f);
    std::ostringstream console;
    EXPECT_THROW(smcwrite(scratch("bad_itype.smc").string(), y.data(), r.text, 6, r.iheader.data(),
                          r.rheader.data(), r.comments, console),
                 textio::Fatal);
    r.iheader[15] = 3;  // more comment lines than given
    EXPECT_THROW(smcwrite(scratch("few_comments.smc").string(), y.data(), r.text, 2,
                          r.iheader.data(), r.rheader.data(), r.comments, console),
                 textio::Fatal);
    // The comment count is put back first; otherwise that error could hide the check for zero
    // samples.
    r.iheader[15] = 2;
    r.iheader[16] = 0;
    EXPECT_THROW(smcwrite(scratch("no_samples.smc").string(), y.data(), r.text, 2, r.iheader.data(),
                          r.rheader.data(), r.comments, console),
                 textio::Fatal);
}

}  // namespace
}  // namespace korva
