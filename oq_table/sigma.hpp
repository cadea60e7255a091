// The total standard deviation of ln Y that a table carries beside its medians, from the
// --sigma value: one number for every intensity measure, or a file of period and sigma.
//
// The file holds one period and one sigma per line, separated by blanks or a comma; blank
// lines and lines starting with "#" or "!" are passed over. A negative period (-1) gives
// the sigma of PGV, period 0 that of PGA, a positive one that of SA at that period:
//
//   # T(s)  sigma of ln Y
//   -1      0.62
//    0      0.65
//    0.1    0.68
//    1.0    0.72
//
// Between two listed periods ln sigma is interpolated linearly in log10 T (as OpenQuake
// interpolates a table's sigma over its periods); outside them no sigma is given.
#pragma once

#include <string>
#include <vector>

namespace oq_table {

class SigmaModel {
public:
    // A constant for every measure; Fatal unless finite and > 0.
    static SigmaModel constant(double sigma);
    // Reads a sigma file; Fatal naming the file and line on a line that is not two numbers,
    // a sigma that is not finite and > 0, or a period given twice.
    static SigmaModel read_file(const std::string& path);
    // The --sigma value: a number is the constant, anything else names the file.
    static SigmaModel from_option(const std::string& value);

    // The sigma for an entry of a period list: negative PGV, 0 PGA, positive SA. Fatal,
    // naming the file, when the file gives none for it.
    double at(double period) const;

private:
    bool constant_ = false;
    double value_ = 0.0;
    std::string file_;
    bool has_pgv_ = false, has_pga_ = false;
    double pgv_ = 0.0, pga_ = 0.0;
    std::vector<double> periods_, sigmas_;  // SA, periods increasing
};

}  // namespace oq_table
