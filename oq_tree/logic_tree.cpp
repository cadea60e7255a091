/*
 * Turns named branches and their table files into the XML text of a logic tree whose written
 * weights add up to exactly 1. The branches, which read_branch_list can take from a text file, go
 * to logic_tree_text; it gets one weight per branch from branch_weights and an identifier from
 * branch_id. Weights stay strings of decimal digits from parsing to output, and floating point
 * serves only to judge whether their sum is close enough to 1. A branch, its weight and its table
 * path are tied together by their position in the lists.
 */
#include "oq_tree/logic_tree.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <set>
#include <sstream>

#include "textio/fatal.hpp"

namespace oq_tree {
namespace {

// A non-negative decimal: the integer `digits` (most significant first, no leading zero
// unless it is 0) times 10^-scale.
struct Decimal {
    // Trailing zeros are kept, so "0.30" is 30 with scale 2. The scale is not negative once
    // parse_decimal has filled it in.
    std::string digits = "0";
    int scale = 0;
};

// Keeps a single "0" for an all-zero text, so a digit string is never empty. compare depends on
// this form.
std::string strip_zeros(std::string d) {
    const std::size_t k = d.find_first_not_of('0');
    return k == std::string::npos ? "0" : d.substr(k);
}

constexpr int kMaxExponent = 40;  // a weight's exponent: far beyond any use, bounds the digits

// "0.3", "1", ".25", "2.5e-1": false unless the whole text is one such number.
bool parse_decimal(const std::string& text, Decimal& d) {
    std::size_t k = 0;
    if (k < text.size() && text[k] == '+') ++k;
    // Digits from both sides of the point are collected into one integer, and scale counts those
    // after it: "2.5" gives 25 with scale 1.
    std::string digits;
    int scale = 0;
    bool any = false, point = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Refuses texts without a digit, such as "", "+" or ".". A minus sign ends up here too, as it
    // stops the loop at once.
    if (!any) return false;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        bool negative = false;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
        if (k == text.size()) return false;
        int e = 0;
        for (; k < text.size(); ++k) {
            // e is at most 40 when another digit is taken in, so it cannot grow past 409 and
            // overflow; the test after the loop refuses 41 to 409.
            if (text[k] < '0' || text[k] > '9' || e > kMaxExponent) return false;
            e = e * 10 + (text[k] - '0');
        }
        if (e > kMaxExponent) return false;
        // A negative exponent moves the point left and so raises the scale: "2.5e-1" is 25 with
        // scale 1 + 1 = 2, which is 0.25.
        scale += negative ? e : -e;
    }
    if (k != text.size()) return false;
    // A positive exponent larger than the number of decimals is written out as zeros: "2e1" has
    // scale -1 and becomes 20 with scale 0.
    if (scale < 0) {
        digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    d = {strip_zeros(digits), scale};
    return true;
}

// Long multiplication; the product of m and n digits fits in m + n places. 12 * 25 fills four
// places as 0300, and the leading zero is stripped.
std::string multiply(const std::string& a, const std::string& b) {
    std::vector<int> r(a.size() + b.size(), 0);
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;) {
            const int s = r[i + j + 1] + (a[i] - '0') * (b[j] - '0');
            r[i + j + 1] = s % 10;
            // The carry may leave this place above 9 for a moment; the next step to the left takes
            // it in and reduces it again.
            r[i + j] += s / 10;
        }
    std::string out;
    for (int v : r) out += static_cast<char>('0' + v);
    return strip_zeros(out);
}

// a + b and a - b (a >= b) of integers in decimal digits.
std::string add(const std::string& a, const std::string& b) {
    // Digits are produced from the units upwards and reversed at the end. The loop goes on while a
    // carry is left, so 99 + 1 gets its third digit.
    std::string out;
    int carry = 0;
    for (std::size_t k = 0; k < std::max(a.size(), b.size()) || carry; ++k) {
        int s = carry;
        if (k < a.size()) s += a[a.size() - 1 - k] - '0';
        if (k < b.size()) s += b[b.size() - 1 - k] - '0';
        out += static_cast<char>('0' + s % 10);
        carry = s / 10;
    }
    std::reverse(out.begin(), out.end());
    return strip_zeros(out);
}

// Requires a >= b: the loop covers only the digits of a, and a borrow left at the end would be
// lost. Callers order the operands with compare first.
std::string subtract(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        int s =
            (a[a.size() - 1 - k] - '0') - borrow - (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
        borrow = s < 0 ? 1 : 0;
        out += static_cast<char>('0' + (s + 10) % 10);
    }
    std::reverse(out.begin(), out.end());
    return strip_zeros(out);
}

// -1, 0, 1 as a <, =, > b.
int compare(const std::string& a, const std::string& b) {
    // Without leading zeros the longer number is the larger, and at equal length the text order is
    // the numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Rewrites d in units of 10^-scale, where scale must be at least d.scale: 0.3 (3 with scale 1) at
// scale 2 is "30". Numbers brought to one scale can be added and compared as integers.
std::string at_scale(const Decimal& d, int scale) {
    return d.digits == "0" ? "0"
                           : d.digits + std::string(static_cast<std::size_t>(scale - d.scale), '0');
}

std::string decimal_text(const std::string& digits, int scale) {
    std::string d = digits;
    // Pads so that at least one digit stands before the point: 5 at scale 2 becomes 005 and is
    // written 0.05.
    if (static_cast<int>(d.size()) <= scale)
        d.insert(0, static_cast<std::size_t>(scale) + 1 - d.size(), '0');
    std::string whole = d.substr(0, d.size() - static_cast<std::size_t>(scale));
    std::string frac = d.substr(d.size() - static_cast<std::size_t>(scale));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return frac.empty() ? whole : whole + "." + frac;
}

// Rounded, so it is fit for the tolerance test but not for a weight that is written.
double approximate(const std::string& digits, int scale) {
    return std::stod(digits) * std::pow(10.0, -scale);
}

// Works character by character, so the ampersands it inserts are not escaped again. Double quotes
// are covered because the region type goes into a double-quoted attribute.
std::string xml_escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

constexpr double kWeightSumTolerance = 1e-8;  // the products of weights each within 1e-9

}  // namespace

// Different names can give the same id: "a+b" and "a_b" both become a_b, and "1.5" and "1p5" both
// become 1p5. logic_tree_text checks for such clashes.
std::string branch_id(const std::string& name) {
    if (name.empty()) throw textio::Fatal("a branch without a name");
    std::string id;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-')
            id += c;
        else if (c == '.')
            id += 'p';
        else if (c == '+')
            id += '_';
        else
            throw textio::Fatal("branch \"" + name +
                                "\": a branch name may hold only letters, digits and . _ + -");
    }
    return id;
}

