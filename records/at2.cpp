// PEER AT2 records (the NGA layout of the PEER strong-motion database):
//   line 1  a title
//   line 2  what the record is: free text; PEER's own files end it with ", STATION, COMPONENT"
//   line 3  ACCELERATION TIME SERIES IN UNITS OF G
//   line 4  NPTS=  8192, DT=   .0050 SEC      (older files: "  8192   .0050    NPTS, DT")
//   then the samples in g, five to a line, separated by blanks.
// Written here with nine significant digits, 5(1P,E16.8E2): every field begins with a blank
// and a 32-bit sample in cm/s^2 divided by 981 reads back, times 981, to the same 32-bit value
// (nine digits are 5e-9 relative, well inside half the 2^-24 spacing of 32-bit values).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include "records/formats.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"
#include "textio/layout.hpp"

namespace records {

namespace {

constexpr const char* kTitle = "KORVA SIMULATED STRONG MOTION RECORD";
constexpr const char* kUnitsLine = "ACCELERATION TIME SERIES IN UNITS OF G";
constexpr int32_t kMaxDtDecimals = 9;  // DT= takes up to nine decimals before its shortest form

// The cast to unsigned char matters: where char is signed, a byte above 127 is negative, and
// std::toupper is undefined for such a value. Header lines are free text, so bytes like that can
// occur.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Strips blanks and tabs from both ends; a text of nothing else gives an empty string. Once a
// first other character is found there is also a last one, so the second search cannot return
// npos.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") + 1 - a);
}

// A number in Fortran's E or F form ("-.1234567E-03", "1.2D+01", "+5"); false otherwise.
bool parse_number(std::string_view s, double& v) {
    // buf is declared out here because s is made to view it below, and the characters must still
    // exist when from_chars reads them.
    std::string buf;
    // std::from_chars takes a minus sign but no leading plus, and knows E but not Fortran's D
    // before the exponent. Both are adapted first: "1.2D+01" is parsed as "1.2E+01" and gives 12.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.find_first_of("dD") != std::string_view::npos) {
        buf.assign(s);
        std::replace_if(
            buf.begin(), buf.end(), [](char c) { return c == 'd' || c == 'D'; }, 'E');
        s = buf;
    }
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12abc" fails, and isfinite keeps out "inf" and "nan",
    // which from_chars accepts. v may have been overwritten even when the result is false.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

bool parse_count(std::string_view s, int64_t& n) {
    // from_chars stops at the first character that does not belong to an integer, so "8192." fails
    // with its point left over. An empty text, a negative number and one too large for 64 bits
    // fail as well.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size() && n >= 0;
}

// The value after "KEY =" on the line (blanks allowed around '='), up to a blank, comma or
// the end; false when the key is not followed by '='.
bool keyed(const std::string& line, const std::string& key, std::string& value) {
    // Goes on to the next occurrence when the key is not followed by '='. In "8192 .0050 NPTS, DT"
    // neither key is, so both lookups fail and read_at2 turns to the older form.
    for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
        std::size_t i = line.find_first_not_of(' ', at + key.size());
        if (i == std::string::npos || line[i] != '=') continue;
        i = line.find_first_not_of(' ', i + 1);
        if (i == std::string::npos) return false;
        const std::size_t end = line.find_first_of(" ,\t", i);
        value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        // "DT=.0050SEC": the unit written against the number
        const std::size_t letters = value.find("SEC");
        if (letters != std::string::npos) value.erase(letters);
        return true;
    }
    return false;
}

std::vector<std::string> blank_separated(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while ((i = line.find_first_not_of(" \t,", i)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t,", i);
        words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        // After a last word that runs to the end of the line, i becomes npos; the next search then
        // finds nothing and the loop ends.
        i = end;
    }
    return words;
}

}  // namespace

std::string at2_count_line(int64_t npts, double dt) {
    std::string dt_text;
    // Takes the fewest decimals, from four up, that read back as exactly dt. 0.005 passes at once
    // as F8.4; 0.0078125 fails with four, five and six decimals and passes with seven, as F11.7.
    // The width grows with the decimals, so the room before the point stays the same.
    for (int32_t d = 4; d <= kMaxDtDecimals && dt_text.empty(); ++d) {
        std::string t = textio::format("F" + std::to_string(4 + d) + "." + std::to_string(d), dt);
        double back = 0.0;
        // Asterisks are Fortran's sign that a number did not fit its field. The comparison is
        // exact on purpose: a text that is merely close would give the reader another sample
        // interval.
        if (t.find('*') == std::string::npos && parse_number(trim(t), back) && back == dt) {
            // The zero is dropped only where it is the whole integer part: the "0." in "10.0000"
            // follows a digit and stays. Two characters replace two, so the field keeps its width
            // and "  0.0050" becomes "   .0050".
            const std::size_t zero = t.find("0.");
            if (zero != std::string::npos &&
                (zero == 0 || t[zero - 1] == ' ' || t[zero - 1] == '-'))
                t.replace(zero, 2, " .");  // PEER's files drop the zero before the point
            dt_text = t;
        }
    }
    if (dt_text.empty()) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, dt);
        dt_text = textio::format("A8", std::string(buf, end));
    }
    return textio::format("A,I6,A,A,A", "NPTS=", static_cast<int32_t>(npts), ", DT=", dt_text,
                          " SEC");
}

