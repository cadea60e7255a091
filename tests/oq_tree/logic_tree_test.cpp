// The GMPE logic tree of a weighted sweep. The expected tree of a two-field sweep
// (fixtures/two-field-gmpe_logic_tree.xml: stressc 50 100 weights 0.4 0.6, akappa 0.02
// 0.04 weights 0.25 0.75, also the expected file of the runners' test) is laid out by hand
// from the NRML 0.5 rules (root nrml in the 0.5 namespace, one logicTree, one
// gmpeModel branch set for the tectonic region type, branches with [GMPETable] and the
// table path relative to the tree, weights adding up to 1, ids of letters, digits, _ and -).
#include "oq_tree/logic_tree.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fatal_check.hpp"
#include "support/files.hpp"

namespace {

using oq_tree::TreeBranch;

std::vector<std::string> tables_of(const std::vector<TreeBranch>& branches) {
    std::vector<std::string> paths;
    for (const TreeBranch& b : branches) paths.push_back(b.name + "/" + b.name + ".hdf5");
    return paths;
}

TEST(OqLogicTree, TwoFieldSweepAsLaidOutByHand) {
    const std::vector<TreeBranch> branches = {{"stressc50-akappa0.02", {"0.4", "0.25"}},
                                              {"stressc50-akappa0.04", {"0.4", "0.75"}},
                                              {"stressc100-akappa0.02", {"0.6", "0.25"}},
                                              {"stressc100-akappa0.04", {"0.6", "0.75"}}};
    EXPECT_EQ(oq_tree::logic_tree_text(branches, tables_of(branches), "Stable Shallow Crust"),
              test_support::read_file(KORVA_FIXTURE_DIR "/two-field-gmpe_logic_tree.xml"));
}

// The weights written: exact decimal products, adding up to exactly 1 (worked by hand);
// weights that add up to 1 only within 1e-9 give the difference to the heaviest branch.
TEST(OqLogicTree, WeightsAreExactDecimalsAddingUpToOne) {
    struct Case {
        std::vector<std::vector<std::string>> weights;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {{{"0.3", "0.2"},
          {"0.4", "0.2"},
          {"0.3", "0.2"},
          {"0.3", "0.8"},
          {"0.4", "0.8"},
          {"0.3", "0.8"}},
         {"0.06", "0.08", "0.06", "0.24", "0.32", "0.24"}},
        {{{"1"}}, {"1"}},
        {{{".5", "5e-1"}, {"0.5", "0.5"}, {"0.5E0", "0.5"}, {"+0.5", "0.50"}},
         {"0.25", "0.25", "0.25", "0.25"}},
        // thirds typed to ten places: 0.9999999999 in all, the last 1e-10 to the first
        {{{"0.3333333333"}, {"0.3333333333"}, {"0.3333333333"}},
         {"0.3333333334", "0.3333333333", "0.3333333333"}},
        // 1.0000000002 in all: the heaviest (0.5000000002) gives 2e-10 back
        {{{"0.2"}, {"0.5000000002"}, {"0.3"}}, {"0.2", "0.5", "0.3"}},
    };
    for (const Case& c : cases) {
        std::vector<TreeBranch> branches;
        for (std::size_t b = 0; b < c.weights.size(); ++b)
            branches.push_back({"b" + std::to_string(b), c.weights[b]});
        EXPECT_EQ(oq_tree::branch_weights(branches), c.written);
    }
}

TEST(OqLogicTree, Refusals) {
    struct Case {
        std::vector<TreeBranch> branches;
        std::string message;
    };
    const Case cases[] = {
        {{{"a", {"0.5"}}, {"b", {"0.4"}}}, "the branch weights add up to 0.9, not 1"},
        {{{"a", {"0.1", "0.2", "0.7"}}, {"b", {"0.7", "0.7", "0.7"}}},
         "the branch weights add up to 0.357, not 1"},
        {{{"a", {"0.5"}}, {"b", {"0.50000002"}}}, "the branch weights add up to 1.00000002, not 1"},
        {{{"a", {"-0.5"}}, {"b", {"1.5"}}},
         "branch a: weight \"-0.5\" is not a positive decimal number"},
        {{{"a", {"0"}}, {"b", {"1"}}}, "branch a: weight \"0\" is not a positive decimal number"},
        {{{"a", {"1"}}, {"b", {"x"}}}, "branch b: weight \"x\" is not a positive decimal number"},
        {{{"a", {"0.5"}}, {"b", {}}}, "branch b has no weight"},
        {{{"x.1", {"0.5"}}, {"xp1", {"0.5"}}},
         "branch xp1: its id xp1 is another branch's as well"},
        {{{"a b", {"1"}}},
         "branch \"a b\": a branch name may hold only letters, digits and . _ + -"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(test_support::ends_with_fatal(
            [&] {
                oq_tree::logic_tree_text(c.branches, tables_of(c.branches), "Active Shallow Crust");
            },
            c.message))
            << c.message;
    const std::vector<TreeBranch> one = {{"a", {"1"}}};
    EXPECT_TRUE(
        test_support::ends_with_fatal([&] { oq_tree::logic_tree_text(one, tables_of(one), " "); },
                                      "the logic tree needs a tectonic region type (--trt)"));
}

TEST(OqLogicTree, IdsAndEscapedRegionType) {
    EXPECT_EQ(oq_tree::branch_id("stressc50-akappa0.02"), "stressc50-akappa0p02");
    EXPECT_EQ(oq_tree::branch_id("rock+70_bars"), "rock_70_bars");
    const std::vector<TreeBranch> one = {{"a", {"1"}}};
    const std::string text = oq_tree::logic_tree_text(one, tables_of(one), "Crust <A&B> \"x\"");
    EXPECT_NE(text.find("applyToTectonicRegionType=\"Crust &lt;A&amp;B&gt; &quot;x&quot;\""),
              std::string::npos);
}

TEST(OqLogicTree, BranchListFile) {
    const auto path = test_support::scratch_dir("oq_tree_list") / "branches";
    std::ofstream(path) << "# branch, weights\nstressc50 0.3 0.5\n\nstressc100 0.7 0.5\n";
    const std::vector<TreeBranch> b = oq_tree::read_branch_list(path.string());
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].name, "stressc100");
    EXPECT_EQ(b[1].weights, (std::vector<std::string>{"0.7", "0.5"}));
    std::ofstream(path) << "a 0.5 0.5\nb 0.5\n";
    EXPECT_TRUE(test_support::ends_with_fatal(
        [&] { oq_tree::read_branch_list(path.string()); },
        "branch list \"" + path.string() + "\" line 2: 1 weights, not 2 as for branch a"));
}

}  // namespace
