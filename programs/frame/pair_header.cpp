/*
 * Prints the block of summary lines that opens a distance-magnitude pair, taking the source values
 * from the parameter set, so it has to run after the pair's computation has left them there.
 */
#include "programs/frame/pair_header.hpp"

#include "rvtdsubs/site.hpp"
#include "textio/layout.hpp"

namespace korva {

void write_pair_header(const ParameterSet& p, std::ostream& nout, const std::string& heading,
                       const std::string& time_start, const std::string& column_name) {
    using textio::write;
    const auto& s = p.source_scale_params;
    const float amag = p.magdist.amag;

    write(nout, "A", "");
    write(nout, "A", heading);
    write(nout, "A,1P,3(1X,E10.3)", " r, amag, kappa = ", p.magdist.r, amag, kappa_f(p, amag));
    write(nout, "2X,2A", " Time Start: ", time_start);
    write(nout, "2X,2A", " Column file: ", column_name);
    write(nout, "2X,A,1X,1P,E10.3", " const= ", p.const_params.const_);
    const int32_t numsource = p.source_shape_params.numsource;
    if (numsource == 1 || numsource == 2) {
        // F6.3 stands before 1P because a scale factor also acts on F fields: after 1P an amag of
        // 6.5 would print as 65.000.
        write(nout, "2X,A,F6.3,1P,E9.2,2E10.3,E9.2", " amag, stress, fa, fb, durex= ", amag,
              s.stress, s.fa, s.fb, p.misc.durex);
    } else {
        write(nout, "2X,A,F6.3,1P,2E10.3,E9.2", " amag, fa, fb, durex= ", amag, s.fa, s.fb,
              p.misc.durex);
    }
    write(nout, "2X,A,1P,2(1X,E10.3)", " am0, am0b_m0fa= ", s.am0, s.am0b_m0fa);
}

}  // namespace korva
