// The record-layout formatter.
//
// Grammar (blanks outside quotes are ignored; letters may be upper or lower case; one
// pair of parentheses around the whole layout is allowed and stands for nothing):
//
//   layout  := [ list ]
//   list    := item { sep item }
//   sep     := ","            -- may be left out after kP and before or after "/"
//   item    := [r] "(" list ")"            group repeated r times
//            | [r] data                    descriptor repeated r times
//            | [n] "X"                     move n columns right (n >= 1, default 1)
//            | "T" c                       move to column c (c >= 1)
//            | k "P"                       scale factor k (signed)
//            | [r] "/"                     end of record
//            | "'" { char | "''" } "'"     literal text (also with double quotes)
//   data    := "A" [w] | "I" w ["." m] | "F" w "." d | "E" w "." d ["E" e]
//   r, n, c, w, m, d, e := unsigned integers; r, w, c, e >= 1; m <= w
//
// Anything else is refused with textio::Fatal naming the layout.
//
// Execution follows the rules of formatted output: each write begins a record; "/" ends
// it; data descriptors take the values in order; when the values run out, the write ends
// at the next data descriptor (literals, X, T, P and "/" before it still act); when the
// layout ends with values left, a new record begins and the layout resumes at its last
// outermost group, repeat count included (or at its start when it has no group). The
// scale factor lasts for the whole write, through that reversion. A record ends at its
// rightmost written character: X and T only move, overwriting nothing by themselves.
//
// Digits: F and E fields show the exact binary value of the number, rounded to nearest
// with ties to even (std::to_chars with a precision is exact); a float is widened to
// double first, which is exact.
#include "textio/layout.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <unordered_map>

#include "textio/fatal.hpp"

