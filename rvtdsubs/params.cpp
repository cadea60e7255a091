/*
 * Fills a ParameterSet from the parameter file and echoes such a set to a summary. Reading is
 * driven by the step table of parameter_layout(): every step the family uses consumes its lines in
 * file order, stores values straight into the set and runs its check before the next step. The
 * echo does not use that table but spells out its groups and columns by hand, so a field added to
 * the layout has to be added there too. In both directions tdflag = 0 selects the random-vibration
 * block and any other value the time-domain block.
 */
#include "rvtdsubs/params.hpp"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <vector>

#include "rvtdsubs/input_rules.hpp"
#include "rvtdsubs/param_layout.hpp"
#include "textio/fatal.hpp"
#include "textio/freeread.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace korva {

namespace {

// Only the space character counts as a blank: "run.par  " becomes "run.par", blanks inside the
// name stay, and a name of spaces alone becomes the empty string.
std::string without_trailing_blanks(const std::string& name) {
    const auto last = name.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

// A list count read from the file, checked against the capacity of its lists before any
// entry is stored.
void check_count(const textio::FreeReader& nu, const char* name, int32_t count,
                 const char* entries) {
    // Only the upper bound is tested here. A count of zero or less passes and simply reads no
    // entries; gsprd and durpath refuse such a count when they come to use the list.
    if (count > kListCapacity) {
        throw textio::Fatal(nu.name() + ": line " + std::to_string(nu.line_number()) + ": " + name +
                            " = " + std::to_string(count) + " exceeds the " +
                            std::to_string(kListCapacity) + " " + entries +
                            " a parameter file may hold");
    }
}

}  // namespace

float fup_from_filters(const ParameterSet& p) {
    const float fm = p.site_dimin_params.fm;
    const float akappa = p.site_dimin_params.akappa;
    const float amp_cutoff = p.rv.amp_cutoff;
    // 1/sqrt(1+(f/fm)^8) falls to amp_cutoff near f = fm/amp_cutoff^0.25
    const float fup_fmax = fm / std::pow(amp_cutoff, 0.25f);
    // Without kappa the second limit does not exist, and its formula would divide by zero.
    if (akappa == 0.0f) return fup_fmax;
    // exp(-pi akappa f) = amp_cutoff at f = -ln(amp_cutoff)/(pi akappa)
    const float fup_kappa = -std::log(amp_cutoff) / (p.const_params.pi * akappa);
    return fup_fmax < fup_kappa ? fup_fmax : fup_kappa;
}

// Values go directly into p as they are read, so after a throw p holds the groups read up to that
// point and older values in the rest.
void get_params(ParameterSet& p, const std::string& f_params, int32_t tdflag,
                std::ostream& console) {
    // Has to come before fup_from_filters at the end, which divides by pi.
    set_pi(p);
    const std::string name = without_trailing_blanks(f_params);
    std::error_code ec;
    // With an error_code this test returns false for a missing path instead of throwing, which
    // leaves that case to the reader's own open.
    if (std::filesystem::is_directory(name, ec))
        throw textio::Fatal(name + ": is a directory, not a parameter file");
    textio::FreeReader nu(name);
    std::ostream& con = console;

    // The layout starts after the title line, so the title must be consumed first or every later
    // step would be one line off.
    p.title.title = nu.read_line_padded(70);
    textio::write(con, "A", p.title.title);

    for (const LayoutStep& step : parameter_layout()) {
        // A step of the other family is passed over without consuming a line, because both family
        // blocks start at the same place in the file.
        if (!family_reads(step.family, tdflag)) continue;
        switch (step.kind) {
            case LayoutStep::Kind::skip:
                textio::skip(nu, step.lines);
                break;
            case LayoutStep::Kind::read: {
                std::vector<textio::FreeReader::Target> targets;
                for (const LayoutField& f : step.fields) targets.push_back(f.at(p, 0));
                nu.read_targets(targets);
                // The check precedes the echo, so a refused group is not traced on the console.
                if (step.check) step.check(nu, p);
                if (step.echo) step.echo(con, p);
                break;
            }
            case LayoutStep::Kind::list: {
                const textio::FreeReader::Target count_target = step.count.at(p, 0);
                nu.read_targets({&count_target, 1});
                // The count has already been stored in p by the read; it is fetched back through
                // the same pointer, so the count field of a list step must be an int32_t.
                const int32_t count = *std::get<int32_t*>(count_target);
                // Must stay ahead of the loop, where f.at(p, i) would otherwise address entries
                // beyond the lists.
                check_count(nu, step.count.name, count, step.entries);
                for (int32_t i = 0; i < count; ++i) {
                    std::vector<textio::FreeReader::Target> targets;
                    for (const LayoutField& f : step.fields) targets.push_back(f.at(p, i));
                    nu.read_targets(targets);
                    // Entries 0 to i are in p by now, so a check can compare an entry with those
                    // before it, but not with later ones.
                    if (step.check_entry) step.check_entry(nu, p, i);
                }
                break;
            }
        }
    }
    // Derived last because it combines fm and akappa with amp_cutoff from the random-vibration
    // block. For the time-domain family p.rv.fup keeps whatever it held.
    if (tdflag == 0) p.rv.fup = fup_from_filters(p);
}

void write_params(ParameterSet& p, std::ostream& nout, int32_t tdflag) {
    set_pi(p);
    using textio::write;

    write(nout, "A", " Title:");
    write(nout, "4X,A", p.title.title);

    const auto& c = p.const_params;
    write(nout, "A", " rho, beta, prtitn, rtp, fs:");
    write(nout, "2X,F5.2,1X,F5.2,1X,F5.3,1X,F4.2,1X,F4.2", c.rho, c.beta, c.prtitn, c.rtp, c.fs);

    const auto& shape = p.source_shape_params;
    write(nout, "2A/2A/A/A", " spectral shape: source number (1=Single Corner;2=Joyner;",
          "3=A93;4=custom)",
          " pf, pd (1-corner spectrum = ", "1/(1+(f/fc)**pf)**pd; 0.0 otherwise)",
          " (usual model: pf=2.0,pd=1.0; Butterworth: pf=4.0,pd=0.5)",
          " (Note: power of high freq decay --> pf*pd)");
    write(nout, "2X,I2,1X,F4.2,1X,F4.2", shape.numsource, shape.pf, shape.pd);

    const auto& scale = p.source_scale_params;
    write(nout, "A/A/A/A", " spectral scaling: stressc, dlsdm, fbdfa, amagc",
          " (stress=stressc*10.0**(dlsdm*(amag-amagc))",
          " (fbdfa, amagc for Joyner model, usually 4.0, 7.0)",
          " (not used for srce 3, but placeholders still needed)");
    // The 1P scale factor stays in force until 0P cancels it; without the 0P an fbdfa of 4.0 would
    // print as 40.00.
    write(nout, "2X,F7.2,1X,1P,E10.3,1X,0P,F5.2,1X,F4.2", scale.stressc, scale.dlsdm, scale.fbdfa,
          scale.amagc);

    const auto& g = p.gsprd_params;
    write(nout, "2A", " gsprd: r_ref, nsegs, (rlow(i), a_s, b_s, m_s(i))",
          "  (Usually set r_ref = 1.0 km)");
    write(nout, "2X,F6.2", g.r_ref);
    write(nout, "2X,I3", g.nsegs);
    // The second test keeps i inside the arrays even if nsegs, printed as it stands above, exceeds
    // their capacity. The knot and amplification loops below do the same.
    for (int32_t i = 0; i < g.nsegs && i < kListCapacity; ++i)
        write(nout, "2X,F7.2,1X,E10.3,1X,E10.3,1X,F4.2", g.rlow[i], g.a_s[i], g.b_s[i], g.m_s[i]);

    const auto& q = p.q_params;
    write(nout, "A", " q: fr1, Qr1, s1, ft1, ft2, fr2, qr2, s2, c_q");
    // The group 3(1X,F7.3) covers ft1, ft2 and fr2, so the order of the nine arguments is tied to
    // the format.
    write(nout, "2X,F7.3,1X,F7.2,1X,F6.3,3(1X,F7.3),1X,F7.2,1X,F6.3,1X,F4.2", q.fr1, q.Qr1, q.s1,
          q.ft1, q.ft2, q.fr2, q.qr2, q.s2, q.c_q);

    const auto& sd = p.source_dur_params;
    write(nout, "A", " source duration: weights of 1/fa, 1/fb");
    write(nout, "2X,F4.2,1X,F4.2", sd.w_fa, sd.w_fb);

    const auto& pd = p.path_dur_params;
    write(nout, "2A", " path duration: nknots, (rdur(i), dur(i),", " slope of last segment");
    write(nout, "2X,I3", pd.nknots);
    for (int32_t i = 0; i < pd.nknots && i < kListCapacity; ++i)
        write(nout, "2X,F6.1,1X,F6.2", pd.rdur[i], pd.dur[i]);
    write(nout, "2X,1P,E10.3", pd.slast);

    const auto& sa = p.site_amp_params;
    write(nout, "2A", " site amplification: namps, (famp(i), ", "amp(i))");
    write(nout, "2X,I3", sa.namps);
    for (int32_t i = 0; i < sa.namps && i < kListCapacity; ++i)
        write(nout, "2X,F7.3,1X,F6.3", sa.famp[i], sa.amp[i]);

    const auto& dm = p.site_dimin_params;
    write(nout, "A", " site diminution parameters: fm, akappa, dkappadmag, amagkref");
    write(nout, "2X,F7.3,1P,2(1X,E10.3),0P,1X,F4.2", dm.fm, dm.akappa, dm.dkappadmag, dm.amagkref);

    const auto& lc = p.lowcut_filter__params;
    write(nout, "A", " low-cut filter parameters: fcut, norder");
    write(nout, "2X,F7.3,1X,I2", lc.fcut, lc.norder);

    if (tdflag == 0) {
        const auto& rv = p.rv;
        write(nout, "A", " parameters for rv calcs: zup, eps_int, amp_cutoff, osc_crrctn");
        write(nout, "2X,F6.2,1P,2(1X,E10.3),0P,1X,I2", rv.zup, rv.eps_int, rv.amp_cutoff,
              rv.osc_crrctn);
        // Prints the stored fup without deriving it again; after a change to fm, akappa or
        // amp_cutoff it is current only if fup_from_filters has been run and its result stored.
        write(nout, "A,1P,E10.3", " calculated fup = ", rv.fup);
    } else {
        const auto& w = p.wind_params;
        const auto& td = p.tdsim_params;
        write(nout, "2A", " window params: indxwind(0=box,1=exp), ",
              " taper, eps_w, eta_w, f_tb2te, f_te_xtnd");
        write(nout, "2X,I1,1X,F4.2,1X,F5.2,1X,F6.3,1X,F4.1,1X,F4.1", w.indxwind, w.taper, w.eps_w,
              w.eta_w, w.f_tb2te, w.f_te_xtnd);
        write(nout, "A", " timing stuff: dur_fctr, dt, tshift, seed, nsims, iran_type");
        write(nout, "2X,F4.2,1X,F6.4,1X,F6.2,1X,F6.1,1X,I4,1X,I1", td.dur_fctr, td.dt, td.tshift,
              td.seed, td.nsims, td.iran_type);
    }
}

}  // namespace korva
