// accwrite --format: each saved record in AT2, miniSEED or CSV under the record names with
// the format's extension; the same bytes on 1 and 7 threads and through shards and
// korva-merge --format; the default (smc) writes what it writes without the option; and
// the options refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_check.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;

// Each string serves twice, as the value passed to --format and as the extension of the record
// files, so a new entry must be valid as both. The default, smc, is left out because its files
// carry the clock of the run and cannot be compared byte for byte; DefaultIsTheSmcFilesOfToday
// covers it.
std::vector<std::string> formats() { return {"at2", "mseed", "csv"}; }

// True only for a failed run whose first error line says that the program was built without
// libmseed. Any other mseed failure gives false and so reaches the status assertion of the caller.
// The check for an empty err has to come before front(), which is undefined on an empty vector.
bool without_mseed(const e2e::RunResult& r) {
    return r.status != 0 && !r.err.empty() &&
           r.err.front().find("without libmseed") != std::string::npos;
}

TEST(AccwriteFormat, RecordsOfEachFormatOnOneAndSevenThreads) {
    for (const std::string& fmt : formats()) {
        SCOPED_TRACE(fmt);
        const auto dir = e2e::scratch_dir("accwrite_format_" + fmt);
        const e2e::RunResult one = e2e::run_golden("accwrite", "two_smc_records", dir,
                                                   {"--format", fmt, "--threads", "1"});
        // Moves on to the next format instead of ending the test, so csv, which follows mseed in
        // the list, is still checked in a build without libmseed.
        if (fmt == "mseed" && without_mseed(one)) continue;
        ASSERT_EQ(one.status, 0) << (one.err.empty() ? "" : one.err.front());
        // the record names with the format's extension, and no SMC file
        EXPECT_FALSE(fs::exists(dir / "run001.smc"));
        const std::string a = test_support::read_file(dir / ("run001." + fmt));
        const std::string b = test_support::read_file(dir / ("run002." + fmt));
        EXPECT_FALSE(a.empty());
        // The two records must differ, or a program that wrote one record under both names would
        // pass the comparisons between thread counts below.
        EXPECT_NE(a, b);
        // the console names each file as it does an SMC file
        EXPECT_NE(one.out_text.find("   Output file name: \n  run002." + fmt + "\n"),
                  std::string::npos);
        // The first run's files are moved or removed so that the second run has to write its own;
        // a file left in place would compare equal even if nothing had been written. Their
        // contents are already held in a and b.
        fs::rename(dir / ("run001." + fmt), dir / ("one001." + fmt));
        fs::remove(dir / ("run002." + fmt));
        ASSERT_EQ(e2e::run_program("accwrite", dir, "", 120,
                                   {"--format", fmt, "--threads", "7", "aw.ctl"})
                      .status,
                  0);
        EXPECT_EQ(test_support::read_file(dir / ("run001." + fmt)), a);
        EXPECT_EQ(test_support::read_file(dir / ("run002." + fmt)), b);
    }
}

TEST(AccwriteFormat, AT2HeaderLines) {
    const auto dir = e2e::scratch_dir("accwrite_format_at2_lines");
    ASSERT_EQ(e2e::run_golden("accwrite", "two_smc_records", dir,
                              {"--format", "at2", "--station", "SIM1", "--channel", "HN1"})
                  .status,
              0);
    const std::vector<std::string> lines = test_support::lines_of_file(dir / "run002.at2");
    // An assertion rather than an expectation, because the checks below index lines up to 4 and
    // would read past the end of a shorter file.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0], "KORVA SIMULATED STRONG MOTION RECORD");
    // the run's title, M and R of the control file, the simulation saved second (5 3 2: the
    // fourth), the parameter file's seed (123.0), the codes
    EXPECT_EQ(lines[1],
              "acceptance accwrite, M 6.00, R 20.00 km, simulation 4, seed 123, SIM1, HN1");
    EXPECT_EQ(lines[2], "ACCELERATION TIME SERIES IN UNITS OF G");
    EXPECT_EQ(lines[3], "NPTS=  8192, DT=   .0050 SEC");
    // 8192 samples, five a line: 1638 full lines and one of two
    EXPECT_EQ(lines.size(), 4u + 1639u);
    // Five values share 80 characters, so each takes 16; the last line holds the remaining two,
    // 8192 - 1638 * 5 = 2, hence 2 * 16 = 32 characters.
    EXPECT_EQ(lines[4].size(), 80u);
    EXPECT_EQ(lines.back().size(), 32u);
}

