// SMC time-series files: one sampled series with its text, integer and real headers and
// comment lines, in the fixed-column layout of strong-motion records.
//
// File layout (lines from 1; n = iheader(16) comment lines, npts = iheader(17) samples):
//   1          data-type entry (26 characters) for itype 0..5, else text line 1 (80)
//   2..11      text lines 2..11, 80 characters each
//   12..17     iheader(1..48), 8(I10)
//   18..27     rheader(1..50), 5(E15.7)
//   28..27+n   comment lines, 80 characters each
//   28+n..     the samples, 8(1P,E10.4E1), the last line holding the remainder
// Text line 7 carries the peak of the series: columns 34-41 "pk mtn =", 42-50 the peak in
// 1P,E9.3E1, 51-60 blank.
//
// Header slots are stored 0-based: iheader[k-1] is slot k, rheader[k-1] is slot k.
// Slots used: iheader(16) comment count, iheader(17) sample count, rheader(1) the value
// that marks an undefined real slot, rheader(2) samples per second, rheader(29..32) time
// and value of the maximum, time and value of the minimum (times in s after sample 1).
#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace korva {

inline constexpr int32_t kSmcTextLines = 11;
inline constexpr int32_t kSmcIntSlots = 48;
inline constexpr int32_t kSmcRealSlots = 50;
inline constexpr std::size_t kSmcLineLength = 80;

// Writes the series y(1..iheader(17)) to the file `fname` (created or replaced).
// - y: modified: samples smaller than 1.0E-9 in magnitude are set to 0.0 (after the
//   extremes were taken), so that each fits the one-digit exponent of its field.
// - text: 11 lines (missing lines are taken as blank, each line cut or blank-padded to 80
//   characters); line 7 receives "pk mtn =" and the peak, the sample of largest magnitude
//   (the maximum on a tie).
// - itype: 0..5 selects the data-type entry of line 1, a negative value keeps text line 1.
// - iheader: 48 slots, read only; rheader: 50 slots, slots 29..32 are overwritten.
// - comments: at least iheader(16) lines.
// Writes "  " " Output file name: " and "  " name as two lines to `console`.
// Throws textio::Fatal for itype > 5, fewer than one sample, fewer comment lines than
// iheader(16), or a file that cannot be written.
void smcwrite(const std::string& fname, float* y, std::vector<std::string>& text, int32_t itype,
              const int32_t* iheader, float* rheader, const std::vector<std::string>& comments,
              std::ostream& console = std::cout);

// Reads the SMC file `fname`, keeping the window of `tlength` seconds that starts `tskip`
// seconds after the first sample; tlength < 0 keeps everything after the skip, tlength = 0
// reads the headers only (y untouched). With nskip = trunc(sps*tskip) and
// nread = trunc(sps*tlength) (sps = rheader(2)), nread is cut to npts - nskip when the
// window runs past the end; iheader(17) is set to nread, and y(1..nread) hold the kept
// samples. y grows to hold every sample read (nskip + nread of them); when the skip reaches
// or passes the end, nread = npts - nskip <= 0 and y holds the record as read, unshifted.
// When rheader(2) equals rheader(1) (undefined sampling rate) the result is iheader(17) = 2
// and y(1) = y(2) = 0 whatever the window.
// text gets 11 lines of 80 characters, comments the iheader(16) comment lines.
// Throws textio::Fatal for a file that cannot be opened, ends early or holds a field that
// cannot be read, and for a tskip that skips a negative number of samples (the window
// cannot start before sample 1; a small negative tskip whose count truncates to 0 reads
// from the first sample).
void smcread(const std::string& fname, float tskip, float tlength, std::vector<float>& y,
             std::vector<std::string>& text, std::array<int32_t, kSmcIntSlots>& iheader,
             std::array<float, kSmcRealSlots>& rheader, std::vector<std::string>& comments);

}  // namespace korva