void write_at2(const std::string& path, const std::vector<double>& g, double dt,
               const WriteOptions& w) {
    std::ofstream os = textio::open_output_file(path, "AT2 file");
    // Station and channel go last, after the description, because read_at2 takes the last two
    // comma-separated fields of this line as station and component.
    std::string about = w.description;
    if (!about.empty()) about += ", ";
    about += w.station + ", " + w.channel;
    textio::write(os, "A", kTitle);
    textio::write(os, "A", about);
    textio::write(os, "A", kUnitsLine);
    textio::write(os, "A", at2_count_line(static_cast<int64_t>(g.size()), dt));
    textio::write(os, "5(1P,E16.8E2)", std::span<const double>(g));
    textio::close_output_file(os, "AT2 file \"" + path + "\"");
}

Record read_at2(const std::string& path, const std::string& text) {
    Record rec;
    rec.path = path;
    rec.format = Format::at2;
    std::size_t from = 0;
    // Steps through text by the offset from, shared by the header loop and the sample loop, so the
    // samples begin where the header ended. A last line without a newline is still given, and a
    // carriage return before the newline is dropped.
    auto next_line = [&](std::string& line) {
        if (from >= text.size()) return false;
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        line.assign(text, from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        from = end + 1;
        return true;
    };
    std::string line;
    for (int k = 1; k <= 4; ++k) {
        if (!next_line(line))
            refuse(path, "AT2 file ends after " + std::to_string(k - 1) +
                             " lines, before its four header lines end");
        rec.header.push_back(line);
    }

    const std::string units = upper(rec.header[2]);
    if (units.find("ACCELERATION") == std::string::npos)
        refuse(path,
               "AT2 line 3 \"" + trim(rec.header[2]) + "\" names no acceleration time series");
    if (units.find("UNITS OF G") != std::string::npos) {
        rec.units = "g";
    } else if (units.find("CM/S/S") != std::string::npos ||
               units.find("CM/SEC/SEC") != std::string::npos ||
               units.find("CM/S2") != std::string::npos ||
               units.find("CM/S^2") != std::string::npos) {
        rec.units = "cm/s2";
    } else {
        refuse(path, "AT2 line 3 \"" + trim(rec.header[2]) + "\": units neither G nor CM/S/S");
    }

    const std::vector<std::string> about = [&] {
        std::vector<std::string> fields;
        std::size_t i = 0;
        const std::string& l = rec.header[1];
        for (;;) {
            const std::size_t comma = l.find(',', i);
            // With no further comma, comma is npos and serves as the length, which makes substr
            // run to the end of the line. The last field is therefore stored before the loop is
            // left.
            fields.push_back(trim(l.substr(i, comma == std::string::npos ? comma : comma - i)));
            if (comma == std::string::npos) break;
            i = comma + 1;
        }
        return fields;
    }();
    // Counted from the end, since the free text before them may hold commas itself: "Quake,
    // 1/2/1990, STA, 090" gives station STA and component 090. With fewer than three fields the
    // line is not taken to name them.
    if (about.size() >= 3) {
        rec.station = about[about.size() - 2];
        rec.component = about.back();
    }

    const std::string count_line = upper(rec.header[3]);
    std::string npts_text;
    std::string dt_text;
    // The || stops at the first key found, which can leave dt_text unset, so both keys are looked
    // up again inside. One keyed value without the other is refused rather than tried as the older
    // form.
    if (keyed(count_line, "NPTS", npts_text) || keyed(count_line, "DT", dt_text)) {
        if (!keyed(count_line, "NPTS", npts_text) || !keyed(count_line, "DT", dt_text))
            refuse(path, "AT2 line 4 \"" + trim(rec.header[3]) + "\" lacks NPTS= or DT=");
    } else {
        // the older form: "  8192   .0050    NPTS, DT"
        const std::vector<std::string> words = blank_separated(count_line);
        if (words.size() < 3 || words[2] != "NPTS")
            refuse(path, "AT2 line 4 \"" + trim(rec.header[3]) +
                             "\" is neither \"NPTS= n, DT= dt\" nor \"n dt NPTS, DT\"");
        npts_text = words[0];
        dt_text = words[1];
    }
    int64_t npts = 0;
    if (!parse_count(npts_text, npts))
        refuse(path, "AT2 line 4: NPTS \"" + npts_text + "\" is not a whole number of samples");
    if (!parse_number(dt_text, rec.dt) || !(rec.dt > 0.0))
        refuse(path, "AT2 line 4: DT \"" + dt_text + "\" is not a sample interval (s, > 0)");

    // NPTS is just a claim of the header at this point. The cap of 2^24 samples (128 MiB of
    // doubles) keeps a wrong count from reserving huge memory; a longer record still grows as it
    // is read.
    rec.samples.reserve(static_cast<std::size_t>(std::min<int64_t>(npts, int64_t{1} << 24)));
    int64_t line_no = 4;
    while (next_line(line)) {
        ++line_no;
        std::size_t i = 0;
        while ((i = line.find_first_not_of(" \t", i)) != std::string::npos) {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            double v = 0.0;
            if (!parse_number(std::string_view(line).substr(i, end - i), v))
                refuse(path, "AT2 line " + std::to_string(line_no) + ": \"" +
                                 line.substr(i, end - i) + "\" is not a sample value");
            // Tested before the sample is stored, so reading stops at the first surplus one and
            // the message can name its line.
            if (static_cast<int64_t>(rec.samples.size()) == npts)
                refuse(path, "AT2 line 4 gives NPTS = " + std::to_string(npts) + ", but line " +
                                 std::to_string(line_no) + " holds more samples than that");
            rec.samples.push_back(v);
            i = end;
        }
    }
    // Surplus samples were refused in the loop, so a difference here means that the file holds too
    // few.
    if (static_cast<int64_t>(rec.samples.size()) != npts)
        refuse(path, "AT2 line 4 gives NPTS = " + std::to_string(npts) + ", but the file holds " +
                         std::to_string(rec.samples.size()) +
                         " samples (cut short, or a wrong sample count)");
    return rec;
}

}  // namespace records