std::vector<std::string> branch_weights(const std::vector<TreeBranch>& branches) {
    if (branches.empty()) throw textio::Fatal("a logic tree needs at least one branch");
    std::vector<Decimal> products;
    int scale = 0;
    for (const TreeBranch& b : branches) {
        Decimal p{"1", 0};
        if (b.weights.empty()) throw textio::Fatal("branch " + b.name + " has no weight");
        for (const std::string& w : b.weights) {
            Decimal d;
            if (!parse_decimal(w, d) || d.digits == "0")
                throw textio::Fatal("branch " + b.name + ": weight \"" + w +
                                    "\" is not a positive decimal number");
            p = {multiply(p.digits, d.digits), p.scale + d.scale};
        }
        products.push_back(p);
        // The finest scale of all the products, so that at_scale only has to append zeros and
        // loses no digit.
        scale = std::max(scale, p.scale);
    }
    std::vector<std::string> units;  // the products in units of 10^-scale
    std::string sum = "0";
    std::size_t heaviest = 0;
    for (std::size_t b = 0; b < products.size(); ++b) {
        units.push_back(at_scale(products[b], scale));
        sum = add(sum, units.back());
        // A tie keeps the earlier branch, so the correction below lands on the same branch for the
        // same input.
        if (compare(units.back(), units[heaviest]) > 0) heaviest = b;
    }
    const std::string one = "1" + std::string(static_cast<std::size_t>(scale), '0');
    const int c = compare(sum, one);
    if (c != 0) {
        const std::string diff = c < 0 ? subtract(one, sum) : subtract(sum, one);
        if (approximate(diff, scale) > kWeightSumTolerance)
            throw textio::Fatal("the branch weights add up to " + decimal_text(sum, scale) +
                                ", not 1");
        // The heaviest branch absorbs the rest, where it changes the weight least in proportion.
        // Three weights of 0.333333333 sum to 0.999999999; the missing 1e-9 is within the
        // tolerance, and the first is written as 0.333333334.
        units[heaviest] = c < 0 ? add(units[heaviest], diff) : subtract(units[heaviest], diff);
    }
    std::vector<std::string> out;
    for (const std::string& u : units) out.push_back(decimal_text(u, scale));
    return out;
}

