// File names typed at the console or read from control files, and the output files of a
// run: opened under the name without its blanks, created or replaced, and closed with a
// check that every line reached the file.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "textio/command_line.hpp"
#include "textio/console.hpp"
#include "textio/file_names.hpp"

namespace textio {

// The text without its leading and trailing blanks (trim_c, then cut to its length).
std::string trimmed(std::string text);

// True when a file of that name (blanks around it ignored) exists and is not a directory.
bool is_existing_file(const std::string& name);

// Opens `name` (blanks around it ignored) for writing, creating or replacing the file.
// Throws Fatal naming `what` and the file when it cannot be opened.
std::ofstream open_output_file(const std::string& name, const std::string& what);

// The same, but a name that is an input of the run is refused before anything is
// opened: Fatal (status 1) with the one line of input_refusal, the input untouched.
std::ofstream open_output_file(const std::string& name, const std::string& what,
                               const RunInputs& inputs);

// Throws Fatal with input_refusal when `name` is an input of the run; nothing otherwise.
void refuse_input(const std::string& name, const std::string& what, const RunInputs& inputs);

// Closes an open output file; throws Fatal naming `what` when a write to it failed.
// Nothing happens when the file is not open.
void close_output_file(std::ofstream& os, const std::string& what);

// The question for a control file: asked until a file of the answered name exists.
struct ExistingFileQuestion {
    std::string_view prompt;           // written as given
    bool cursor_stays = false;         // true: the answer is typed on the prompt's line
    std::string_view default_name;     // taken when the first four characters are blank
    std::string_view missing_message;  // written on a line of its own, then the prompt again
};

// The failure at the end of standard input after answers that named no file: names the
// first name that was not found and the later answers tried (the answers meant for the
// questions after this one, most likely), at most five of them:
//   standard input ended after the parameter file "wna.param" was not found (tried after
//   it: "pc.sum", "y"); nothing computed
Fatal missing_file_end(const std::string& what, const std::vector<std::string>& missing);

// Returns the answered name (its 80-character buffer, or the whole name when it runs on
// past column 80: Console::read_name), or the default name padded to 80. The
// end of standard input throws EndOfInput, so the question never repeats without input.
std::string ask_existing_file(Console& con, const ExistingFileQuestion& q);

// The control file of a batch program: the name given on the command line, which must
// exist (Fatal naming it otherwise; nothing is asked), or the answer to the question.
// The name is blank-padded to 80 characters, as an answer is, and never cut.
std::string control_file_answer(Console& con, const ExistingFileQuestion& q, const CommandLine& cl);

}  // namespace textio
