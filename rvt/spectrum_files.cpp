/*
 * Reads spectra, response spectra and periods from comma-separated text, and obtains a duration
 * from a parameter file's source and path model. read_csv turns a file into a header and rows with
 * their line numbers; the readers then find their columns by name and pass each value they keep
 * through positive, so that a refusal can name the line. Amplitudes are returned in the file's
 * unit, with in_g telling which. Bad input ends in textio::Fatal. For the model, read_model fills
 * the parameter set that model_duration then scales.
 */
#include "rvt/spectrum_files.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "rvtdsubs/params.hpp"
#include "rvtdsubs/path.hpp"
#include "rvtdsubs/source.hpp"
#include "textio/fatal.hpp"

namespace korva::rvt {
namespace {

// Commas inside quotes belong to the field and a doubled quote stands for one, so a,"b,""c"""
// gives a and b,"c". Blanks around a field are trimmed even if they were quoted. There is always
// at least one field: an empty line gives one empty string.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(field);
    for (std::string& f : out) {
        const auto a = f.find_first_not_of(" \t");
        const auto b = f.find_last_not_of(" \t");
        f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
    }
    return out;
}

struct Csv {
    std::string name;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    // Runs parallel to rows: whatever inserts or removes a row must do the same here, or messages
    // name the wrong line.
    std::vector<int64_t> line_no;  // of each row
    int64_t header_line = 1;
};

// The first line that is not blank becomes the header. Blank lines are skipped but counted, so
// line numbers are those of the file. Rows may differ in length from the header; positive checks
// that when it takes a value. Lines are split one by one, so a quoted field cannot continue on the
// next line.
Csv read_csv(const std::string& name, const std::string& what) {
    std::ifstream in(name);
    if (!in) throw textio::Fatal(name + ": cannot open the " + what);
    Csv csv;
    csv.name = name;
    std::string line;
    int64_t n = 0;
    while (std::getline(in, line)) {
        ++n;
        // Files with CRLF line ends would otherwise keep the carriage return in their last field,
        // and the last header name would not match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (csv.header.empty()) {
            csv.header = split(line);
            csv.header_line = n;
        } else {
            csv.rows.push_back(split(line));
            csv.line_no.push_back(n);
        }
    }
    // The normal end of the file sets the eof and fail bits but not bad, so only a real read error
    // is reported here.
    if (in.bad()) throw textio::Fatal(name + ": the " + what + " cannot be read");
    if (csv.header.empty()) throw textio::Fatal(name + ": the " + what + " is empty");
    return csv;
}

// row is an index into rows, not a line number.
[[noreturn]] void refuse(const Csv& c, std::size_t row, const std::string& why) {
    throw textio::Fatal(c.name + ": line " + std::to_string(c.line_no[row]) + ": " + why);
}

// The order of names decides, not that of the columns: with both freq_hz and frequency_hz present,
// the name listed first is taken. Returns -1 if none matches exactly.
int column(const Csv& c, std::initializer_list<const char*> names) {
    for (const char* n : names)
        for (std::size_t i = 0; i < c.header.size(); ++i)
            if (c.header[i] == n) return static_cast<int>(i);
    return -1;
}

std::string quoted_names(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names) s += std::string(s.empty() ? "" : ", ") + "\"" + n + "\"";
    return s;
}

int need_column(const Csv& c, std::initializer_list<const char*> names) {
    const int k = column(c, names);
    if (k < 0)
        throw textio::Fatal(c.name + ": line 1: no column " + quoted_names(names) +
                            " in the header row");
    return k;
}

bool parse_number(const std::string& s, double& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars does not accept a leading plus sign.
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    // The whole field has to be consumed, so 1.5x is refused; so is a number out of the range of
    // double. The words inf and nan do parse, which is why callers test for finite values
    // themselves.
    return r.ec == std::errc() && r.ptr == e;
}

