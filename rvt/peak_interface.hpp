// The peak calculators of the random-vibration engine as this library uses them.
#pragma once

#include "rvt/peak_stub.hpp"
