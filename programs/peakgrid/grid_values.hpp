// The values a peakgrid run computed, as numbers rather than table lines: the grid of
// magnitudes and distances and, for every table, the motion at every cell before the
// log10 that the table file prints. The CSV files of the run are written from it, and an
// exporter can take it as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// One entry of the period list and its values.
struct GridTable {
    float period = 0.0f;   // s: negative for pgv, 0 for pga, positive for the oscillator
    std::string measure;   // "pgv", "pga", "sd", "psv" or "psa"
    std::string unit;      // "cm/s", "cm/s2", "g" or "cm"
    float damping = 0.0f;  // fraction of critical (oscillator tables; 0 otherwise)
    float amp_zel = 1.0f;  // site factor of V2 relative to V1
    float scale = 1.0f;    // 1, or 1/981 for accelerations in g
    // Per cell c = j * nmag + i (distance j, magnitude i, from 0): scale * amp_zel * the
    // engine's value, the number whose log10 the table holds.
    std::vector<float> values;
};

struct GridValues {
    std::vector<float> magnitudes;  // amag(i) = maglow + i dmag
    std::vector<float> distances;   // km, r(j) = rlow 10^(j dlogr)
    std::vector<GridTable> tables;  // in list order, those computed

    std::size_t cell(std::size_t j, std::size_t i) const { return j * magnitudes.size() + i; }
};

}  // namespace korva