// Expects table_paths in the order of branches, with at least as many entries. Everything is built
// in memory, so a Fatal leaves no partial text behind.
std::string logic_tree_text(const std::vector<TreeBranch>& branches,
                            const std::vector<std::string>& table_paths,
                            const std::string& tectonic_region_type) {
    if (tectonic_region_type.empty() ||
        tectonic_region_type.find_first_not_of(' ') == std::string::npos)
        throw textio::Fatal("the logic tree needs a tectonic region type (--trt)");
    const std::vector<std::string> weights = branch_weights(branches);
    std::set<std::string> ids;
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<nrml xmlns:gml=\"http://www.opengis.net/gml\" "
         "xmlns=\"http://openquake.org/xmlns/nrml/0.5\">\n"
         "<logicTree logicTreeID=\"lt1\">\n"
         "  <logicTreeBranchSet uncertaintyType=\"gmpeModel\" branchSetID=\"bs1\" "
         "applyToTectonicRegionType=\""
      << xml_escaped(tectonic_region_type) << "\">\n";
    for (std::size_t b = 0; b < branches.size(); ++b) {
        const std::string id = branch_id(branches[b].name);
        if (!ids.insert(id).second)
            throw textio::Fatal("branch " + branches[b].name + ": its id " + id +
                                " is another branch's as well");
        const std::string& path = table_paths.at(b);
        // The path sits inside a quoted string within the XML text. Escaping for XML is undone
        // when the XML is read, so it would not keep a quote or backslash from disturbing that
        // inner string.
        if (path.find_first_of("\"\\\n") != std::string::npos)
            throw textio::Fatal("table " + path + ": a quote, backslash or line end in its name");
        x << "    <logicTreeBranch branchID=\"" << id << "\">\n"
          << "      <uncertaintyModel>[GMPETable]\n"
          << "gmpe_table = \"" << xml_escaped(path) << "\"</uncertaintyModel>\n"
          << "      <uncertaintyWeight>" << weights[b] << "</uncertaintyWeight>\n"
          << "    </logicTreeBranch>\n";
    }
    x << "  </logicTreeBranchSet>\n"
         "</logicTree>\n"
         "</nrml>\n";
    return x.str();
}

// Weights are kept as the text in the file; whether they are positive decimals is found out only
// in branch_weights.
std::vector<TreeBranch> read_branch_list(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw textio::Fatal("branch list \"" + path + "\" cannot be opened");
    std::vector<TreeBranch> branches;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::istringstream fields(line);
        TreeBranch b;
        // Blank lines and lines whose first word starts with "#" are skipped but still counted, so
        // n matches the file. A "#" further along a line is read as a weight.
        if (!(fields >> b.name) || b.name[0] == '#') continue;
        for (std::string w; fields >> w;) b.weights.push_back(w);
        const std::string where = "branch list \"" + path + "\" line " + std::to_string(n) + ": ";
        if (b.weights.empty()) throw textio::Fatal(where + "branch " + b.name + " has no weights");
        // The first branch sets how many weights the others must have, so a forgotten column is
        // reported with its line instead of changing the product.
        if (!branches.empty() && b.weights.size() != branches.front().weights.size())
            throw textio::Fatal(where + std::to_string(b.weights.size()) + " weights, not " +
                                std::to_string(branches.front().weights.size()) +
                                " as for branch " + branches.front().name);
        branches.push_back(b);
    }
    if (branches.empty()) throw textio::Fatal("branch list \"" + path + "\" names no branch");
    return branches;
}

}  // namespace oq_tree
