// Fields of a text line, split as free-format input splits values: the file names of a
// control line.
#pragma once

#include <cstdint>
#include <string>

namespace korva {

// Replaces each tab among the first n characters of `text` by a blank.
void rmv_tabs(std::string& text, int32_t n);

// Extracts field number n (from 1) of the first ncstr_in characters of `text`.
// - Tabs count as blanks. Fields begin after the first '=' (at the start without one) and
//   end at position `last`, the last character that is neither a blank nor a comma.
// - Fields are separated by blanks or by one comma: blanks, then a comma, then blanks form
//   one separator; two commas with only blanks between them enclose an empty field.
// - A field containing '>' starts after its first '>'.
// Outputs: `field` gets the field's text, cut or blank-padded to its length on entry (its
// declared length); nc_field the full length of the field (0 for an empty field or when
// the text ends before field n); field_start and field_end its first and last positions
// in the text, counted from 1 (field_end = field_start - 1 for an empty field, and both 0
// when the text ends before field n).
// The text may hold at most 300 characters: a longer ncstr_in writes a warning to the
// console and ends the run (textio::Fatal).
void rcc(int32_t n, const std::string& text, int32_t ncstr_in, std::string& field,
         int32_t& nc_field, int32_t& field_start, int32_t& field_end);

}  // namespace korva
