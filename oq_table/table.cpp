/*
 * Gives a ground-motion table its array shapes and decides whether OpenQuake could use it. The
 * axes must be set before resize, since they fix the length of the value arrays; the caller then
 * fills the cells and hands the table to check_table. That check goes from the axes to the array
 * sizes to the single values, each stage relying on the one before, and stops at the first fault
 * by throwing Fatal. period_range_fault returns its reason as text instead, so a bare list of
 * periods can be judged before a table exists.
 */
#include "oq_table/table.hpp"

#include <algorithm>
#include <cmath>

#include "textio/csv.hpp"
#include "textio/fatal.hpp"

namespace oq_table {
namespace {

std::string number(double v) { return textio::csv_field(v); }

[[noreturn]] void unusable(const std::string& what, const std::string& why) {
    throw textio::Fatal(what + ": " + why);
}

// Has to pass before require_positive runs on the same array, because that one indexes by the axis
// lengths without looking at the array's own size.
void require_size(const std::string& what, const std::vector<double>& values, std::size_t n,
                  const char* name) {
    if (values.size() != n)
        unusable(what, std::string(name) + " holds " + std::to_string(values.size()) +
                           " values, its axes call for " + std::to_string(n));
}

void require_increasing(const std::string& what, const std::vector<double>& axis, const char* name,
                        const char* unit) {
    // The negated comparison also refuses equal neighbours and NaN, for which > is false. An axis
    // of one value passes, so a minimum length has to be checked elsewhere.
    for (std::size_t k = 1; k < axis.size(); ++k)
        if (!(axis[k] > axis[k - 1]))
            unusable(what, std::string(name) + " " + number(axis[k]) + unit + " does not follow " +
                               number(axis[k - 1]) + unit +
                               " upwards: they must increase strictly");
}

// Every value of one array [n_d][n_k][n_m] finite and > 0; k names the period (SA) or is
// the single column of PGA and PGV.
void require_positive(const std::string& what, const OqTable& t, const std::vector<double>& values,
                      const char* name, bool by_period) {
    const std::size_t n_k = by_period ? t.n_p() : 1;
    for (std::size_t j = 0; j < t.n_d(); ++j)
        for (std::size_t k = 0; k < n_k; ++k)
            for (std::size_t i = 0; i < t.n_m(); ++i) {
                // Distance varies slowest and magnitude fastest. With 2 periods and 3 magnitudes,
                // j = 1, k = 0, i = 2 gives (1 * 2 + 0) * 3 + 2 = 8. With n_k = 1 this is j * n_m
                // + i, the index pga_at uses.
                const double v = values[(j * n_k + k) * t.n_m() + i];
                if (std::isfinite(v) && v > 0.0) continue;
                std::string where = "M " + number(t.mw[i]) + ", " + number(t.distances[j]) + " km";
                if (by_period) where += ", T = " + number(t.periods[k]) + " s";
                unusable(what, std::string(name) + " at " + where + " is " +
                                   (std::isnan(v)   ? std::string("not a number")
                                    : std::isinf(v) ? std::string("infinite")
                                                    : number(v)) +
                                   ": every value must be finite and > 0");
            }
}

}  // namespace

// Earlier contents are overwritten, so this comes before any cell is filled. A cell left at 0
// afterwards is caught by check_table, which wants values above 0.
void OqTable::resize() {
    const std::size_t cells = n_d() * n_m();
    for (auto* v : {&pga, &pgv, &total_pga, &total_pgv}) v->assign(cells, 0.0);
    for (auto* v : {&sa, &total_sa}) v->assign(cells * n_p(), 0.0);
}

std::string period_range_fault(const std::vector<double>& periods) {
    if (periods.empty())
        return "no response-spectral period: OpenQuake prepares SA(" + number(kPreparedPeriod) +
               " s) for every request, PGA included, so a table needs periods spanning " +
               number(kPreparedPeriod) + " s";
    const auto [low, high] = std::minmax_element(periods.begin(), periods.end());
    // Equal ends mean a single period or one value repeated, such as {0.2, 0.2}. This is tested
    // before the span, which a lone 0.2 would otherwise satisfy.
    if (*low == *high)
        return "one response-spectral period (" + number(*low) +
               " s): OpenQuake's table GMPE interpolates SA between periods and gives none "
               "from one, so a table needs 2 or more spanning " +
               number(kPreparedPeriod) + " s";
    // Both ends count: {0.2, 1.0} passes, {0.3, 1.0} does not.
    if (*low <= kPreparedPeriod && kPreparedPeriod <= *high) return {};
    return "the periods " + number(*low) + " to " + number(*high) + " s do not span " +
           number(kPreparedPeriod) + " s: OpenQuake prepares SA(" + number(kPreparedPeriod) +
           " s) for every request, PGA included";
}

void check_table(const OqTable& t, const std::string& what) {
    if (t.mw.empty()) unusable(what, "no magnitude");
    if (t.mw.size() < 2)
        unusable(what,
                 "one magnitude: OpenQuake's table GMPE interpolates between magnitudes "
                 "and gives no value from one, so a table needs 2 or more");
    if (t.distances.empty()) unusable(what, "no distance");
    for (double m : t.mw)
        if (!std::isfinite(m)) unusable(what, "magnitude " + number(m) + " is not finite");
    require_increasing(what, t.mw, "magnitude", "");
    for (double r : t.distances)
        if (!(std::isfinite(r) && r > 0.0))
            unusable(what, "distance " + number(r) + " km is not finite and > 0");
    require_increasing(what, t.distances, "distance", " km");
    // The range fault is found by minimum and maximum, so it can be reported before the order of
    // the periods is known to be right.
    if (const std::string why = period_range_fault(t.periods); !why.empty()) unusable(what, why);
    require_increasing(what, t.periods, "period", " s");
    // The three Total arrays are held to the same shapes and the same positivity as the medians
    // they belong to.
    const std::size_t cells = t.n_d() * t.n_m();
    require_size(what, t.pga, cells, "PGA");
    require_size(what, t.pgv, cells, "PGV");
    require_size(what, t.sa, cells * t.n_p(), "SA");
    require_size(what, t.total_pga, cells, "Total PGA");
    require_size(what, t.total_pgv, cells, "Total PGV");
    require_size(what, t.total_sa, cells * t.n_p(), "Total SA");
    require_positive(what, t, t.pga, "PGA", false);
    require_positive(what, t, t.pgv, "PGV", false);
    require_positive(what, t, t.sa, "SA", true);
    require_positive(what, t, t.total_pga, "Total PGA", false);
    require_positive(what, t, t.total_pgv, "Total PGV", false);
    require_positive(what, t, t.total_sa, "Total SA", true);
}

}  // namespace oq_table