namespace textio {

namespace detail {
void integer_out_of_range(long long v) {
    throw Fatal("integer " + std::to_string(v) + " does not fit in 32 bits for output");
}
}  // namespace detail

namespace {

enum class Kind : uint8_t { A, I, F, E, X, T, P, Slash, Literal, Group };

struct Node {
    Kind kind;
    int32_t repeat = 1;
    int32_t w = 0;     // A: width (0 = the text's own); I, F, E: width; X: n; T: c; P: k
    int32_t d = 0;     // I: m; F, E: decimals
    int32_t e = 0;     // E: exponent digits (0 = the default form)
    std::string text;  // literal
    std::vector<Node> children;
};

struct Layout {
    std::string text;
    std::vector<Node> nodes;
    std::size_t reversion = 0;  // index in nodes where format reversion resumes
    bool has_data = false;
};

constexpr int32_t kMaxNumber = 100000;  // largest count, width or column accepted

bool is_data(Kind k) { return k == Kind::A || k == Kind::I || k == Kind::F || k == Kind::E; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Parser {
public:
    explicit Parser(std::string_view layout) : layout_(layout) {
        // Blanks outside quotes carry no meaning: drop them, keeping quoted text whole.
        char quote = 0;
        for (char c : layout) {
            if (quote) {
                if (c == quote) quote = 0;
                s_.push_back(c);
            } else if (c == '\'' || c == '"') {
                quote = c;
                s_.push_back(c);
            } else if (c != ' ' && c != '\t') {
                s_.push_back(c);
            }
        }
        if (quote) fail("unterminated quoted text");
    }

    Layout parse() {
        Layout out;
        out.text = std::string(layout_);
        if (enclosed_in_one_pair()) {
            s_ = s_.substr(1, s_.size() - 2);
        }
        if (!s_.empty()) out.nodes = parse_list(0);
        for (std::size_t i = 0; i < out.nodes.size(); ++i)
            if (out.nodes[i].kind == Kind::Group) out.reversion = i;
        out.has_data = contains_data(out.nodes);
        return out;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Fatal("layout \"" + std::string(layout_) + "\": " + what);
    }

    static bool contains_data(const std::vector<Node>& nodes) {
        for (const Node& n : nodes)
            if (is_data(n.kind) || (n.kind == Kind::Group && contains_data(n.children)))
                return true;
        return false;
    }

    bool enclosed_in_one_pair() const {
        if (s_.size() < 2 || s_.front() != '(' || s_.back() != ')') return false;
        int depth = 0;
        char quote = 0;
        for (std::size_t i = 0; i < s_.size(); ++i) {
            char c = s_[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0 && i + 1 != s_.size())
                return false;
        }
        return true;
    }

    bool at_end() const { return pos_ >= s_.size(); }
    char peek() const { return at_end() ? '\0' : upper(s_[pos_]); }

    int32_t number(const char* what) {
        if (!is_digit(peek())) fail(std::string("expected ") + what + " at \"" + rest() + "\"");
        int64_t v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (s_[pos_++] - '0');
            if (v > kMaxNumber) fail(std::string(what) + " too large");
        }
        return static_cast<int32_t>(v);
    }

    std::string rest() const { return s_.substr(pos_); }

    std::vector<Node> parse_list(int depth) {
        std::vector<Node> list;
        for (;;) {
            if (at_end() || peek() == ')' || peek() == ',')
                fail(std::string("missing descriptor") +
                     (at_end() ? " at the end" : " at \"" + rest() + "\""));
            list.push_back(parse_item(depth));
            if (at_end()) {
                if (depth > 0) fail("missing \")\"");
                return list;
            }
            char c = peek();
            if (c == ')') {
                if (depth == 0) fail("unmatched \")\"");
                ++pos_;
                return list;
            }
            if (c == ',') {
                ++pos_;
                continue;
            }
            Kind last = list.back().kind;
            if (last == Kind::Slash || last == Kind::P || c == '/') continue;
            fail("expected \",\" at \"" + rest() + "\"");
        }
    }

    Node parse_item(int depth) {
        Node n{};
        char c = peek();
        if (c == '\'' || c == '"') {
            n.kind = Kind::Literal;
            const char quote = s_[pos_++];
            for (;;) {
                if (at_end()) fail("unterminated quoted text");
                char ch = s_[pos_++];
                if (ch == quote) {
                    if (!at_end() && s_[pos_] == quote) {
                        n.text.push_back(quote);
                        ++pos_;
                        continue;
                    }
                    break;
                }
                n.text.push_back(ch);
            }
            return n;
        }
        bool has_count = false;
        bool negative = false;
        int32_t count = 1;
        if (c == '+' || c == '-') {
            negative = (c == '-');
            ++pos_;
            count = number("scale factor");
            if (peek() != 'P') fail("a signed number must be a scale factor kP");
            has_count = true;
        } else if (is_digit(c)) {
            count = number("count");
            has_count = true;
        }
        c = peek();
        if (has_count && c == 'P') {
            ++pos_;
            n.kind = Kind::P;
            n.w = negative ? -count : count;
            return n;
        }
        if (has_count && count < 1) fail("a repeat count must be at least 1");
        switch (c) {
            case '(':
                ++pos_;
                n.kind = Kind::Group;
                n.repeat = count;
                n.children = parse_list(depth + 1);
                return n;
            case '/':
                ++pos_;
                n.kind = Kind::Slash;
                n.repeat = count;
                return n;
            case 'X':
                ++pos_;
                n.kind = Kind::X;
                n.w = count;
                return n;
            case 'T':
                if (has_count) fail("a repeat count cannot precede T");
                ++pos_;
                n.kind = Kind::T;
                n.w = number("column after T");
                if (n.w < 1) fail("T needs a column of at least 1");
                return n;
            case 'A':
                ++pos_;
                n.kind = Kind::A;
                n.repeat = count;
                if (is_digit(peek())) {
                    n.w = number("width after A");
                    if (n.w < 1) fail("A needs a width of at least 1");
                }
                return n;
            case 'I':
                ++pos_;
                n.kind = Kind::I;
                n.repeat = count;
                n.w = number("width after I");
                n.d = 1;
                if (peek() == '.') {
                    ++pos_;
                    n.d = number("minimum digits after I");
                }
                if (n.w < 1) fail("I needs a width of at least 1");
                if (n.d > n.w) fail("Iw.m needs m <= w");
                return n;
            case 'F':
            case 'E':
                ++pos_;
                n.kind = (c == 'F') ? Kind::F : Kind::E;
                n.repeat = count;
                n.w = number(c == 'F' ? "width after F" : "width after E");
                if (peek() != '.') fail(std::string(1, c) + "w.d needs the decimals");
                ++pos_;
                n.d = number("decimals");
                if (n.w < 1) fail(std::string(1, c) + " needs a width of at least 1");
                if (c == 'E' && peek() == 'E' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1])) {
                    ++pos_;
                    n.e = number("exponent digits");
                    if (n.e < 1) fail("Ew.dEe needs e >= 1");
                }
                return n;
            default:
                if (at_end()) fail("missing descriptor at the end");
                fail("unknown descriptor at \"" + rest() + "\"");
        }
    }

