// CSV fields, names beside result files, and a whole file as pandas would read it.
#include "textio/csv.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/files.hpp"

namespace {

TEST(Csv, NumbersAreShortestRoundTripDecimals) {
    // A float keeps its own shortest decimal: 1/3 in 24 bits is 0.33333334, not the double's.
    EXPECT_EQ(textio::csv_field(1.0f / 3.0f), "0.33333334");
    EXPECT_EQ(textio::csv_field(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(textio::csv_field(0.1f), "0.1");
    EXPECT_EQ(textio::csv_field(981.0f), "981");
    EXPECT_EQ(textio::csv_field(1e-10f), "1e-10");
    EXPECT_EQ(textio::csv_field(-2.5e7f), "-2.5e+07");  // the shorter of the two notations
    EXPECT_EQ(textio::csv_field(int32_t{-7}), "-7");
    EXPECT_EQ(textio::csv_field(std::numeric_limits<float>::quiet_NaN()), "");
    EXPECT_EQ(textio::csv_field(std::numeric_limits<double>::infinity()), "");
    // Every float that prints 9 significant digits reads back to itself.
    for (float v : {3.14159274f, 1.17549435e-38f, 3.40282347e38f, 0.000123456791f}) {
        const std::string t = textio::csv_field(v);
        EXPECT_EQ(std::stof(t), v) << t;
    }
}

TEST(Csv, TextIsQuotedOnlyWhenItMustBe) {
    EXPECT_EQ(textio::csv_field("psa_g"), "psa_g");
    EXPECT_EQ(textio::csv_field("a,b"), "\"a,b\"");
    EXPECT_EQ(textio::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(Csv, NameBesideTheResultFile) {
    const struct {
        const char* result;
        const char* csv;
    } cases[] = {
        {"psa.out", "psa.csv"},
        {"  table  ", "table.csv"},
        {"dir.x/table", "dir.x/table.csv"},
        {"run/pgd.tbl", "run/pgd.csv"},
        {".hidden", ".hidden.csv"},
        {"already.csv", "already.csv.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(textio::csv_name_beside(c.result), c.csv) << c.result;
}

TEST(Csv, NamesTakenAlreadyGiveTheWholeName) {
    // A pair's files handed out in order: the summary's name first, then each result file.
    textio::CsvNames names;
    const struct {
        const char* result;
        const char* csv;
    } cases[] = {
        {"m6.sum", "m6.csv"},      {"m6.col ", "m6.col.csv"}, {"m6.pk", "m6.pk.csv"},
        {"other.ts", "other.csv"}, {"table", "table.csv"},    {"table.out", "table.out.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(names.take(c.result), c.csv) << c.result;
}

TEST(Csv, FileHoldsHeaderAndRowsOnly) {
    const std::string dir = test_support::scratch_dir("csv_file").string();
    const std::string name = dir + "/t.csv";
    textio::CsvFile csv(name, "the test CSV file");
    csv.header({"magnitude", "distance_km", "psa_g", "unit"});
    csv.row(5.5f, 10.0, 0.125f, "g");
    csv.row(int32_t{6}, 1e3, 2.0f / 3.0f, "g");
    csv.close();
    EXPECT_EQ(test_support::read_file(name),
              "magnitude,distance_km,psa_g,unit\n5.5,10,0.125,g\n6,1000,0.6666667,g\n");
}

}  // namespace
