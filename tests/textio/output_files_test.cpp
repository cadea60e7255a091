// Output files take their real names only when complete: written under NAME.partial,
// renamed by close_output_file; an unfinished summary ends with the reason.
#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/stop.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

void put(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

TEST(OutputFiles, AFileTakesItsNameWhenItIsClosedComplete) {
    const fs::path dir = test_support::scratch_dir("output_files");
    struct Case {
        const char* what;
        const char* earlier;  // the file before the run; nullptr: none
        bool closed;          // closed by close_output_file (else dropped, as a failed run)
        const char* after;    // the file of that name afterwards
        const char* partial;  // NAME.partial afterwards; nullptr: none
    };
    const Case cases[] = {
        {"new, closed", nullptr, true, "new\n", nullptr},
        {"replacing, closed", "old\n", true, "new\n", nullptr},
        {"new, dropped", nullptr, false, nullptr, "new\n"},
        {"replacing, dropped", "old\n", false, "old\n", "new\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "run.sum";
        fs::remove(file);
        fs::remove(dir / "run.sum.partial");
        if (c.earlier) put(file, c.earlier);
        {
            std::ofstream os =
                textio::open_output_file("  " + file.string() + "  ", "summary file");
            os << "new\n";
            os.flush();
            // while it is written, the earlier file is as it was
            EXPECT_EQ(fs::exists(file), c.earlier != nullptr) << c.what;
            if (c.earlier) {
                EXPECT_EQ(read_file(file), c.earlier) << c.what;
            }
            if (c.closed) textio::close_output_file(os, "summary file");
        }
        EXPECT_EQ(fs::exists(file), c.after != nullptr) << c.what;
        if (c.after) {
            EXPECT_EQ(read_file(file), c.after) << c.what;
        }
        EXPECT_EQ(fs::exists(dir / "run.sum.partial"), c.partial != nullptr) << c.what;
        if (c.partial) {
            EXPECT_EQ(read_file(dir / "run.sum.partial"), c.partial) << c.what;
        }
    }
}

TEST(OutputFiles, PermissionsLinksAndDevicesStay) {
    const fs::path dir = test_support::scratch_dir("output_files_kinds");
    // the replaced file's permissions
    put(dir / "kept.col", "old\n");
    fs::permissions(dir / "kept.col", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream os = textio::open_output_file((dir / "kept.col").string(), "column file");
    os << "new\n";
    textio::close_output_file(os, "column file");
    EXPECT_EQ(fs::status(dir / "kept.col").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // a link stays a link; its target takes the new bytes
    put(dir / "target.tbl", "old\n");
    fs::create_symlink("target.tbl", dir / "link.tbl");
    os = textio::open_output_file((dir / "link.tbl").string(), "table file");
    os << "new\n";
    textio::close_output_file(os, "table file");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.tbl")));
    EXPECT_EQ(read_file(dir / "target.tbl"), "new\n");

    // a device is written as it is: no unfinished file beside it
    os = textio::open_output_file("/dev/null", "summary file");
    os << "gone\n";
    textio::close_output_file(os, "summary file");
    EXPECT_FALSE(fs::exists("/dev/null.partial"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The reason line is the line run_program writes on standard error for the same end.
TEST(OutputFiles, AnUnfinishedSummaryEndsWithTheReason) {
    const fs::path dir = test_support::scratch_dir("output_files_reason");
    struct Case {
        const char* what;
        std::exception_ptr end;
        const char* line;
    };
    const Case cases[] = {
        {"a failure", std::make_exception_ptr(textio::Fatal("m.params: line 13: bad")),
         " *** Run not finished: m.params: line 13: bad"},
        {"a numerical failure", std::make_exception_ptr(textio::ConsoleFailure(" Too many steps")),
         " *** Run not finished:  Too many steps"},
        {"a signal", std::make_exception_ptr(textio::Stopped(SIGTERM, " after 3 of 20 records")),
         " *** Run not finished: prog stopped by SIGTERM after 3 of 20 records"},
        {"a stop inside an item", std::make_exception_ptr(textio::Stopped(SIGINT, "")),
         " *** Run not finished: prog stopped by SIGINT"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "s.sum";
        std::ofstream summary = textio::open_output_file(file.string(), "summary file");
        summary << "header\n";
        try {
            std::rethrow_exception(c.end);
        } catch (...) {
            textio::note_unfinished(summary, "prog");
        }
        summary.close();
        EXPECT_EQ(read_file(dir / "s.sum.partial"), std::string("header\n") + c.line + "\n")
            << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
    }
}

}  // namespace
