// Record layouts: writes values in the fixed-column notation of the suite's files.
//
// Grammar of a layout (items separated by commas, blanks ignored outside quotes):
//   A        text as given (its whole length, trailing blanks kept)
//   Aw       text in w columns: right-justified when shorter, leftmost w when longer
//   nX       n blanks (move n columns right)
//   Tc       continue at column c (counted from 1), backwards too, overwriting only
//            what is written
//   Iw, Iw.m integer right-justified in w columns, at least m digits
//   Fw.d     fixed point
//   Ew.d     0.ddddE+xx form (1P: d.dddE+xx), Ew.dEe with e exponent digits
//   kP       scale factor for the following E (and F) fields of the same write
//   n(...)   group repeated n times; nA, nI.., nF.., nE.. repeat one descriptor
//   /        end of record
//   'text'   literal text
// A value too wide for its field is written as w asterisks. When the values outlast the
// layout, a new record starts and the layout resumes at its last outermost group (format
// reversion); when they run out, the record ends at the next data descriptor.
//
// Values: integral types (as 32-bit integers), float (real), double (double precision),
// text (std::string, std::string_view, const char*), and spans/vectors of these, which
// stand for their elements in order.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textio {

using Value = std::variant<int32_t, float, double, std::string_view>;

// Names an output stream for the diagnostic of a write that fails on it (for example
// `summary file "run.sum"`); the name goes with the stream when it is moved.
void name_output(std::ostream& os, const std::string& what);
// The name given by name_output; "output" for a stream without one.
std::string output_name(std::ostream& os);

// The records written by one write, each without its newline.
std::vector<std::string> format_records(std::string_view layout, std::span<const Value> values);

namespace detail {
template <class T>
void append_value(std::vector<Value>& out, const T& v);
}  // namespace detail

// The records of one write joined by '\n' (no trailing newline).
template <class... Args>
std::string format(std::string_view layout, const Args&... args);

// Writes the records of one write to `os`, each followed by '\n'.
template <class... Args>
void write(std::ostream& os, std::string_view layout, const Args&... args);

// Free-format output: one blank, then the values separated by blanks; reals in the
// shortest form that reads back to the same 32-bit value, integers plainly.
template <class... Args>
std::string free_format(const Args&... args);

template <class... Args>
void write_free(std::ostream& os, const Args&... args);

}  // namespace textio

#include "textio/layout_impl.hpp"