// The value of `col` in row `row`: a positive finite number.
double positive(const Csv& c, std::size_t row, int col) {
    const auto& fields = c.rows[row];
    // A row may end before the column asked for; without this test the access below would run past
    // its fields.
    if (static_cast<std::size_t>(col) >= fields.size())
        refuse(c, row,
               "has " + std::to_string(fields.size()) +
                   (fields.size() == 1 ? " field, " : " fields, ") +
                   std::to_string(c.header.size()) + " expected");
    const std::string& s = fields[static_cast<std::size_t>(col)];
    const std::string& what = c.header[static_cast<std::size_t>(col)];
    double v = 0.0;
    if (!parse_number(s, v))
        refuse(c, row, what + " \"" + textio::escaped(s) + "\" is not a number");
    if (!std::isfinite(v)) refuse(c, row, what + " = " + s + " is not a finite number");
    if (!(v > 0.0)) refuse(c, row, what + " = " + s + " is not positive");
    return v;
}

// n counts the rows kept, not those read: a skipped 0 Hz row or other measures do not help to
// reach the minimum.
void too_short(const Csv& c, std::size_t n, std::size_t need, const std::string& one,
               const std::string& many) {
    if (n < need)
        throw textio::Fatal(c.name + ": line " +
                            std::to_string(c.rows.empty() ? 1 : c.line_no.back()) + ": " +
                            std::to_string(n) + " " + (n == 1 ? one : many) + ", at least " +
                            std::to_string(need) + " needed");
}

}  // namespace

FasTable read_fas_csv(const std::string& name) {
    const Csv c = read_csv(name, "Fourier spectrum file");
    const int kf = need_column(c, {"freq_hz", "frequency_hz"});
    const int ka = need_column(c, {"fas_cm_s", "fas_g_s", "model_fas_cm_s"});
    FasTable t;
    t.in_g = c.header[static_cast<std::size_t>(ka)] == "fas_g_s";
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        // A first row at 0 Hz is dropped, amplitude unread, since zero has no place on a
        // logarithmic frequency axis. In any later row positive refuses it.
        if (r == 0 && static_cast<std::size_t>(kf) < c.rows[r].size()) {
            double f = -1.0;
            if (parse_number(c.rows[r][static_cast<std::size_t>(kf)], f) && f == 0.0) continue;
        }
        const double f = positive(c, r, kf);
        const double a = positive(c, r, ka);
        if (!t.freq_hz.empty() && !(f > t.freq_hz.back()))
            refuse(c, r,
                   c.header[static_cast<std::size_t>(kf)] + " = " +
                       c.rows[r][static_cast<std::size_t>(kf)] +
                       " does not increase on the line before");
        t.freq_hz.push_back(f);
        t.fas.push_back(a);
    }
    too_short(c, t.freq_hz.size(), kMinSpectrumRows, "frequency", "frequencies");
    return t;
}

PsaTable read_psa_csv(const std::string& name) {
    const Csv c = read_csv(name, "response spectrum file");
    const int kt = need_column(c, {"period_s"});
    const int ka = need_column(c, {"psa_g", "psa_cm_s2"});
    const int km = column(c, {"measure"});
    PsaTable t;
    t.in_g = c.header[static_cast<std::size_t>(ka)] == "psa_g";
    // 0 until two periods have been kept, then 1 for increasing or -1 for decreasing. Either order
    // is accepted but must hold throughout: 0.1, 0.2, 0.15 is refused at the third, as is a
    // repeated period.
    int direction = 0;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        // A row too short to reach the measure column is not skipped; it goes on to positive as a
        // psa row.
        if (km >= 0 && static_cast<std::size_t>(km) < c.rows[r].size() &&
            c.rows[r][static_cast<std::size_t>(km)] != "psa")
            continue;
        const double p = positive(c, r, kt);
        const double a = positive(c, r, ka);
        if (!t.period_s.empty()) {
            const int d = p > t.period_s.back() ? 1 : (p < t.period_s.back() ? -1 : 0);
            if (d == 0 || (direction != 0 && d != direction))
                refuse(c, r,
                       "period_s = " + c.rows[r][static_cast<std::size_t>(kt)] +
                           (direction > 0 ? " does not increase" : " does not decrease") +
                           " on the line before");
            direction = d;
        }
        t.period_s.push_back(p);
        t.psa.push_back(a);
    }
    too_short(c, t.period_s.size(), kMinTargetRows, "target period", "target periods");
    return t;
}

