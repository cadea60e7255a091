/*
 * Turns the values of a peakgrid run into the HDF5 table that OpenQuake's table GMPE reads. The
 * request comes from the command line, the check refuses a grid the table cannot hold, and the
 * write fills the table cell by cell. The check and the write get their magnitudes and period
 * entries from the same helpers, so what was checked is what is stored. The write does not test
 * again: it passes the pga and pgv entries on as indices, so the check must have run first.
 */
#include "programs/peakgrid/oq_export.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "korva/units.hpp"
#include "oq_table/table.hpp"
#include "oq_table/write.hpp"
#include "textio/csv.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"

namespace korva {
namespace {

constexpr double kOqDamping = 0.05;  // OpenQuake's SA is 5 %-damped
constexpr int kMaxGridDecimals = 9;  // beyond the digits a float carries

// Never returns, so the code after a call can rely on the refused condition being false.
[[noreturn]] void refuse(const std::string& why) {
    throw textio::Fatal("peakgrid: --oq-table cannot be written: " + why);
}

// The shortest decimal that reads back as the float, in fixed notation.
std::string decimal_text(float v) {
    char buf[64];
    // to_chars writes no terminating zero, so the string ends at res.ptr. The buffer holds any
    // finite float: fixed notation needs about 50 characters at most.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

// Widening a float directly keeps its binary error: 0.1f becomes 0.10000000149. Going through the
// text gives the double 0.1.
double decimal_value(float v) { return std::stod(decimal_text(v)); }

// 0.25f gives "0.25" and so 2; 5.0f gives "5", without a point, and so 0.
int decimals_of(float v) {
    const std::string s = decimal_text(v);
    const std::size_t dot = s.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
}

// The double nearest to the decimal with `decimals` digits after the point that is
// nearest to v.
double rounded_decimal(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, kMaxGridDecimals), v);
    return std::stod(buf);
}

// Each magnitude is formed from its index, not by a running sum, so rounding errors do not build
// up. With maglow 5 and dmag 0.25 the larger count of decimals is 2, and index 1 gives 5.25.
std::vector<double> magnitudes(const OqGrid& g) {
    const int decimals = std::max(decimals_of(g.maglow), decimals_of(g.dmag));
    const double low = decimal_value(g.maglow), step = decimal_value(g.dmag);
    std::vector<double> mw;
    for (int32_t i = 0; i < g.nmag; ++i) mw.push_back(rounded_decimal(low + i * step, decimals));
    return mw;
}

std::vector<double> distances(const OqGrid& g) {
    const double low = decimal_value(g.rlow), high = decimal_value(g.rhigh);
    // From 1 to 100 with ndist 3 the step is 2 / 2 = 1 decade: 1, 10, 100. Needs positive ends and
    // ndist of at least 2.
    const double dlogr = std::log10(high / low) / (g.ndist - 1);
    std::vector<double> r;
    for (int32_t j = 0; j < g.ndist; ++j) r.push_back(low * std::pow(10.0, j * dlogr));
    // The power can miss rhigh by a rounding error, so both ends are set outright.
    r.front() = low;
    r.back() = high;
    return r;
}

// The list entries that the table takes: the first pgv and pga entries and the first entry
// of each positive period, periods increasing; -1 where there is none.
struct Entries {
    int32_t pgv = -1, pga = -1;
    // Runs parallel to periods: sa[k] is the list entry whose period is periods[k].
    std::vector<int32_t> sa;  // list entries, by increasing period
    std::vector<double> periods;
};

// The list -1, 0, 1.0, 0.2, 1.0 gives pgv 0, pga 1, sa {3, 2} and periods {0.2, 1.0}; the second
// 1.0 is dropped.
Entries entries_of(const OqGrid& g) {
    Entries e;
    for (int32_t t = 0; t < static_cast<int32_t>(g.periods.size()); ++t) {
        const float period = g.periods[static_cast<std::size_t>(t)];
        if (period < 0.0f && e.pgv < 0) e.pgv = t;
        if (period == 0.0f && e.pga < 0) e.pga = t;
        if (period > 0.0f && std::none_of(e.sa.begin(), e.sa.end(), [&](int32_t s) {
                return g.periods[static_cast<std::size_t>(s)] == period;
            }))
            e.sa.push_back(t);
    }
    std::sort(e.sa.begin(), e.sa.end(), [&](int32_t a, int32_t b) {
        return g.periods[static_cast<std::size_t>(a)] < g.periods[static_cast<std::size_t>(b)];
    });
    for (int32_t t : e.sa)
        e.periods.push_back(decimal_value(g.periods[static_cast<std::size_t>(t)]));
    return e;
}

}  // namespace

std::vector<textio::OptionSpec> oq_export_options() {
    return {{"oq-table", "FILE", "an OpenQuake GMPE table (HDF5) of the run's medians"},
            {"sigma", "S", "the table's sigma of ln Y: a number, or a file of period and sigma"},
            {"distance-metric", "M", "rhypo, rrup, rjb or repi (default: the run's distance)"}};
}

std::string default_distance_metric(int32_t numsource) { return numsource == 9 ? "rrup" : "rhypo"; }

