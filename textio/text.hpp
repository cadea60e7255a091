// Text routines shared by the parameter file, the control files and the programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textio/freeread.hpp"

namespace textio {

// Passes over `nlines` lines of the input; nothing when nlines <= 0.
void skip(FreeReader& nu, int32_t nlines);

// Collects the leading comment lines of the input into comment[0..ncomments-1], each cut
// or blank-padded to `length` characters. The first line read is always a comment; later
// ones when they begin with '!' or '|'. The first line that is not a comment is left for
// the caller's next read (one step back). The end of the input ends the comments.
void skipcmnt(FreeReader& nu, std::vector<std::string>& comment, int32_t& ncomments,
              std::size_t length = 80);

// Removes leading and trailing blanks in place (the text keeps its length, blank-filled
// at the end) and returns the number of characters left; an all-blank text is unchanged
// and gives 0. Only the space counts as blank.
void trim_c(std::string& cstr, int32_t& nchar);

// Folds a..z to upper case in place; every other character stays.
void upstr(std::string& text);

}  // namespace textio
