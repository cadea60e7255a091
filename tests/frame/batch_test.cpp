#include "programs/frame/batch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korva/units.hpp"
#include "support/files.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"

namespace {

using korva::Case;

void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

struct CaseListCase {
    const char* what;
    const char* text;          // the control file from the heading of the cases on
    std::vector<Case> cases;   // the cases read before the list ends
    const char* failure = "";  // part of the message that ends the list ("" for none)
};

// One rule for peakscan and gridsynt: four numbers in free format over as many lines as
// they take. Values and lines by hand from the texts.
TEST(BatchFrame, CaseListRule) {
    const std::vector<CaseListCase> table = {
        {"one a line, a remark after the fourth number, blank lines passed over",
         "0.05 0.2 6.5 20 ! psa\n\n \t,\n0.02,-1,5,80\n",
         {{0.05f, 0.2f, 6.5f, 20.0f}, {0.02f, -1.0f, 5.0f, 80.0f}}},
        {"a case written over two lines",
         "0.05 0.2\n  6.5 20\n0.05 0 5 40\n",
         {{0.05f, 0.2f, 6.5f, 20.0f}, {0.05f, 0.0f, 5.0f, 40.0f}}},
        {"the file ends inside a case",
         "0.05 0 6 10\n0.05 0.2 6.5\n",
         {{0.05f, 0.0f, 6.0f, 10.0f}},
         "c.ctl: line 2: a case needs four numbers (damp, perosc, amag, r): the file ends"},
        {"a null value",
         "0.05,,6.5,20\n",
         {},
         "c.ctl: line 1: a case needs four numbers (damp, perosc, amag, r): \"0.05,,6.5,20\""},
        {"a slash before the fourth number",
         "0.05 0.2\n6.5 / 20\n",
         {},
         "c.ctl: line 2: a case needs four numbers"},
        {"a word",
         "0.05 0.2 6.5 20\nend of cases\n",
         {{0.05f, 0.2f, 6.5f, 20.0f}},
         "c.ctl: line 2: "},
        {"nan", "0.05 0.2 6.5 nan\n", {}, "c.ctl: line 1: \"nan\" is not a finite number"},
        {"a damping of 1 at a positive period",
         "1.0 0.2 6.5 20\n",
         {},
         "c.ctl: line 1: damp = 1 refused"},
        {"a damping of 1 at period 0 is not used", "1.0 0 6.5 20\n", {{1.0f, 0.0f, 6.5f, 20.0f}}},
    };
    for (const CaseListCase& c : table) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        textio::FreeReader ctl(in, "c.ctl");
        const korva::CaseList list = korva::read_cases(ctl);
        ASSERT_EQ(list.cases.size(), c.cases.size());
        for (std::size_t i = 0; i < c.cases.size(); ++i) {
            EXPECT_EQ(list.cases[i].damp, c.cases[i].damp);
            EXPECT_EQ(list.cases[i].perosc, c.cases[i].perosc);
            EXPECT_EQ(list.cases[i].amag, c.cases[i].amag);
            EXPECT_EQ(list.cases[i].r, c.cases[i].r);
        }
        if (*c.failure == '\0') {
            EXPECT_FALSE(list.failure);
            continue;
        }
        ASSERT_TRUE(list.failure);
        try {
            std::rethrow_exception(list.failure);
        } catch (const textio::Fatal& e) {
            EXPECT_NE(std::string(e.what()).find(c.failure), std::string::npos) << e.what();
        }
    }
}

// The column file's heading and a case line, from the layouts; the texts are those the
// gfortran case generator printed (golden case peakscan/case_over_two_lines, scan.col).
TEST(BatchFrame, CaseColumnLayouts) {
    std::ostringstream col;
    korva::write_case_heading(col, "ab");
    korva::write_case_line(col, 2, {0.05f, 0.2f, 6.5f, 20.0f}, 326.3f, 0.3326f, 17.93f);
    korva::write_case_heading(col, "");
    EXPECT_EQ(col.str(),
              " indx  damp T:ab   M:ab       R:ab   psa(cgs):ab   psa(g)ab    Arias(cgs):ab\n"
              "    2 0.050  0.200   6.50  2.000E+01     3.263E+02  3.326E-01        1.793E+01\n"
              " indx  damp T:     M:         R:     psa(cgs):     psa(g)      Arias(cgs):\n");
}

// Items after their headings: one heading line each, or skipcmnt's headings (the first
// line and every line that begins with "!" or "|"); the label is columns 2 to 5; a
// refusal names the file and the line.
TEST(BatchFrame, ControlItems) {
    const std::filesystem::path dir = test_support::scratch_dir("batch_items");
    const std::string one = (dir / "one.ctl").string();
    write_text(one,
               "heading\n  Title  \nheading\n  run.sum  \nheading\nXlabel_long\n"
               "heading\n 5.5 , 20\n");
    korva::ControlReader a(one);
    EXPECT_EQ(a.item_line(), "  Title" + std::string(73, ' '));
    EXPECT_EQ(a.item_name(), "run.sum");
    EXPECT_EQ(a.item_label(), "labe");
    float amag = 0.0f, r = 0.0f;
    a.item(amag, r);
    EXPECT_EQ(amag, 5.5f);
    EXPECT_EQ(r, 20.0f);
    try {
        a.refuse("r too far");
        FAIL();
    } catch (const textio::Fatal& e) {
        EXPECT_EQ(std::string(e.what()), one + " line 8: r too far");
    }

    const std::string comments = (dir / "c.ctl").string();
    write_text(comments,
               "first heading\n!more\n| and more\nrun.sum\nno heading\n"
               "!x\nitem\n");
    korva::ControlReader b(comments, korva::Headings::comments);
    EXPECT_EQ(b.item_name(), "run.sum");
    EXPECT_EQ(textio::trimmed(b.item_line()), "item");
}

}  // namespace

namespace {

// The one spelling of g keeps the 32-bit values the programs and engines were written
// with: 1/981 printed to eight digits is 0.0010193679, 1/1962 is 0.00050968397.
TEST(BatchFrame, UnitsKeepTheirBits) {
    EXPECT_EQ(korva::kGPerGal, 0.0010193679f);
    EXPECT_EQ(korva::kHalfPerG, 0.00050968397f);
    EXPECT_EQ(2.0 * korva::kGalPerG, 1962.0);
}

}  // namespace