std::optional<OqExport> oq_export_request(const textio::CommandLine& cl,
                                          const textio::ProgramInfo& info) {
    if (!cl.has("oq-table")) {
        // Without this a forgotten --oq-table would leave the other two options silently without
        // effect.
        for (const char* name : {"sigma", "distance-metric"})
            if (cl.has(name))
                throw textio::UsageFailure(info.name + ": --" + name + " goes with --oq-table",
                                           textio::usage_line(info));
        return std::nullopt;
    }
    if (!oq_table::hdf5_available()) throw textio::Fatal("peakgrid was built without HDF5");
    OqExport oq;
    oq.path = cl.value("oq-table");
    if (oq.path.empty())
        throw textio::UsageFailure(info.name + ": --oq-table needs a file name",
                                   textio::usage_line(info));
    // Left empty when not given, since the source model that decides the default is not known yet.
    if (cl.has("distance-metric"))
        oq.metric = textio::option_choice(cl, info, "distance-metric",
                                          {"rhypo", "rrup", "rjb", "repi"}, "rhypo");
    // refused before the run makes its shard folder
    if (cl.has("shard")) refuse("a shard computes part of the grid; export from the whole run");
    if (!cl.has("sigma"))
        refuse("no --sigma: give the total sigma of ln Y, a number or a file of period and sigma");
    oq.sigma = oq_table::SigmaModel::from_option(cl.value("sigma"));
    return oq;
}

void check_oq_export(const OqExport& oq, const OqGrid& g, const textio::RunInputs& inputs) {
    textio::refuse_input(oq.path, "OpenQuake table file", inputs);
    // A bare file name has an empty parent path and means the current folder, so it passes.
    const std::filesystem::path folder = std::filesystem::path(oq.path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder))
        refuse("the folder " + folder.string() + " of " + oq.path + " does not exist");
    const Entries e = entries_of(g);
    if (e.pga < 0) refuse("the period list has no pga entry (period 0) for IMLs/PGA");
    if (e.pgv < 0) refuse("the period list has no pgv entry (negative period) for IMLs/PGV");
    // Sees the periods with duplicates dropped, so a period listed twice counts once.
    if (const std::string why = oq_table::period_range_fault(e.periods); !why.empty()) refuse(why);
    if (g.nmag < 2)
        refuse("nmag = " + std::to_string(g.nmag) +
               ": OpenQuake's table GMPE interpolates between magnitudes and gives no value "
               "from one; give 2 or more");
    // Tested on the rounded values that will be stored. A dmag of zero or below fails, and the
    // negated comparison also catches NaN.
    const std::vector<double> mw = magnitudes(g);
    for (std::size_t i = 1; i < mw.size(); ++i)
        if (!(mw[i] > mw[i - 1]))
            refuse("the magnitudes do not increase (dmag = " + decimal_text(g.dmag) +
                   "): OpenQuake's Mw must increase strictly");
    if (g.i_type_rs < 0 || g.i_type_rs > 2)
        refuse("i_type_rs = " + std::to_string(g.i_type_rs) + " gives no response value for SA");
    // The results are dropped: the calls are there to make a sigma file that lacks a period fail
    // before the run computes anything.
    for (const float period : g.periods)
        oq.sigma.at(decimal_value(period), mw.empty() ? 0.0 : mw.front());
    // Compared as decimals, because 0.05f widened to double is not equal to 0.05. Another damping
    // gets a note only, and the export goes on.
    if (decimal_value(g.damp) != kOqDamping)
        std::cerr << "peakgrid: note: the SA of " << oq.path << " are at damping "
                  << decimal_text(g.damp) << "; OpenQuake reads SA as 5 %-damped\n";
}

void write_oq_export(const OqExport& oq, const OqGrid& g,
                     const std::function<double(int32_t t, int32_t c)>& site_value) {
    const Entries e = entries_of(g);
    oq_table::OqTable t;
    t.mw = magnitudes(g);
    t.distances = distances(g);
    t.periods = e.periods;
    // Takes no sizes, so the three axes must be set before it.
    t.resize();
    // the sigma of each measure at each magnitude, the same at every distance
    std::vector<double> sigma_pga, sigma_pgv, sigma_sa;
    for (const double m : t.mw) {
        sigma_pga.push_back(oq.sigma.at(0.0, m));
        sigma_pgv.push_back(oq.sigma.at(-1.0, m));
        // Flat, all periods of one magnitude together: with 3 periods, magnitude 2 and period 1
        // are at 2 * 3 + 1 = 7.
        for (double period : t.periods) sigma_sa.push_back(oq.sigma.at(period, m));
    }
    for (std::size_t j = 0; j < t.n_d(); ++j)
        for (std::size_t i = 0; i < t.n_m(); ++i) {
            // Magnitude runs fastest, as site_value expects: with 5 magnitudes, distance 2 and
            // magnitude 3 are cell 13.
            const auto c = static_cast<int32_t>(j * t.n_m() + i);
            t.pga_at(j, i) = site_value(e.pga, c) / kGalPerG;
            t.pgv_at(j, i) = site_value(e.pgv, c);
            t.total_pga_at(j, i) = sigma_pga[i];
            t.total_pgv_at(j, i) = sigma_pgv[i];
            for (std::size_t k = 0; k < t.n_p(); ++k) {
                // k counts the sorted table periods, entry the control file's list; site_value and
                // g.periods need the latter.
                const int32_t entry = e.sa[k];
                // omega as the run forms it; the value is Sd, psv or psa by i_type_rs
                const double omega =
                    static_cast<double>(g.twopi / g.periods[static_cast<std::size_t>(entry)]);
                double psa = site_value(entry, c);
                // At period 0.5 omega is about 12.57, so an Sd of 2 cm becomes about 316 cm/s^2.
                // Type 2 is already psa and passes unchanged.
                if (g.i_type_rs == 0) psa *= omega * omega;
                if (g.i_type_rs == 1) psa *= omega;
                t.sa_at(j, k, i) = psa / kGalPerG;
                t.total_sa_at(j, k, i) = sigma_sa[i * t.n_p() + k];
            }
        }
    // Called once every cell is filled, so an exception from site_value ends the export before the
    // writer is reached.
    oq_table::write_oq_table(oq.path, t,
                             oq.metric.empty() ? default_distance_metric(g.numsource) : oq.metric);
}

}  // namespace korva
