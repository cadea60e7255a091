/*
 * Declares the --peak-calculator option and turns its checked text into a PeakCalculator.
 */
#include "rv_subs/peak_calculator_option.hpp"

namespace korva {

textio::OptionSpec peak_calculator_option_entry() {
    return {"peak-calculator", "NAME", "peak factor: clh56 (default), d64, v75, dk85 or tm87"};
}

PeakCalculator peak_calculator_option(const textio::CommandLine& cl,
                                      const textio::ProgramInfo& info) {
    const std::string name = textio::option_choice(
        cl, info, "peak-calculator", {"clh56", "d64", "v75", "dk85", "tm87"}, "clh56");
    // Dereferenced without a check, so every choice listed above must also be in kCalculatorNames;
    // a name missing there yields nullopt.
    return *peak_calculator_from_name(name);
}

}  // namespace korva
