// peakgrid's OpenQuake export: --oq-table FILE.hdf5 --sigma S [--distance-metric M] writes
// the run's computed medians (not the printed log10 values) and the sigma as the table of
// OpenQuake's table GMPE (oq_table/write.hpp): PGA from the pga entry, PGV from the pgv
// entry, SA from the positive periods (pseudo-acceleration at the run's damping, formed
// from Sd or psv when i_type_rs asks for those), each with the site factor of its table;
// PGA and SA in g (981 cm/s^2), PGV in cm/s, whatever the g-units flag.
//
// The grid goes in as its decimal values: maglow, dmag, rlow, rhigh and the periods as the
// shortest decimals of the control file's numbers, the magnitudes rounded to the decimals
// of maglow and dmag (4.5 + 3 x 0.1 is stored as 4.8), the distances log-spaced in double
// precision from rlow to rhigh exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "oq_table/sigma.hpp"
#include "textio/command_line.hpp"
#include "textio/file_names.hpp"

namespace korva {

// The options for the program's option list.
std::vector<textio::OptionSpec> oq_export_options();

struct OqExport {
    std::string path;
    oq_table::SigmaModel sigma;
    std::string metric;  // as given; empty: the distance of the run's source model
};

// From the command line, before anything is read: nothing without --oq-table. Fatal when
// --sigma is missing or unreadable, with --shard (a shard computes part of the grid), when
// --sigma or --distance-metric come without --oq-table, and in a build without HDF5
// ("peakgrid was built without HDF5").
std::optional<OqExport> oq_export_request(const textio::CommandLine& cl,
                                          const textio::ProgramInfo& info);

// The grid of the run as the control file gives it.
struct OqGrid {
    float maglow = 0.0f, dmag = 0.0f;
    int32_t nmag = 0;
    float rlow = 0.0f, rhigh = 0.0f;
    int32_t ndist = 0;
    std::vector<float> periods;  // the period list: negative pgv, 0 pga, positive response
    int32_t i_type_rs = 2;
    float damp = 0.05f;
    float twopi = 0.0f;  // as the run forms omega = twopi / period
    int32_t numsource = 0;
};

// Before any table is computed: Fatal saying why the export cannot be made from this
// grid and period list (no pga or no pgv entry, fewer than 2 periods or periods not
// spanning 0.2 s, fewer than 2 magnitudes or magnitudes that do not increase, i_type_rs
// outside 0 to 2, a sigma file without one of its entries), when the file is an input of
// the run, or when its folder does not exist.
void check_oq_export(const OqExport& oq, const OqGrid& grid, const textio::RunInputs& inputs);

// The table from the computed values and its file. `site_value(t, c)` is the value of
// list entry t at cell c (distance j, magnitude i: c = j * nmag + i, from 0), with its
// table's site factor, in the system's units (cm, s) and before any scale to g.
void write_oq_export(const OqExport& oq, const OqGrid& grid,
                     const std::function<double(int32_t t, int32_t c)>& site_value);

// The distance metric of a run's distances when none is asked for: the distance from the
// point source (rhypo), or, for source model 9, whose path terms add a magnitude-dependent
// depth to r, the distance to the rupture that such an effective depth goes with (rrup).
std::string default_distance_metric(int32_t numsource);

}  // namespace korva
