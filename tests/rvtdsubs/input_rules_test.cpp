// The domains of the parameter-file values: each value of the bundled example set to a
// value without a meaning is refused on its own line with its field name; the values at
// the edges of the domains that still have a meaning are read.
#include "rvtdsubs/input_rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "rvtdsubs/params.hpp"
#include "textio/fatal.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(KORVA_SOURCE_DIR) + "/examples/wna-generic-rock.params";

std::vector<std::string> example_lines() {
    std::ifstream in(kExample);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A directory of the running test's own (ctest runs the tests side by side).
fs::path scratch() {
    const fs::path dir = fs::current_path() / "scratch" / "input_rules" /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    return dir;
}

// The example with the value at `index` (from 0) of line `line_no` (from 1) replaced.
std::string with_value(int line_no, int index, const std::string& value) {
    std::vector<std::string> lines = example_lines();
    std::istringstream words(lines[static_cast<std::size_t>(line_no - 1)]);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    w[static_cast<std::size_t>(index)] = value;
    std::string line;
    for (const auto& s : w) line += " " + s;
    lines[static_cast<std::size_t>(line_no - 1)] = line;
    const fs::path dir = scratch();
    const std::string path = (dir / "changed.params").string();
    std::ofstream out(path);
    for (const auto& l : lines) out << l << '\n';
    return path;
}

// The diagnostic of reading `path` with `tdflag` ("" when the file is read).
std::string read_message(const std::string& path, int32_t tdflag) {
    korva::ParameterSet p;
    std::ostringstream sink;
    auto* old = std::cout.rdbuf(sink.rdbuf());
    std::string message;
    try {
        korva::get_params(p, path, tdflag);
    } catch (const textio::Fatal& e) {
        message = e.diagnostic();
    }
    std::cout.rdbuf(old);
    return message;
}

struct Refusal {
    int line, index;
    const char* value;
    int32_t tdflag;
    const char* field;  // as the message names it
};

// From the model's equations: a division by the value, a logarithm of it or of a ratio
// with it, an ordered search over it, or a choice among a few cases.
const Refusal kRefusals[] = {
    {3, 0, "0", 0, "rho"},         {3, 1, "-3.5", 0, "beta"},     {3, 2, "0", 0, "prtitn"},
    {3, 3, "-0.55", 0, "rtp"},     {3, 4, "0", 0, "fs"},          {8, 1, "-2", 0, "pf"},
    {8, 2, "-1", 0, "pd"},         {13, 0, "0", 0, "stressc"},    {13, 0, "-70", 1, "stressc"},
    {15, 0, "0", 0, "r_ref"},      {17, 0, "0", 0, "rlow(1)"},    {18, 0, "1", 0, "rlow(2)"},
    {20, 0, "0", 0, "fr1"},        {20, 1, "0", 0, "Qr1"},        {20, 3, "-1", 0, "ft1"},
    {20, 4, "0", 0, "ft2"},        {20, 5, "0", 0, "fr2"},        {20, 6, "-180", 0, "qr2"},
    {20, 8, "0", 0, "c_q"},        {22, 0, "-1", 0, "w_fa"},      {22, 1, "-0.5", 0, "w_fb"},
    {25, 0, "-1", 0, "rdur(1)"},   {25, 1, "-2", 0, "dur(1)"},    {29, 0, "0", 0, "famp(1)"},
    {30, 1, "0", 0, "amp(2)"},     {31, 0, "0.09", 0, "famp(3)"}, {41, 0, "0", 0, "fm"},
    {41, 1, "-0.01", 0, "akappa"}, {43, 0, "-1", 0, "fcut"},      {43, 1, "-2", 0, "norder"},
    {45, 0, "0", 0, "zup"},        {45, 1, "0", 0, "eps_int"},    {45, 2, "1", 0, "amp_cutoff"},
    {45, 2, "0", 0, "amp_cutoff"}, {45, 3, "3", 0, "osc_crrctn"}, {47, 0, "2", 1, "indxwind"},
    {47, 1, "1.5", 1, "taper"},    {47, 2, "1", 1, "eps_w"},      {47, 3, "0", 1, "eta_w"},
    {47, 4, "0", 1, "f_tb2te"},    {47, 5, "-1", 1, "f_te_xtnd"}, {49, 0, "0", 1, "dur_fctr"},
    {49, 1, "0", 1, "dt"},         {49, 1, "-0.005", 1, "dt"},    {49, 2, "-1", 1, "tshift"},
    {49, 4, "0", 1, "nsims"},      {49, 5, "2", 1, "iran_type"},
};

TEST(InputRules, ValuesWithoutAMeaningAreRefusedOnTheirLine) {
    for (const Refusal& r : kRefusals) {
        const std::string path = with_value(r.line, r.index, r.value);
        const std::string prefix = path + ": line " + std::to_string(r.line) + ": " + r.field +
                                   " = " + r.value + " refused: ";
        const std::string message = read_message(path, r.tdflag);
        EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
        EXPECT_GT(message.size(), prefix.size() + 10) << "the rule is stated: " << message;
    }
}

// Every number of every value line, set to NaN or to infinity, is refused on its line.
// Source model 2 forms its second corner as fb = fbdfa * fa: a ratio of 0 gives a corner at
// 0 Hz and a spectrum the moment integrals cannot take. Other models do not read fbdfa.
TEST(InputRules, JoynerModelNeedsAPositiveCornerRatio) {
    for (const char* model : {"2", "1"}) {
        std::vector<std::string> lines = example_lines();
        std::istringstream line8(lines[7]);
        std::string first, rest;
        line8 >> first;
        std::getline(line8, rest);
        lines[7] = std::string(" ") + model + rest;
        lines[12] = " 70.0 0.0 0.0 7.0";
        const std::string path = (scratch() / (std::string("model") + model + ".params")).string();
        std::ofstream(path) << [&] {
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            return text;
        }();
        const std::string message = read_message(path, 0);
        if (std::string(model) == "2") {
            EXPECT_EQ(message.rfind(path + ": line 13: fbdfa = 0 refused: ", 0), 0u) << message;
        } else {
            EXPECT_EQ(message, "") << "model 1 reads no fbdfa";
        }
    }
}

TEST(InputRules, NonFiniteValuesAreRefusedEverywhere) {
    const int value_lines[] = {3, 8, 13, 15, 16, 17, 18, 20, 22, 24, 25, 26, 28, 29, 39, 41, 43};
    const std::vector<std::string> lines = example_lines();
    for (int l : value_lines) {
        std::istringstream words(lines[static_cast<std::size_t>(l - 1)]);
        int n = 0;
        for (std::string s; words >> s;) ++n;
        for (int k = 0; k < n; ++k) {
            for (const char* bad : {"NaN", "-Infinity"}) {
                const std::string message = read_message(with_value(l, k, bad), 0);
                EXPECT_NE(message.find(": line " + std::to_string(l) + ": "), std::string::npos)
                    << l << ' ' << k << ": " << message;
                EXPECT_TRUE(message.find("is not a finite number") != std::string::npos ||
                            message.find("cannot read an integer") != std::string::npos)
                    << message;
            }
        }
    }
}

// The edges that keep a meaning: no kappa, no low-cut filter, a zero source-duration
// weight, a zero path duration, a stress that the source model does not use, taper 0,
// one simulation; and the box window leaves eps_w and eta_w unused.
TEST(InputRules, MeaningfulEdgesAreRead) {
    const Refusal kept[] = {
        {41, 1, "0", 0, ""},    {43, 0, "0", 0, ""}, {22, 0, "0", 0, ""},     {25, 1, "0", 0, ""},
        {47, 1, "0", 1, ""},    {49, 4, "1", 1, ""}, {41, 2, "-0.01", 0, ""}, {49, 2, "0", 1, ""},
        {20, 2, "-0.3", 0, ""}, {8, 1, "0", 0, ""},
    };
    for (const Refusal& r : kept)
        EXPECT_EQ(read_message(with_value(r.line, r.index, r.value), r.tdflag), "")
            << r.line << ' ' << r.index << ' ' << r.value;
    // source model 3 does not use stressc
    std::string path = with_value(8, 0, "3");
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        lines[12] = " 0.0 0.0 4.0 7.0";
        std::ofstream out(path);
        for (const auto& l : lines) out << l << '\n';
    }
    EXPECT_EQ(read_message(path, 0), "");
    // a box window with eps_w and eta_w left at 0
    std::vector<std::string> lines = example_lines();
    lines[46] = " 0 0.05 0.0 0.0 0.0 0.0";
    path = (scratch() / "box.params").string();
    {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << '\n';
    }
    EXPECT_EQ(read_message(path, 1), "");
}

