/*
 * Describes the parameter file as one table of steps: lines to skip, groups of values to read, and
 * lists that begin with their count. Each field carries its name and a function that finds its
 * place in a ParameterSet, so reading, lookup by name and checking can share one description.
 * Steps are marked common, rv or td, and a tdflag selects the ones that apply to a program. The
 * table is built once and stays constant; the lookups hand out pointers into it and compare fields
 * by address.
 */
#include "rvtdsubs/param_layout.hpp"

#include <cstring>
#include <sstream>

#include "rvtdsubs/input_rules.hpp"
#include "textio/layout.hpp"

namespace korva {

namespace {

using Target = textio::FreeReader::Target;

// A single value and an element of a list, stored at the member `where` of a ParameterSet.
#define KORVA_REAL(name, where)                                                    \
    LayoutField {                                                                  \
#name, false, [](ParameterSet & p, int32_t) -> Target { return &p.where; } \
    }
// The flag true marks an integer field, and the pointer returned must match the type of the
// member. The index argument is there only so that single values and list elements share one
// signature.
#define KORVA_INTEGER(name, where)                                                \
    LayoutField {                                                                 \
#name, true, [](ParameterSet & p, int32_t) -> Target { return &p.where; } \
    }
// The last flag marks a list element. The index counts from 0 and is not checked here, so the
// caller must keep it within the array.
#define KORVA_ELEMENT(name, where)                                                            \
    LayoutField {                                                                             \
#name, false, [](ParameterSet & p, int32_t i) -> Target { return &p.where[i]; }, true \
    }

LayoutStep skip(LayoutFamily family, int32_t lines) {
    LayoutStep s;
    s.kind = LayoutStep::Kind::skip;
    s.family = family;
    s.lines = lines;
    return s;
}

// The check, if given, tests the whole group after it is stored; the echo, if given, prints it to
// the console. Both may be null, so code that walks the table must test them before calling.
LayoutStep read(LayoutFamily family, std::vector<LayoutField> fields,
                void (*check)(const textio::FreeReader&, const ParameterSet&) = nullptr,
                void (*echo)(std::ostream&, const ParameterSet&) = nullptr) {
    LayoutStep s;
    s.kind = LayoutStep::Kind::read;
    s.family = family;
    s.fields = std::move(fields);
    s.check = check;
    s.echo = echo;
    return s;
}

// A list step has a count field, then the fields of one entry, which repeat for each entry. The
// check runs per entry, since an entry is compared with the one before it. The family is fixed as
// common because both kinds of program read these lists.
LayoutStep list(LayoutField count, const char* entries, std::vector<LayoutField> fields,
                void (*check_entry)(const textio::FreeReader&, const ParameterSet&, int32_t)) {
    LayoutStep s;
    s.kind = LayoutStep::Kind::list;
    s.family = LayoutFamily::common;
    s.count = count;
    s.entries = entries;
    s.fields = std::move(fields);
    s.check_entry = check_entry;
    return s;
}

// The order of the steps is the order of the lines in the file, so moving a step or changing a
// skip count shifts everything read after it. Source shape must also stay ahead of source scaling,
// whose check uses numsource.
std::vector<LayoutStep> make_layout() {
    constexpr auto common = LayoutFamily::common;
    constexpr auto rv = LayoutFamily::rv;
    constexpr auto td = LayoutFamily::td;
    std::vector<LayoutStep> s;
    s.push_back(skip(common, 1));
    s.push_back(read(common,
                     {KORVA_REAL(rho, const_params.rho), KORVA_REAL(beta, const_params.beta),
                      KORVA_REAL(prtitn, const_params.prtitn), KORVA_REAL(rtp, const_params.rtp),
                      KORVA_REAL(fs, const_params.fs)},
                     check_velocity_and_density, [](std::ostream& con, const ParameterSet& p) {
                         const auto& c = p.const_params;
                         textio::write(con, "A", " rho, beta, prtitn, rtp, fs");
                         textio::write_free(con, c.rho, c.beta, c.prtitn, c.rtp, c.fs);
                     }));
    s.push_back(skip(common, 4));
    s.push_back(
        read(common,
             {KORVA_INTEGER(numsource, source_shape_params.numsource),
              KORVA_REAL(pf, source_shape_params.pf), KORVA_REAL(pd, source_shape_params.pd)},
             check_source_shape));
    s.push_back(skip(common, 4));
    s.push_back(read(
        common,
        {KORVA_REAL(stressc, source_scale_params.stressc),
         KORVA_REAL(dlsdm, source_scale_params.dlsdm), KORVA_REAL(fbdfa, source_scale_params.fbdfa),
         KORVA_REAL(amagc, source_scale_params.amagc)},
        check_source_scaling));
    s.push_back(skip(common, 1));
    s.push_back(read(common, {KORVA_REAL(r_ref, gsprd_params.r_ref)}, check_reference_distance));
    // The count fills nsegs, then each entry supplies rlow, a_s, b_s and m_s in this order.
    s.push_back(list(KORVA_INTEGER(nsegs, gsprd_params.nsegs), "spreading segments",
                     {KORVA_ELEMENT(rlow, gsprd_params.rlow), KORVA_ELEMENT(a_s, gsprd_params.a_s),
                      KORVA_ELEMENT(b_s, gsprd_params.b_s), KORVA_ELEMENT(m_s, gsprd_params.m_s)},
                     check_spreading_segment));
    s.push_back(skip(common, 1));
    s.push_back(read(
        common,
        {KORVA_REAL(fr1, q_params.fr1), KORVA_REAL(Qr1, q_params.Qr1), KORVA_REAL(s1, q_params.s1),
         KORVA_REAL(ft1, q_params.ft1), KORVA_REAL(ft2, q_params.ft2),
         KORVA_REAL(fr2, q_params.fr2), KORVA_REAL(qr2, q_params.qr2), KORVA_REAL(s2, q_params.s2),
         KORVA_REAL(c_q, q_params.c_q)},
        check_q));
    s.push_back(skip(common, 1));
    s.push_back(
        read(common,
             {KORVA_REAL(w_fa, source_dur_params.w_fa), KORVA_REAL(w_fb, source_dur_params.w_fb)},
             check_source_duration, [](std::ostream& con, const ParameterSet& p) {
                 const auto& sd = p.source_dur_params;
                 textio::write(con, "A", " w_fa, w_fb");
                 textio::write_free(con, sd.w_fa, sd.w_fb);
             }));
    s.push_back(skip(common, 1));
    s.push_back(
        list(KORVA_INTEGER(nknots, path_dur_params.nknots), "path-duration knots",
             {KORVA_ELEMENT(rdur, path_dur_params.rdur), KORVA_ELEMENT(dur, path_dur_params.dur)},
             check_duration_knot));
    // A single value after the knots, read in a step of its own because it does not repeat with
    // them; it has no check.
    s.push_back(read(common, {KORVA_REAL(slast, path_dur_params.slast)}));
    s.push_back(skip(common, 1));
    s.push_back(
        list(KORVA_INTEGER(namps, site_amp_params.namps), "site-amplification points",
             {KORVA_ELEMENT(famp, site_amp_params.famp), KORVA_ELEMENT(amp, site_amp_params.amp)},
             check_site_amplification));
    s.push_back(skip(common, 1));
    s.push_back(
        read(common,
             {KORVA_REAL(fm, site_dimin_params.fm), KORVA_REAL(akappa, site_dimin_params.akappa),
              KORVA_REAL(dkappadmag, site_dimin_params.dkappadmag),
              KORVA_REAL(amagkref, site_dimin_params.amagkref)},
             check_diminution));
    s.push_back(skip(common, 1));
    s.push_back(read(common,
                     {KORVA_REAL(fcut, lowcut_filter__params.fcut),
                      KORVA_INTEGER(norder, lowcut_filter__params.norder)},
                     check_lowcut));
    // the random-vibration programs read the rv line and stop
    s.push_back(skip(rv, 1));
    s.push_back(
        read(rv,
             {KORVA_REAL(zup, rv.zup), KORVA_REAL(eps_int, rv.eps_int),
              KORVA_REAL(amp_cutoff, rv.amp_cutoff), KORVA_INTEGER(osc_crrctn, rv.osc_crrctn)},
             check_rv));
    // the time-domain programs pass over the rv label and values as skipped lines
    s.push_back(skip(td, 3));
    // Two of the three lines skipped before this stand for the rv label and values, and the third
    // is the line ahead of the window values.
    s.push_back(read(
        td,
        {KORVA_INTEGER(indxwind, wind_params.indxwind), KORVA_REAL(taper, wind_params.taper),
         KORVA_REAL(eps_w, wind_params.eps_w), KORVA_REAL(eta_w, wind_params.eta_w),
         KORVA_REAL(f_tb2te, wind_params.f_tb2te), KORVA_REAL(f_te_xtnd, wind_params.f_te_xtnd)},
        check_window));
    s.push_back(skip(td, 1));
    s.push_back(read(td,
                     {KORVA_REAL(dur_fctr, tdsim_params.dur_fctr), KORVA_REAL(dt, tdsim_params.dt),
                      KORVA_REAL(tshift, tdsim_params.tshift), KORVA_REAL(seed, tdsim_params.seed),
                      KORVA_INTEGER(nsims, tdsim_params.nsims),
                      KORVA_INTEGER(iran_type, tdsim_params.iran_type)},
                     check_timing));
    return s;
}

#undef KORVA_REAL
#undef KORVA_INTEGER
#undef KORVA_ELEMENT

// Filled during static initialisation, so an initialiser in another source file must not use it:
// it might run first and find the table empty. It must not be copied or changed afterwards,
// because field pointers refer into it.
const std::vector<LayoutStep> kLayout = make_layout();

}  // namespace

const std::vector<LayoutStep>& parameter_layout() { return kLayout; }

// Names are matched exactly, including case, so Qr1 is found but qr1 is not. The name of a count,
// such as nsegs, returns the count field itself. The pointer stays valid for the rest of the run;
// null means that no step for this tdflag has the name.
const LayoutField* find_layout_field(const std::string& name, int32_t tdflag) {
    for (const auto& step : parameter_layout()) {
        if (!family_reads(step.family, tdflag)) continue;
        // Only list steps fill in count, so the kind is tested before the name is compared.
        if (step.kind == LayoutStep::Kind::list && name == step.count.name) return &step.count;
        for (const auto& f : step.fields)
            if (name == f.name) return &f;
    }
    return nullptr;
}

// Finds the list by the address of the field, not its name, so f must come from this table, for
// example from find_layout_field; a copy gives 0. For rlow the result is the value of nsegs in p.
// A single value or a count field gives 0 as well.
int32_t layout_list_length(const ParameterSet& p, const LayoutField& f) {
    for (const LayoutStep& step : parameter_layout()) {
        if (step.kind != LayoutStep::Kind::list) continue;
        for (const auto& g : step.fields)
            if (&g == &f)
                return *std::get<int32_t*>(step.count.at(const_cast<ParameterSet&>(p), 0));
    }
    return 0;
}

// Repeats the checks on a ParameterSet already in memory, for instance after values have been
// changed by name. Nothing is read: the reader sits on an empty stream and only lends its name to
// a refusal. The first bad value throws and ends the pass.
void check_layout_fields(const ParameterSet& p, int32_t tdflag, const std::string& name) {
    std::istringstream empty;
    textio::FreeReader in(empty, name, 0);
    for (const LayoutStep& step : parameter_layout()) {
        if (!family_reads(step.family, tdflag)) continue;
        if (step.check) step.check(in, p);
        if (step.check_entry) {
            // The accessor takes a non-const set because reading stores through it; here the
            // pointer is only read, so p is not modified.
            const int32_t n = *std::get<int32_t*>(step.count.at(const_cast<ParameterSet&>(p), 0));
            // A count above kListCapacity is followed only up to that many entries, and a zero or
            // negative count checks none. Entries go in rising order, so each is compared with a
            // predecessor that has already passed.
            for (int32_t i = 0; i < n && i < kListCapacity; ++i) step.check_entry(in, p, i);
        }
    }
}

}  // namespace korva
