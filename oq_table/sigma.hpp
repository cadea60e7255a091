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
//
// A line "columns ..." before the first value line names other columns:
//
//   columns T sigma          the table above (the default)
//   columns T tau phi        between-event tau and within-event phi of ln Y for each
//                            period: the total sigma = sqrt(tau^2 + phi^2), interpolated as
//                            the table above
//   columns M T sigma        a sigma that depends on magnitude: every magnitude lists the
//                            same periods; sigma is linear in M and linear in log10 T
//                            between the listed points, and held at the end values beyond
//                            them (in M as in T)
//   columns M T tau phi      the same with tau and phi on each line
//
// The table written holds the total sigma only (OpenQuake's Total group), at every
// magnitude of the table; tau and phi are not written apart.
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

    // The sigma for an entry of a period list (negative PGV, 0 PGA, positive SA) at
    // magnitude `magnitude` (unused unless the file's sigma depends on magnitude). Fatal,
    // naming the file, when the file gives none for it.
    double at(double period, double magnitude = 0.0) const;

    // True when the sigma depends on magnitude.
    bool by_magnitude() const { return !magnitudes_.empty(); }

    // The sigmas of one magnitude (or of the whole file): PGV, PGA and SA by period.
    struct Row {
        bool has_pgv = false, has_pga = false;
        double pgv = 0.0, pga = 0.0;
        std::vector<double> periods, sigmas;  // SA, periods increasing
    };

private:
    double row_at(const Row& row, double period, bool hold) const;

    bool constant_ = false;
    double value_ = 0.0;
    std::string file_;
    std::vector<double> magnitudes_;  // increasing; empty: one row for every magnitude
    std::vector<Row> rows_;           // one per magnitude, or one
};

}  // namespace oq_table
