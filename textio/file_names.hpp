// File names as a run reads them, prints them and compares them.
//
// Names are read from whole lines (console answers, control-file lines). A name that ends
// within the first 80 columns is read into an 80-character buffer like every text line;
// a name that runs on past column 80 (a long absolute path) is kept whole, so that the
// file opened is the file named. The layouts that print a name keep their 80-character
// field: printed_name cuts a longer name to it.
//
// The files a run reads (its parameter file, control file, the tables gridquot divides)
// are its inputs; no output file of the run may replace one of them. Two names are the
// same file when the filesystem says so, so ./x.params and x.params are one file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace textio {

// Width of a file name in the 80-character buffers of text lines.
inline constexpr std::size_t kNameField = 80;

// The name held by a line: the line cut or blank-padded to kNameField characters, unless
// column 80 holds a non-blank character and the line goes on after it: then the whole
// line without its trailing blanks (longer than kNameField). A line whose first 80
// columns end in a blank reads exactly as an 80-character buffer, whatever follows.
std::string name_buffer(const std::string& line);

// The part of a name that a layout prints in its 80-character field: the first
// kNameField characters (the whole name when shorter).
std::string printed_name(const std::string& name);

// True when the two names (blanks around them ignored) name the same file: the same file
// on disk when both exist (std::filesystem::equivalent, so links and relative names are
// seen through); otherwise the same absolute path, lexically normalised, when neither
// exists. A name that exists is never the same file as one that does not. An empty name
// is no file.
bool same_file(const std::string& a, const std::string& b);

// The input files of one run, each with what it is ("parameter file", "control file",
// "table"), and the outputs already named in it. Output files are checked against them
// before they are opened: no output replaces an input, and two outputs of one run never
// share a name.
class RunInputs {
public:
    // Registers an input (blanks around the name ignored); an empty name is not kept.
    void add(const std::string& name, const std::string& what);
    // Registers an output of the run once it is named (the summary file, a column file).
    void add_output(const std::string& name, const std::string& what);
    // The registered input or output that `name` is the same file as, or nullptr.
    struct Input {
        std::string name;  // trimmed, as registered
        std::string what;
        bool output = false;
    };
    const Input* find(const std::string& name) const;

private:
    std::vector<Input> inputs_;
};

// The one line that refuses an output file named like an input of the run:
// `summary file "x.params" is the parameter file "x.params" of this run: not overwritten`,
// or like another output of the run:
// `column file "x.sum" is the summary file "x.sum" of this run: two outputs of one run
// never share a name`.
std::string input_refusal(const std::string& name, const std::string& what,
                          const RunInputs::Input& input);

}  // namespace textio