TEST(AccwriteFormat, ShardsMergedWithTheFormat) {
    for (const std::string& fmt : formats()) {
        SCOPED_TRACE(fmt);
        const auto dir = e2e::scratch_dir("accwrite_format_shards_" + fmt);
        e2e::golden_inputs("accwrite", "two_smc_records", dir);
        // The run without shards leaves run001 and run002 in the directory itself, where they are
        // the reference for the merged files.
        const e2e::RunResult whole =
            e2e::run_program("accwrite", dir, "", 120, {"--format", fmt, "aw.ctl"});
        if (fmt == "mseed" && without_mseed(whole)) continue;
        ASSERT_EQ(whole.status, 0);
        for (const char* k : {"1/2", "2/2"})
            ASSERT_EQ(e2e::run_program("accwrite", dir, "", 120,
                                       {"--format", fmt, "--shard", k, "aw.ctl"})
                          .status,
                      0);
        // The merge gets the same --format as the shards. Its output goes to a directory of its
        // own, so the merged files do not replace the reference files of the same names.
        ASSERT_EQ(
            e2e::run_program("korva-merge", dir, "", 120,
                             {"--format", fmt, "-o", "merged", "shard-1-of-2", "shard-2-of-2"})
                .status,
            0);
        for (const char* name : {"run001", "run002"}) {
            const std::string file = std::string(name) + "." + fmt;
            EXPECT_EQ(test_support::read_file(dir / "merged" / file),
                      test_support::read_file(dir / file))
                << file;
        }
    }
}

TEST(AccwriteFormat, MergeWithoutTheShardsFormatIsRefused) {
    const auto dir = e2e::scratch_dir("accwrite_format_merge_refused");
    e2e::golden_inputs("accwrite", "two_smc_records", dir);
    for (const char* k : {"1/2", "2/2"})
        ASSERT_EQ(
            e2e::run_program("accwrite", dir, "", 120, {"--format", "at2", "--shard", k, "aw.ctl"})
                .status,
            0);
    // No --format is given here although the shards were run with at2, so the merge looks for
    // run001.smc and cannot find it.
    const e2e::RunResult r = e2e::run_program("korva-merge", dir, "", 120,
                                              {"-o", "merged", "shard-1-of-2", "shard-2-of-2"});
    EXPECT_EQ(r.status, 1);
    std::string err;
    // The error lines are joined so that the message may stand on any of them, and so that a
    // failure prints the whole text. It still has to lie within one line, since a newline is put
    // after each.
    for (const std::string& line : r.err) err += line + "\n";
    EXPECT_NE(err.find("run001.smc: in none of the shards' record files (were the shards run with "
                       "--format smc? give korva-merge the --format of the shards)"),
              std::string::npos)
        << err;
}

TEST(AccwriteFormat, DefaultIsTheSmcFilesOfToday) {
    const auto dir = e2e::scratch_dir("accwrite_format_smc");
    ASSERT_EQ(e2e::run_golden("accwrite", "two_smc_records", dir, {}).status, 0);
    // Both runs write run001.smc, so the first result is renamed before the second run can replace
    // it.
    fs::rename(dir / "run001.smc", dir / "plain001.smc");
    ASSERT_EQ(e2e::run_program("accwrite", dir, "", 120, {"--format", "smc", "aw.ctl"}).status, 0);
    // the same lines but comment line 3, the clock of the run
    std::vector<std::string> plain = test_support::lines_of_file(dir / "plain001.smc");
    std::vector<std::string> with = test_support::lines_of_file(dir / "run001.smc");
    ASSERT_EQ(plain.size(), with.size());
    // Index 29 counts from zero and is the thirtieth line of the file. It is blanked in both
    // vectors, so that two runs at different times compare equal while every other line must still
    // match.
    plain[29] = with[29] = "";
    EXPECT_EQ(plain, with);
}

TEST(AccwriteFormat, OptionsRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        // Looked for as a part of the first error line, so a case may give the full text, as for
        // sac, or only the option with its refused value.
        const char* message;
        int status;
    } cases[] = {
        {{"--format", "sac"}, "accwrite: --format takes smc, at2, mseed or csv, not \"sac\"", 2},
        {{"--format", "mseed", "--station", "TOOLONG"}, "--station \"TOOLONG\"", 2},
        {{"--format", "mseed", "--start-time", "2000-01-01"}, "--start-time \"2000-01-01\"", 2},
        {{"--format", "mseed", "--network", "x"}, "--network \"x\"", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The cases share one directory name, so the check for aw.sum at the end relies on
        // scratch_dir handing out a directory without the files of the case before.
        const auto dir = e2e::scratch_dir("accwrite_format_refused");
        std::vector<std::string> args = c.args;
        // The control file and its inputs are those of the golden case that runs elsewhere in this
        // suite, so the refusal comes from the options and not from the input.
        args.push_back("aw.ctl");
        e2e::golden_inputs("accwrite", "two_smc_records", dir);
        const e2e::RunResult r = e2e::run_program("accwrite", dir, "", 60, args);
        EXPECT_EQ(r.status, c.status);
        ASSERT_FALSE(r.err.empty());
        EXPECT_NE(r.err.front().find(c.message), std::string::npos) << r.err.front();
        EXPECT_FALSE(fs::exists(dir / "aw.sum"));
    }
}

}  // namespace
