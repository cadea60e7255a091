// The model and the magnitude-distance pair that the kernel benchmarks run on: the bundled
// generic-rock parameter file (examples/wna-generic-rock.params) at M 7, R 20 km, with
// the source values of the pair derived as the engines derive them.
#pragma once

#include <cstdint>
#include <memory>

#include "korva/parameter_set.hpp"

namespace bench {

inline constexpr float kMagnitude = 7.0f;
inline constexpr float kDistanceKm = 20.0f;

// A parameter set read from the generic-rock file (the console lines of get_params are
// kept out of the timing table), with amag, r and new_mr = 1 set.
//   tdflag 0 (random vibration): fup from the filters, as the batch programs derive it,
//            and spect_scale, const_am0_gsprd for the pair;
//   tdflag 1 (time domain): nothing more; call time_domain_layout for the record.
std::unique_ptr<korva::ParameterSet> generic_rock(int32_t tdflag);

// The record layout of the pair (get_npts) and the stream seeded from the file's seed.
struct RecordLayout {
    int32_t nstart = 0, nstop = 0, npw2 = 0;
    float te = 0.0f;
};
RecordLayout time_domain_layout(korva::ParameterSet& p);

}  // namespace bench
