// File names: the name a line holds (80-character buffer, or the whole of a longer name),
// the field a layout prints, the comparison of names as files, and the output-file
// questions that refuse an input of the run.
#include "textio/file_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/files.hpp"
#include "textio/console.hpp"
#include "textio/files.hpp"
#include "textio/freeread.hpp"

namespace {

namespace fs = std::filesystem;

// One more character lands in column 80, the column that decides between cutting and keeping the
// whole name.
const std::string k79(79, 'a');  // a name that ends in column 79

// Expected buffers written from the rule: 80 columns unless column 80 is non-blank and
// the line goes on.
TEST(NameBuffer, EightyColumnsUnlessTheNameRunsOn) {
    struct Case {
        std::string line, want;
        const char* what;
    };
    // Column 80 decides: with a blank there, the remark behind it is dropped, while in k79 + "bc"
    // the name runs through it and all 81 characters stay. Leading blanks are kept and count as
    // columns, so 10 blanks and 75 letters give 85 characters.
    const Case cases[] = {
        {"x.params", "x.params" + std::string(72, ' '), "short name: padded to 80"},
        {k79 + "b", k79 + "b", "exactly 80 characters"},
        {k79 + " ! remark after column 80", k79 + " ", "column 80 blank: cut at 80"},
        {k79 + "bc", k79 + "bc", "81 characters: kept whole"},
        {"/" + std::string(119, 'd') + "   ", "/" + std::string(119, 'd'),
         "long path: trailing blanks removed"},
        {std::string(10, ' ') + std::string(75, 'e'), std::string(10, ' ') + std::string(75, 'e'),
         "leading blanks push the name past column 80"},
        {"", std::string(80, ' '), "empty line"},
    };
    for (const Case& c : cases) EXPECT_EQ(textio::name_buffer(c.line), c.want) << c.what;
    // The printed field is cut at 80 columns but, unlike the buffer, a short name is not padded.
    EXPECT_EQ(textio::printed_name(std::string(120, 'p')), std::string(80, 'p'));
    EXPECT_EQ(textio::printed_name("short"), "short");
}

TEST(NameBuffer, ConsoleAndReaderReadNamesWhole) {
    // 140 characters, well past the 80 that read_text would keep.
    const std::string long_name = "/" + std::string(130, 'n') + "/x.params";
    std::istringstream in(long_name + "\nshort\n");
    std::ostringstream out;
    textio::Console con(in, out);
    EXPECT_EQ(con.read_name(), long_name);
    EXPECT_EQ(con.read_name(), "short" + std::string(75, ' '));

    std::istringstream ctl(long_name + "\n");
    textio::FreeReader reader(ctl, "ctl");
    EXPECT_EQ(reader.read_name_line(), long_name);
    // The control text has a single line, so a second read finds the end of input and must throw,
    // not return a blank name.
    EXPECT_THROW(reader.read_name_line(), textio::EndOfInput);
}

// Each test passes its own folder name, so the run.params of one test is not the run.params of
// another.
fs::path scratch(const std::string& name) {
    return test_support::scratch_dir(fs::path("file_names") / name);
}

// Runs in the scratch folder, so that relative names mean something there.
struct InFolder {
    // The old folder is saved in the initializer, before the body changes the current one. The
    // current folder belongs to the whole process; the destructor restores it even when an ASSERT
    // leaves the test early.
    explicit InFolder(const fs::path& dir) : old(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(old); }
    fs::path old;
};

TEST(SameFile, AsTheFilesystemSeesIt) {
    const fs::path dir = scratch("same");
    std::ofstream(dir / "x.params") << "x\n";
    // Same content as x.params, so a comparison by content would wrongly call the two files the
    // same.
    std::ofstream(dir / "y.params") << "x\n";
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "x.params", dir / "link.params");
    InFolder here(dir);
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Blanks around a name are ignored. new.sum does not exist, so those pairs have to be settled
    // from the paths alone. An empty name is no file and matches nothing, not even another empty
    // name.
    const Case cases[] = {
        {"x.params", "./x.params", true},
        {"  x.params  ", "x.params", true},
        {"sub/../x.params", "x.params", true},
        {"link.params", "x.params", true},
        {"x.params", "y.params", false},
        {"new.sum", "./new.sum", true},
        {"sub/../new.sum", "new.sum", true},
        {"new.sum", "x.params", false},
        {"", "", false},
        {"x.params", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textio::same_file(c.a, c.b), c.same) << c.a << " | " << c.b;
    const std::string absolute = (dir / "x.params").string();
    EXPECT_TRUE(textio::same_file(absolute, "x.params"));
}

// The lookup goes by file and not by spelling: run.params is registered and ./run.params is asked
// for.
TEST(RunInputs, OutputNamedLikeAnInputIsRefusedBeforeItIsOpened) {
    const fs::path dir = scratch("refuse");
    std::ofstream(dir / "run.params") << "keep me\n";
    InFolder here(dir);
    textio::RunInputs inputs;
    inputs.add("run.params", "parameter file");
    inputs.add("   ", "control file");  // no name: nothing kept
    EXPECT_EQ(inputs.find("other.sum"), nullptr);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(inputs.find("./run.params"), nullptr);
    EXPECT_EQ(inputs.find("./run.params")->what, "parameter file");
    try {
        // The refusal has to come before the file is opened, since opening it for output would
        // already empty it; the first line read back below shows that the content survived.
        textio::open_output_file("./run.params", "summary file", inputs);
        ADD_FAILURE() << "opened";
    } catch (const textio::Fatal& e) {
        EXPECT_EQ(std::string(e.what()),
                  "summary file \"./run.params\" is the parameter file \"run.params\" of this "
                  "run: not overwritten");
        EXPECT_EQ(e.status(), 1);
    }
    std::ifstream in("run.params");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
    EXPECT_TRUE(textio::open_output_file("other.sum", "summary file", inputs).is_open());
}

// The question a routine below the program asks (prompt, then read_text): an answer whose
// first characters name an input is refused with the console line and the prompt again.
TEST(RunInputs, GuardedQuestionAsksAgain) {
    const fs::path dir = scratch("guard");
    std::ofstream(dir / "run.params") << "keep me\n";
    InFolder here(dir);
    // The first answer is refused, the second is accepted for the same question, and the third
    // names an input again but answers a question without a guard.
    std::istringstream in("./run.params\nfs.col\nrun.params\n");
    std::ostringstream out;
    textio::Console con(in, out);
    con.inputs().add("run.params", "parameter file");
    // The guard is tied to the text of the question, so prompt_line below has to show the same
    // text for it to apply.
    con.guard_output_question(" Enter name of fstd column file: ", "fstd column file", 30);
    std::ostringstream err;
    // The detailed message goes to std::cerr, so its buffer is swapped to capture it. No ASSERT
    // may stand between this and the restore: an early return would leave std::cerr pointing at a
    // destroyed buffer.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    con.prompt_line(" Enter name of fstd column file: ");
    const std::string first = con.read_text();
    con.prompt_line(" Another question: ");
    const std::string second = con.read_text();  // not guarded
    std::cerr.rdbuf(old);
    EXPECT_EQ(first, "fs.col" + std::string(74, ' '));
    EXPECT_EQ(second, "run.params" + std::string(70, ' '));
    // The console gets only the short refusal and the question once more; the message with both
    // file names goes to the error stream.
    EXPECT_EQ(out.str(),
              " Enter name of fstd column file: \n"
              " ******* FILE IS AN INPUT OF THIS RUN ******* \n"
              " Enter name of fstd column file: \n"
              " Another question: \n");
    EXPECT_EQ(err.str(),
              "fstd column file \"./run.params\" is the parameter file \"run.params\" of this "
              "run: not overwritten\n");
}

}  // namespace
