// The HDF5 file of a table, in the layout OpenQuake's table GMPE (GMPETable) reads:
//
//   Mw            [n_m]            moment magnitudes, strictly increasing
//   Distances     [n_d, 1, n_m]    km, the same in every magnitude column; scalar string
//                                  attribute "metric" (rhypo, rrup, rjb or repi)
//   IMLs/PGA      [n_d, 1, n_m]    median PGA, g
//   IMLs/PGV      [n_d, 1, n_m]    median PGV, cm/s
//   IMLs/SA       [n_d, n_p, n_m]  median SA, g
//   IMLs/T        [n_p]            periods of SA, s
//   Total/PGA, Total/PGV, Total/SA, Total/T   the sigma of ln Y, of the same shapes
//
// Every dataset holds 64-bit IEEE doubles (a 32-bit Mw can put the smallest magnitude of
// the table outside it). No object carries a modification time, so the same table always gives
// the same file, byte for byte.
#pragma once

#include <string>

#include "oq_table/table.hpp"

namespace oq_table {

// True when this build writes HDF5 files (the HDF5 C library was found when it was
// configured).
bool hdf5_available();

// Checks the table (check_table) and writes it to `path`, created or replaced. The file
// appears only when it is whole: it is written under its unfinished name beside it and then
// renamed. Throws textio::Fatal naming the file when it cannot be written, and when this
// build has no HDF5.
void write_oq_table(const std::string& path, const OqTable& table, const std::string& metric);

}  // namespace oq_table