// An argument that opens as a file is read as one; only otherwise is it taken as a list such as
// 0.1,1,10. Periods keep their order and repeats are not refused here.
std::vector<double> read_periods(const std::string& list_or_file) {
    std::vector<double> out;
    std::ifstream in(list_or_file);
    if (in) {
        in.close();
        Csv c = read_csv(list_or_file, "period file");
        int k = column(c, {"period_s"});
        if (k < 0) {  // one period per line, the first line too
            // Without a period_s column the line taken as header is data: it goes back in front of
            // the rows with its line number, and the first column is read. The replaced header
            // then has no measure column, so no row is filtered out.
            c.rows.insert(c.rows.begin(), c.header);
            c.line_no.insert(c.line_no.begin(), c.header_line);
            c.header = {"period_s"};
            k = 0;
        }
        const int km = column(c, {"measure"});
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            // the psa rows of a file with a measure column (korva-rvt's own)
            if (km >= 0 && static_cast<std::size_t>(km) < c.rows[r].size() &&
                c.rows[r][static_cast<std::size_t>(km)] != "psa")
                continue;
            out.push_back(positive(c, r, k));
        }
        if (out.empty()) throw textio::Fatal(list_or_file + ": no period in the period file");
        return out;
    }
    // An empty argument still yields one empty field, which does not parse, so the list returned
    // is never empty.
    for (const std::string& s : split(list_or_file)) {
        double v = 0.0;
        if (!parse_number(s, v) || !std::isfinite(v) || !(v > 0.0))
            throw textio::Fatal("--periods: \"" + textio::escaped(s) +
                                "\" is neither a positive period nor a file");
        out.push_back(v);
    }
    return out;
}

void read_model(ParameterSet& p, const std::string& params) {
    std::ostringstream trace;  // the reader's console lines, not shown
    try {
        get_params(p, params, 0, trace);
    } catch (const textio::Fatal& e) {
        // An exception without a diagnostic would leave the user no message, so it is replaced by
        // one naming the file; others pass on unchanged.
        if (e.diagnostic().empty()) throw textio::Fatal(params + ": not a parameter file");
        throw;
    }
}

// Leaves amag and r set in p, and p scaled for them, after it returns.
float model_duration(ParameterSet& p, float amag, float r) {
    p.magdist.amag = amag;
    p.magdist.r = r;
    std::ostringstream console;
    try {
        spect_scale(p, console);
    } catch (const textio::Fatal& e) {
        // The reason for a failure may be in the exception or only in the captured console text;
        // whichever is used is trimmed of surrounding blanks and line ends.
        std::string text = e.diagnostic().empty() ? console.str() : e.diagnostic();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        const auto first = text.find_first_not_of(" \n");
        text = first == std::string::npos ? std::string() : text.substr(first);
        throw textio::Fatal(text.empty() ? "the source model cannot be scaled" : text);
    }
    // Read after spect_scale, so that fa and fb belong to this magnitude and distance. The result
    // is the source duration plus the path duration at r.
    const auto& sc = p.source_scale_params;
    const auto& pd = p.path_dur_params;
    return dursource(p.source_dur_params.w_fa, sc.fa, p.source_dur_params.w_fb, sc.fb) +
           durpath(r, pd.nknots, pd.rdur.data(), pd.dur.data(), pd.slast,
                   p.source_shape_params.numsource, amag);
}

}  // namespace korva::rvt
