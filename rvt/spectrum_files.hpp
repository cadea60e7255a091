// The CSV files of korva-rvt and the duration of excitation taken from a model.
//
// A Fourier spectrum file has one header row and one row per frequency. The frequency
// column is `freq_hz` (or `frequency_hz`, spekstat's CSV files), the amplitude column the
// first of `fas_cm_s` (acceleration, cm/s), `fas_g_s` (g s, 981 cm/s^2 per g) and
// `model_fas_cm_s` (spekstat's model spectrum); other columns are passed over. A response
// spectrum file has `period_s` and the first of `psa_g` and `psa_cm_s2`; when it has a
// `measure` column (korva-rvt's own), only its `psa` rows are targets.
// A first row at 0 Hz is passed over (the Fourier spectra of spekstat begin there, and
// the moments take nothing from it); any other value that is not a positive finite
// number, a frequency or period that does not increase strictly (periods may also
// decrease strictly), a row with too few fields, and a file with fewer rows than the
// method needs are refused with the file's name and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korva/parameter_set.hpp"

namespace korva::rvt {

// Fewest rows: a Fourier spectrum (a cubic through its points), a target response spectrum.
inline constexpr std::size_t kMinSpectrumRows = 3;
inline constexpr std::size_t kMinTargetRows = 2;

struct FasTable {
    std::vector<double> freq_hz;
    std::vector<double> fas;  // in the file's unit
    bool in_g = false;        // fas_g_s
};

struct PsaTable {
    std::vector<double> period_s;
    std::vector<double> psa;  // in the file's unit
    bool in_g = false;        // psa_g
};

// Throw textio::Fatal "NAME: line N: ..." (status 1) for a file that cannot be read.
FasTable read_fas_csv(const std::string& name);
PsaTable read_psa_csv(const std::string& name);

// The periods of --periods: a list of numbers separated by commas ("0.1,0.2,1"), or the
// name of a file (a CSV file with a `period_s` column, or one period per line). Each must
// be a positive finite number.
std::vector<double> read_periods(const std::string& list_or_file);

// A parameter file read as the random-vibration programs read it (its console trace
// dropped); Fatal with the reader's refusal.
void read_model(ParameterSet& p, const std::string& params);
// The model's duration of excitation durex (s) for magnitude amag and distance r (km):
// source plus path duration, as the random-vibration engine forms it.
float model_duration(ParameterSet& p, float amag, float r);

}  // namespace korva::rvt
