#include "programs/peakcalc/peakcalc_steps.hpp"

namespace korva {

// TODO(peakcalc steps): the four steps below are placeholders that do nothing, so that
// the run frame works end to end (header, echo, pair header, timing lines) before the
// random-vibration steps are written.

void PeakcalcSteps::after_echo(ParameterSet&, FrameState&) {
    // TODO(peakcalc steps): fup dialogue.
}

void PeakcalcSteps::open_pair_files(ParameterSet&, FrameState&) {
    // TODO(peakcalc steps): psv column file; set st.column_file_name to its trimmed name;
    // then peak_motion_dialogue(st).
}

void PeakcalcSteps::compute_pair(ParameterSet&, FrameState&) {
    // TODO(peakcalc steps): pgd, pgv, pga from gm_rv.
}

void PeakcalcSteps::write_pair_results(ParameterSet&, FrameState&) {
    // TODO(peakcalc steps): result lines, response spectra, close the psv column file,
    // then finish_peak_motion_file(p, st, pga, pgv, pgd).
}

}  // namespace korva
