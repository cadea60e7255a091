// File names typed at the console or read from control files, and the output files of a
// run: opened under the name without its blanks, created or replaced, and closed with a
// check that every line reached the file.
//
// A file replaces an earlier one only when it is complete: an output file is written
// under its unfinished name, NAME.partial in the same folder, and takes its real name
// when close_output_file closes it after the normal end of the file. A run that fails or
// is stopped leaves every earlier file as it was; what it had written stays under the
// unfinished name. A name that is not a regular file (a device such as /dev/null, a
// named pipe) is written directly.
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

// The unfinished name of an output file: "NAME.partial".
std::string unfinished_name(const std::string& path);

// Opens the unfinished file of `path` (no blanks trimmed) on `os`, creating or replacing
// it, and marks the stream with the real name that put_in_place gives it. False when it
// cannot be opened.
bool open_unfinished(std::ofstream& os, const std::string& path);

// Closes the stream (when open) and gives the file it wrote its real name, replacing the
// earlier file of that name. Throws Fatal when the name cannot be given. Nothing but the
// close happens for a stream that open_unfinished did not open.
void put_in_place(std::ofstream& os);

// Opens `name` (blanks around it ignored) for writing, creating or replacing the file
// (under its unfinished name until close_output_file). Throws Fatal naming `what` and the
// file when it cannot be opened.
std::ofstream open_output_file(const std::string& name, const std::string& what);

// The same, but a name that is an input of the run is refused before anything is
// opened: Fatal (status 1) with the one line of input_refusal, the input untouched.
std::ofstream open_output_file(const std::string& name, const std::string& what,
                               const RunInputs& inputs);

// Throws Fatal with input_refusal when `name` is an input of the run; nothing otherwise.
void refuse_input(const std::string& name, const std::string& what, const RunInputs& inputs);

// Closes an open output file and gives it its real name; throws Fatal naming `what` when
// a write to it failed (the file then stays under its unfinished name). Nothing happens
// when the file is not open.
void close_output_file(std::ofstream& os, const std::string& what);

// The last line of an unfinished summary: " *** Run not finished: " and the line that
// the run's end writes on standard error (end_message, fatal.hpp). Called in a catch
// block: writes the line for the exception being handled when `summary` is open, and
// flushes it; never throws.
void note_unfinished(std::ofstream& summary, std::string_view program = {});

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
