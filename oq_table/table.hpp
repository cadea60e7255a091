// A ground-motion table in the layout of OpenQuake's table GMPE (GMPETable), and the checks
// that make it usable there.
//
//   OqTable t;                       // axes first, then the values cell by cell
//   t.mw = {5.0, 5.5, 6.0};          // 2 or more, strictly increasing
//   t.distances = {10.0, 31.6, 100}; // km, the same in every magnitude column
//   t.periods = {0.1, 0.2, 1.0};     // s, 2 or more, strictly increasing, spanning 0.2 s
//   t.resize();                      // every value array to its shape, filled with 0
//   t.pga_at(j, i) = ...;            // median PGA in g at distance j, magnitude i
//   check_table(t);                  // Fatal with the first fault, nothing when usable
//
// Medians are linear (OpenQuake takes their natural logarithm): PGA and SA in g, PGV in
// cm/s. The Total arrays hold the total standard deviation of ln Y, of the same shapes.
// Storage is row-major in the file's axis order: PGA, PGV [n_d][n_m]; SA [n_d][n_p][n_m].
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace oq_table {

// OpenQuake prepares SA at this period (s) for every request, PGA included: a table whose
// periods do not span it cannot be used at all.
constexpr double kPreparedPeriod = 0.2;

struct OqTable {
    std::vector<double> mw;                              // n_m moment magnitudes
    std::vector<double> distances;                       // n_d distances, km
    std::vector<double> periods;                         // n_p oscillator periods, s
    std::vector<double> pga, pgv, sa;                    // medians: g, cm/s, g
    std::vector<double> total_pga, total_pgv, total_sa;  // sigma of ln Y

    std::size_t n_m() const { return mw.size(); }
    std::size_t n_d() const { return distances.size(); }
    std::size_t n_p() const { return periods.size(); }

    // Gives every value array the shape of the axes, all values 0.
    void resize();

    double& pga_at(std::size_t j, std::size_t i) { return pga[j * n_m() + i]; }
    double& pgv_at(std::size_t j, std::size_t i) { return pgv[j * n_m() + i]; }
    double& sa_at(std::size_t j, std::size_t k, std::size_t i) {
        return sa[(j * n_p() + k) * n_m() + i];
    }
    double& total_pga_at(std::size_t j, std::size_t i) { return total_pga[j * n_m() + i]; }
    double& total_pgv_at(std::size_t j, std::size_t i) { return total_pgv[j * n_m() + i]; }
    double& total_sa_at(std::size_t j, std::size_t k, std::size_t i) {
        return total_sa[(j * n_p() + k) * n_m() + i];
    }
};

// Why a list of oscillator periods (s, any order) cannot make a usable table: none at all,
// only one (OpenQuake interpolates between two), or kPreparedPeriod outside their range.
// Empty when they can.
std::string period_range_fault(const std::vector<double>& periods);

// Throws textio::Fatal with the first reason the table is unusable: fewer than 2
// magnitudes (OpenQuake interpolates between two), a magnitude not above the one before, distances
// not positive and increasing, a period fault as above or periods not increasing, an array of the
// wrong size, or a median or sigma that is not finite and > 0 (named with its magnitude, distance
// and period). The message begins with `what` and ": ".
void check_table(const OqTable& table, const std::string& what = "OpenQuake table");

}  // namespace oq_table
