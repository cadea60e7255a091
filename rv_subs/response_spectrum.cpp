#include "rv_subs/response_spectrum.hpp"

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

#include "recipes/parallel.hpp"
#include "rv_subs/gm_rv.hpp"
#include "rvtdsubs/source.hpp"

namespace korva {

namespace {

constexpr int32_t kGroundPeaks = 3;  // pgd, pgv, pga

// gm_rv (or its grid form) for ordinate o on p; the by-products copied right after.
RvRow compute_row(ParameterSet& p, const RvOrdinate& o, RvMomentsMode mode, const MomentGrid& grid,
                  std::ostringstream& console) {
    RvRow row;
    row.ordinate = o;
    try {
        p.const_params.igm_or_osc = o.igm_or_osc;
        if (o.oscillator()) {
            p.rs.perosc = o.perosc;
        } else {
            p.const_params.idisvelacc = o.idisvelacc;
        }
        if (mode == RvMomentsMode::grid) {
            // the grid holds the spectrum; the pair's source values are this set's own
            set_pi(p);
            spect_scale(p, console);
            const_am0_gsprd(p);
            gm_rv_grid(p, grid, row.peak, console);
        } else {
            gm_rv(p, row.peak, console);
        }
        if (o.oscillator()) {
            row.freq = 1.0f / o.perosc;
            row.omega = p.const_params.twopi / o.perosc;
            row.psa = row.omega * row.peak;
            row.sd = row.peak / row.omega;
        }
        row.domfreq = p.misc.domfreq;
        row.durex = p.misc.durex;
        row.eps = p.rv.eps;
        row.xi = p.rv.xi;
        row.nx = p.rv.nx;
        row.nz = p.rv.nz;
        row.pk_rms = p.rv.pk_rms;
        row.zupusd = p.rv.zupusd;
        row.arias = p.rv.arias;
    } catch (...) {
        row.failure = std::current_exception();
    }
    row.console += console.str();
    return row;
}

// A row and, on a worker, the worker's parameter set after it.
struct Computed {
    RvRow row;
    std::unique_ptr<ParameterSet> state;
};

}  // namespace

std::vector<RvOrdinate> peaks_then_periods(std::span<const float> periods) {
    std::vector<RvOrdinate> v;
    v.reserve(kGroundPeaks + periods.size());
    for (int32_t k = 0; k < kGroundPeaks; ++k) v.push_back({1, k, 0.0f});
    for (float per : periods) v.push_back({2, 0, per});
    return v;
}

RvOrdinate ordinate_of_period(float period) {
    if (period > 0.0f) return {2, 0, period};
    return {1, period < 0.0f ? 1 : 2, period};
}

std::vector<RvRow> response_spectrum(ParameterSet& p, std::span<const RvOrdinate> ordinates,
                                     const RvRunSettings& settings, const RvRowReady& ready) {
    const auto n = static_cast<int32_t>(ordinates.size());
    std::vector<RvRow> rows;
    if (n == 0) return rows;
    rows.reserve(ordinates.size());

    // In grid mode one grid serves every ordinate of the pair.
    MomentGrid grid;
    std::string grid_console;
    if (settings.moments == RvMomentsMode::grid) {
        std::ostringstream console;
        std::exception_ptr failure;
        try {
            build_moment_grid(p, p.rs.damp, grid, console);
        } catch (...) {
            failure = std::current_exception();
        }
        grid_console = console.str();
        if (failure) {
            RvRow row;
            row.ordinate = ordinates[0];
            row.console = grid_console;
            row.failure = failure;
            if (ready) ready(0, row);
            rows.push_back(std::move(row));
            return rows;
        }
    }

    bool failed = false;
    auto keep = [&](int32_t k, RvRow& row) {
        if (failed) return;  // nothing after a failed ordinate is kept
        failed = static_cast<bool>(row.failure);
        if (ready) ready(k, row);
        rows.push_back(std::move(row));
    };

    const int32_t threads = std::clamp(settings.threads, int32_t{1}, n);
    if (threads == 1) {
        // On p itself: the state each ordinate leaves is the next one's.
        std::ostringstream console;  // one buffer for all: streams are costly to construct
        for (int32_t k = 0; k < n && !failed; ++k) {
            console.str("");
            RvRow row = compute_row(p, ordinates[static_cast<std::size_t>(k)], settings.moments,
                                    grid, console);
            if (k == 0) row.console.insert(0, grid_console);
            keep(k, row);
        }
        return rows;
    }

    std::vector<std::unique_ptr<ParameterSet>> workers;
    for (int32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<ParameterSet>(p));
    recipes::ordered_parallel(
        n, threads,
        [&](int32_t k, int32_t w) {
            ParameterSet& pw = *workers[static_cast<std::size_t>(w)];
            std::ostringstream console;
            Computed c{compute_row(pw, ordinates[static_cast<std::size_t>(k)], settings.moments,
                                   grid, console),
                       nullptr};
            if (k == 0) c.row.console.insert(0, grid_console);
            // what the serial run leaves in p after this ordinate
            if (!c.row.failure) c.state = std::make_unique<ParameterSet>(pw);
            return c;
        },
        [&](int32_t k, Computed& c) {
            if (!failed && c.state) p = *c.state;
            keep(k, c.row);
        },
        n);  // every row is kept: no window to hold a worker back
    return rows;
}

void rethrow_row_failure(const std::vector<RvRow>& rows) {
    for (const RvRow& row : rows)
        if (row.failure) std::rethrow_exception(row.failure);
}

}  // namespace korva
