/*
 * Loads one fixed model and pair into a parameter set; for time-domain runs a second call lays out
 * the record and seeds that same set.
 */
#include "bench_model.hpp"

#include <cmath>
#include <iostream>
#include <sstream>

#include "acc_ts/acc_ts.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/source.hpp"

namespace bench {

std::unique_ptr<korva::ParameterSet> generic_rock(int32_t tdflag) {
    auto p = std::make_unique<korva::ParameterSet>();
    std::ostringstream console;
    std::streambuf* const cout_buf = std::cout.rdbuf(console.rdbuf());
    korva::get_params(*p, KORVA_SOURCE_DIR "/examples/wna-generic-rock.params", tdflag);
    std::cout.rdbuf(cout_buf);
    p->magdist.amag = kMagnitude;
    p->magdist.r = kDistanceKm;
    p->misc.new_mr = 1;
    // Time-domain runs skip this because get_npts calls spect_scale itself and RecordSynthesis
    // calls const_am0_gsprd.
    if (tdflag == 0) {
        p->rv.fup = korva::fup_from_filters(*p);
        korva::spect_scale(*p);
        korva::const_am0_gsprd(*p);
    }
    return p;
}

RecordLayout time_domain_layout(korva::ParameterSet& p) {
    RecordLayout l;
    korva::get_npts(p, l.nstart, l.nstop, l.npw2, l.te);
    // The sign and fraction of the seed are dropped, so 123.7 and -123.7 both give -123; a
    // negative iseed makes gasdev discard a waiting spare.
    p.tdsim_params.iseed = -static_cast<int32_t>(std::fabs(p.tdsim_params.seed));
    return l;
}

}  // namespace bench