// The distance and magnitude rules hold the unusual but meaningful values.
TEST(InputRules, DistanceMagnitudeAndDampingDomains) {
    std::istringstream in("x\n");
    textio::FreeReader answers(in, "standard input");
    const auto refused = [](auto&& f) {
        try {
            f();
        } catch (const textio::Fatal& e) {
            return e.diagnostic();
        }
        return std::string();
    };
    for (float r : {0.001f, 1.0f, 2000.0f, 20000.0f})
        EXPECT_EQ(refused([&] { korva::require_distance(answers, "dist", r); }), "") << r;
    for (float r : {0.0f, -10.0f, 20001.0f, 1e38f})
        EXPECT_NE(refused([&] { korva::require_distance(answers, "dist", r); }), "") << r;
    EXPECT_EQ(refused([&] { korva::require_distance(answers, "dist", 0.0f); }),
              "standard input: line 0: dist = 0 refused: a distance must be positive and at most "
              "20000 km (spreading and Q take r > 0)");
    for (float m : {-2.0f, 0.0f, 9.5f, 14.9f})
        EXPECT_EQ(refused([&] { korva::require_magnitude(answers, "amag", m); }), "") << m;
    for (float m : {15.0f, -36.0f, 1e9f})
        EXPECT_NE(refused([&] { korva::require_magnitude(answers, "amag", m); }), "") << m;
    for (float d : {0.0001f, 0.05f, 0.99f})
        EXPECT_EQ(refused([&] { korva::require_damping(answers, "damp", d); }), "") << d;
    for (float d : {0.0f, -0.05f, 1.0f})
        EXPECT_NE(refused([&] { korva::require_damping(answers, "damp", d); }), "") << d;
}

}  // namespace
