// Time-series processing and response spectra of sampled records.
#pragma once

#include "td_subs/acc2vd.hpp"
#include "td_subs/avgsq_realft.hpp"
#include "td_subs/baseline.hpp"
#include "td_subs/mnmax.hpp"
#include "td_subs/rdcalcdp.hpp"