    std::string_view layout_;
    std::string s_;
    std::size_t pos_ = 0;
};

// Parsed layouts, keyed by their text: the programs write the same few layouts hundreds
// of thousands of times (time series, tables), and parsing each time would dominate.
// The cache changes no output; it only remembers parse results.
const Layout& cached_layout(std::string_view text) {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    constexpr std::size_t kMaxCached = 4096;
    thread_local std::unordered_map<std::string, std::unique_ptr<Layout>, Hash, std::equal_to<>>
        cache;
    thread_local const Layout* last = nullptr;

    if (last && last->text == text) return *last;
    auto it = cache.find(text);
    if (it == cache.end()) {
        auto parsed = std::make_unique<Layout>(Parser(text).parse());
        if (cache.size() >= kMaxCached) cache.clear();
        it = cache.emplace(std::string(text), std::move(parsed)).first;
    }
    last = it->second.get();
    return *last;
}

// ---------------------------------------------------------------------------------------
// Field editing. Each function writes exactly w characters into `field`.

void stars(char* field, int32_t w) { std::memset(field, '*', static_cast<std::size_t>(w)); }

void right_justify(char* field, int32_t w, std::string_view text) {
    const std::size_t pad = static_cast<std::size_t>(w) - text.size();
    std::memset(field, ' ', pad);
    std::memcpy(field + pad, text.data(), text.size());
}

// NaN and Infinity in F and E fields: right-justified, no exponent part.
void edit_nonfinite(char* field, int32_t w, double v) {
    std::string_view t;
    if (std::isnan(v)) {
        t = "NaN";
    } else if (v > 0) {
        t = w >= 8 ? "Infinity" : "Inf";
    } else {
        t = w >= 9 ? "-Infinity" : "-Inf";
    }
    if (static_cast<int32_t>(t.size()) > w)
        stars(field, w);
    else
        right_justify(field, w, t);
}

