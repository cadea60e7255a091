// The peak calculators of the random-vibration engine as this library uses them.
#pragma once

#include "rv_subs/peak_calculators.hpp"
