// The parameter-file reader and its echo, for both families of programs; a file that is
// read is then taken through the model for one pair (M 6 at 10 km): the spectrum at a few
// frequencies and, for the time-domain family, the record layout.
#include <memory>
#include <sstream>

#include "acc_ts/acc_ts.hpp"
#include "fuzz_support.hpp"
#include "korva/parameter_set.hpp"
#include "rvtdsubs/params.hpp"
#include "rvtdsubs/source.hpp"
#include "rvtdsubs/spect_amp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = korva_fuzz::scratch_path("fuzz.params");
    korva_fuzz::write_file(path, korva_fuzz::as_text(data, size));
    for (int32_t tdflag : {0, 1}) {
        korva_fuzz::refusals_allowed([&] {
            auto p = std::make_unique<korva::ParameterSet>();
            korva::get_params(*p, path, tdflag);
            std::ostringstream echo;
            korva::write_params(*p, echo, tdflag);

            p->magdist.r = 10.0f;
            p->magdist.amag = 6.0f;
            p->misc.new_mr = 1;
            p->const_params.igm_or_osc = 1;
            p->const_params.idisvelacc = 2;
            if (tdflag == 1) {
                int32_t nstart = 0, nstop = 0, npw2 = 0;
                float te = 0.0f;
                korva::get_npts(*p, nstart, nstop, npw2, te);
            } else {
                korva::spect_scale(*p);
            }
            korva::const_am0_gsprd(*p);
            for (float f : {0.0f, 0.1f, 1.0f, 10.0f, 100.0f}) korva::spect_amp(*p, f);
        });
    }
    return 0;
}