void edit_i(char* field, int32_t w, int32_t m, int32_t value) {
    char buf[48];
    char* p = buf;
    const int64_t v = value;
    if (v < 0) *p++ = '-';
    char digits[16];
    std::size_t nd = 0;
    if (!(v == 0 && m == 0)) {
        auto r = std::to_chars(digits, digits + sizeof digits, v < 0 ? -v : v);
        nd = static_cast<std::size_t>(r.ptr - digits);
    }
    if (static_cast<int32_t>(nd) + (v < 0) > w || m > w - (v < 0)) {
        stars(field, w);
        return;
    }
    for (std::size_t i = nd; i < static_cast<std::size_t>(m); ++i) *p++ = '0';
    std::memcpy(p, digits, nd);
    p += nd;
    right_justify(field, w, std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

// The digits of round(a / 10^r), r >= 1, from the exact decimal expansion of a, ties to
// even: what a fixed field shows when a negative scale factor moves the rounding point to
// the left of the units (-2P,F17.0 rounds the value to hundreds).
std::string round_to_power_of_ten(double a, int32_t r, std::string& scratch) {
    // A double has at most 1074 fraction digits and 309 integer digits: this is exact.
    constexpr int kExactDecimals = 1080;
    scratch.resize(kExactDecimals + 330);
    const auto res = std::to_chars(scratch.data(), scratch.data() + scratch.size(), a,
                                   std::chars_format::fixed, kExactDecimals);
    const std::string_view txt(scratch.data(), static_cast<std::size_t>(res.ptr - scratch.data()));
    const std::size_t point = txt.find('.');
    std::string ip(txt.substr(0, point));
    const std::string_view fp = txt.substr(point + 1);
    const std::size_t ur = static_cast<std::size_t>(r);
    if (ip.size() <= ur) ip.insert(0, ur + 1 - ip.size(), '0');
    std::string keep = ip.substr(0, ip.size() - ur);
    const std::string_view dropped = std::string_view(ip).substr(ip.size() - ur);
    bool up = dropped[0] > '5';
    if (dropped[0] == '5') {
        const bool beyond_half = dropped.find_first_not_of('0', 1) != std::string_view::npos ||
                                 fp.find_first_not_of('0') != std::string_view::npos;
        up = beyond_half || (keep.back() - '0') % 2 == 1;
    }
    if (up) {
        std::size_t i = keep.size();
        while (i > 0 && keep[i - 1] == '9') keep[--i] = '0';
        if (i == 0)
            keep.insert(0, 1, '1');
        else
            ++keep[i - 1];
    }
    return keep;
}

// Fw.d with scale factor k (the value shown times 10^k).
void edit_f(char* field, int32_t w, int32_t d, int32_t k, double v, std::string& scratch) {
    if (!std::isfinite(v)) {
        edit_nonfinite(field, w, v);
        return;
    }
    const bool negative = std::signbit(v);
    const double a = std::fabs(v);
    // digits = round(a * 10^(d+k)) exactly; the field shows digits / 10^d.
    const int32_t prec = d + k;
    std::string digits;
    if (prec >= 0) {
        scratch.resize(static_cast<std::size_t>(prec) + 330);
        auto r = std::to_chars(scratch.data(), scratch.data() + scratch.size(), a,
                               std::chars_format::fixed, prec);
        const std::string_view txt(scratch.data(),
                                   static_cast<std::size_t>(r.ptr - scratch.data()));
        const std::size_t point = txt.find('.');
        digits.assign(txt.substr(0, point));
        if (point != std::string_view::npos) digits.append(txt.substr(point + 1));
    } else {
        digits = round_to_power_of_ten(a, -prec, scratch);
    }
    const std::size_t ud = static_cast<std::size_t>(d);
    if (digits.size() < ud + 1) digits.insert(0, ud + 1 - digits.size(), '0');
    std::string intpart = digits.substr(0, digits.size() - ud);
    const std::string frac = digits.substr(digits.size() - ud);
    std::size_t nz = 0;
    while (nz + 1 < intpart.size() && intpart[nz] == '0') ++nz;
    intpart.erase(0, nz);

    const bool zero_int = (intpart == "0");
    const int32_t len = static_cast<int32_t>(negative + intpart.size() + 1 + frac.size());
    bool drop_zero = false;
    if (len > w) {
        // The leading zero goes when that makes the text fit; one digit must remain.
        if (zero_int && d > 0 && len - 1 <= w)
            drop_zero = true;
        else {
            stars(field, w);
            return;
        }
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(len));
    if (negative) out.push_back('-');
    if (!drop_zero) out.append(intpart);
    out.push_back('.');
    out.append(frac);
    right_justify(field, w, out);
}

// Ew.d[Ee] with scale factor k: k <= 0 gives 0.[-k zeros]ddd, k > 0 gives k digits before
// the point; the exponent is chosen so that the value is unchanged.
void edit_e(char* field, int32_t w, int32_t d, int32_t e, int32_t k, double v,
            const std::string& layout, std::string& scratch) {
    if (!std::isfinite(v)) {
        edit_nonfinite(field, w, v);
        return;
    }
    if (!(k <= 0 ? -d < k : k < d + 2))
        throw Fatal("layout \"" + layout + "\": scale factor " + std::to_string(k) +
                    "P does not fit E" + std::to_string(w) + "." + std::to_string(d));
    const bool negative = std::signbit(v);
    const double a = std::fabs(v);
    const int32_t nsig = k > 0 ? d + 1 : d + k;

    std::string digits;
    int32_t exponent = 0;
    if (a == 0.0) {
        digits.assign(static_cast<std::size_t>(nsig), '0');
    } else {
        scratch.resize(static_cast<std::size_t>(nsig) + 16);
        auto r = std::to_chars(scratch.data(), scratch.data() + scratch.size(), a,
                               std::chars_format::scientific, nsig - 1);
        std::string_view txt(scratch.data(), static_cast<std::size_t>(r.ptr - scratch.data()));
        const std::size_t epos = txt.find('e');
        digits.push_back(txt[0]);
        if (nsig > 1) digits.append(txt.substr(2, epos - 2));
        int32_t e10 = 0;
        std::from_chars(txt.data() + epos + (txt[epos + 1] == '+' ? 2 : 1), txt.data() + txt.size(),
                        e10);
        exponent = e10 + 1 - k;
    }

    std::string mant;
    bool has_lead_zero = false;
    if (k <= 0) {
        mant = "0.";
        has_lead_zero = true;
        mant.append(static_cast<std::size_t>(-k), '0');
        mant.append(digits);
    } else {
        mant.assign(digits, 0, static_cast<std::size_t>(k));
        mant.push_back('.');
        mant.append(digits, static_cast<std::size_t>(k));
    }

    const int32_t ax = exponent < 0 ? -exponent : exponent;
    char xd[12];
    const auto xr = std::to_chars(xd, xd + sizeof xd, ax);
    const int32_t nxd = static_cast<int32_t>(xr.ptr - xd);
    std::string expo;
    if (e == 0) {
        // E+dd up to 99; from 100 to 999 the letter gives way to the third digit.
        if (nxd > 3) {
            stars(field, w);
            return;
        }
        if (nxd <= 2) expo.push_back('E');
        expo.push_back(exponent < 0 ? '-' : '+');
        expo.append(static_cast<std::size_t>(nxd <= 2 ? 2 - nxd : 0), '0');
    } else {
        // Exactly e digits; an exponent needing more makes the whole field asterisks.
        if (nxd > e) {
            stars(field, w);
            return;
        }
        expo.push_back('E');
        expo.push_back(exponent < 0 ? '-' : '+');
        expo.append(static_cast<std::size_t>(e - nxd), '0');
    }
    expo.append(xd, static_cast<std::size_t>(nxd));
    const std::size_t ne = expo.size();

    int32_t len = static_cast<int32_t>(negative + mant.size() + ne);
    bool drop_zero = false;
    if (len > w) {
        if (has_lead_zero && len - 1 <= w)
            drop_zero = true;
        else {
            stars(field, w);
            return;
        }
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(len));
    if (negative) out.push_back('-');
    out.append(drop_zero ? std::string_view(mant).substr(1) : std::string_view(mant));
    out.append(expo);
    right_justify(field, w, out);
}

const char* type_name(const Value& v) {
    switch (v.index()) {
        case 0:
            return "an integer";
        case 1:
            return "a real";
        case 2:
            return "a double precision";
        default:
            return "a text";
    }
}

// One write: walks the layout over the values, building the records in `out`.
class Writer {
public:
    Writer(const Layout& layout, std::span<const Value> values, std::string& out)
        : layout_(layout), values_(values), out_(out) {}

    void run() {
        if (!walk(layout_.nodes, 0)) {
            end_record();
            return;
        }
        while (next_ < values_.size()) {
            if (!layout_.has_data)
                throw Fatal("layout \"" + layout_.text + "\": no data descriptor for the values");
            end_record();
            const std::size_t before = next_;
            const bool more = walk(layout_.nodes, layout_.reversion);
            if (next_ == before)
                throw Fatal(
                    "layout \"" + layout_.text +
                    "\": its last group takes no values, so the values cannot all be written");
            if (!more) break;
        }
        end_record();
    }

private:
    // False when the values ran out at a data descriptor (the write ends there).
    bool walk(const std::vector<Node>& nodes, std::size_t from) {
        for (std::size_t i = from; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            switch (n.kind) {
                case Kind::Group:
                    for (int32_t r = 0; r < n.repeat; ++r)
                        if (!walk(n.children, 0)) return false;
                    break;
                case Kind::A:
                case Kind::I:
                case Kind::F:
                case Kind::E:
                    for (int32_t r = 0; r < n.repeat; ++r) {
                        if (next_ == values_.size()) return false;
                        edit(n, values_[next_++]);
                    }
                    break;
                case Kind::X:
                    pos_ += static_cast<std::size_t>(n.w);
                    break;
                case Kind::T:
                    pos_ = static_cast<std::size_t>(n.w - 1);
                    break;
                case Kind::P:
                    scale_ = n.w;
                    break;
                case Kind::Slash:
                    for (int32_t r = 0; r < n.repeat; ++r) end_record();
                    break;
                case Kind::Literal:
                    put_text(n.text);
                    break;
            }
        }
        return true;
    }

    [[noreturn]] void mismatch(const Node& n, const Value& v) const {
        const char* d = n.kind == Kind::A   ? "A"
                        : n.kind == Kind::I ? "I"
                        : n.kind == Kind::F ? "F"
                                            : "E";
        throw Fatal("layout \"" + layout_.text + "\": " + d + " field given " + type_name(v) +
                    " value (value " + std::to_string(next_) + ")");
    }

    // A field of w columns at the current position, to be filled by the caller.
    char* field(int32_t w) {
        const std::size_t end = pos_ + static_cast<std::size_t>(w);
        if (rec_.size() < end) rec_.resize(end, ' ');
        char* f = rec_.data() + pos_;
        pos_ = end;
        return f;
    }

    void put_text(std::string_view t) {
        // Even an empty text fills the columns passed over up to the current position.
        std::memcpy(field(static_cast<int32_t>(t.size())), t.data(), t.size());
    }

    void edit(const Node& n, const Value& v) {
        switch (n.kind) {
            case Kind::A: {
                const auto* s = std::get_if<std::string_view>(&v);
                if (!s) mismatch(n, v);
                if (n.w == 0)
                    put_text(*s);
                else if (static_cast<int32_t>(s->size()) >= n.w)
                    put_text(s->substr(0, static_cast<std::size_t>(n.w)));
                else
                    right_justify(field(n.w), n.w, *s);
                break;
            }
            case Kind::I: {
                const auto* i = std::get_if<int32_t>(&v);
                if (!i) mismatch(n, v);
                edit_i(field(n.w), n.w, n.d, *i);
                break;
            }
            case Kind::F:
            case Kind::E: {
                double x;
                if (const auto* f = std::get_if<float>(&v))
                    x = static_cast<double>(*f);
                else if (const auto* g = std::get_if<double>(&v))
                    x = *g;
                else
                    mismatch(n, v);
                char* f = field(n.w);
                if (n.kind == Kind::F)
                    edit_f(f, n.w, n.d, scale_, x, scratch_);
                else
                    edit_e(f, n.w, n.d, n.e, scale_, x, layout_.text, scratch_);
                break;
            }
            default:
                break;
        }
    }

    void end_record() {
        out_.append(rec_);
        out_.push_back('\n');
        rec_.clear();
        pos_ = 0;
    }

    const Layout& layout_;
    std::span<const Value> values_;
    std::string& out_;
    std::size_t next_ = 0;
    std::string rec_;
    std::size_t pos_ = 0;
    int32_t scale_ = 0;
    std::string scratch_;
};

}  // namespace

void format_append(std::string& out, std::string_view layout, std::span<const Value> values) {
    Writer(cached_layout(layout), values, out).run();
}

namespace {

// The slot of the stream's word array that holds its name (a std::string owned through
// the stream's callbacks).
int name_slot() {
    static const int slot = std::ios_base::xalloc();  // set once, never changed
    return slot;
}

void name_callback(std::ios_base::event ev, std::ios_base& ios, int slot) {
    void*& word = ios.pword(slot);
    if (word == nullptr) return;
    if (ev == std::ios_base::erase_event) {
        delete static_cast<std::string*>(word);
        word = nullptr;
    } else if (ev == std::ios_base::copyfmt_event) {
        word = new std::string(*static_cast<std::string*>(word));
    }
}

}  // namespace

void name_output(std::ostream& os, const std::string& what) {
    void*& word = os.pword(name_slot());
    if (word == nullptr) {
        word = new std::string(what);
        os.register_callback(name_callback, name_slot());
    } else {
        *static_cast<std::string*>(word) = what;
    }
}

std::string output_name(std::ostream& os) {
    const void* word = os.pword(name_slot());
    return word == nullptr ? std::string("output") : *static_cast<const std::string*>(word);
}

void check_written(std::ostream& os) {
    // A lost line must not pass for a written one (full disk, file never opened).
    if (!os) throw Fatal("output failed: a line could not be written to " + output_name(os));
}

void write_values(std::ostream& os, std::string_view layout, std::span<const Value> values) {
    // The last guard: a result that is not a number never reaches a file (finite.hpp).
    for (std::size_t k = 0; k < values.size(); ++k) {
        const Value& v = values[k];
        const bool finite = std::holds_alternative<float>(v)    ? std::isfinite(std::get<float>(v))
                            : std::holds_alternative<double>(v) ? std::isfinite(std::get<double>(v))
                                                                : true;
        if (!finite) {
            const double x =
                std::holds_alternative<float>(v) ? std::get<float>(v) : std::get<double>(v);
            throw Fatal("value " + std::to_string(k + 1) + " of the line in the layout \"" +
                        std::string(layout) + "\" is " + free_format(x).substr(1) +
                        ", not a finite number; the line is not written");
        }
    }
    std::string out;
    format_append(out, layout, values);
    os.write(out.data(), static_cast<std::streamsize>(out.size()));
    check_written(os);
}

std::vector<std::string> format_records(std::string_view layout, std::span<const Value> values) {
    std::string out;
    format_append(out, layout, values);
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t nl = out.find('\n', start);
        records.emplace_back(out, start, nl - start);
        start = nl + 1;
    }
    return records;
}

std::string free_format_values(std::span<const Value> values) {
    std::string out;
    if (values.empty()) return out;
    char buf[64];
    for (const Value& v : values) {
        out.push_back(' ');
        if (const auto* s = std::get_if<std::string_view>(&v)) {
            out.append(*s);
            continue;
        }
        std::to_chars_result r{};
        if (const auto* i = std::get_if<int32_t>(&v))
            r = std::to_chars(buf, buf + sizeof buf, *i);
        else if (const auto* f = std::get_if<float>(&v))
            r = std::to_chars(buf, buf + sizeof buf, *f);
        else
            r = std::to_chars(buf, buf + sizeof buf, std::get<double>(v));
        out.append(buf, r.ptr);
    }
    return out;
}

}  // namespace textio
