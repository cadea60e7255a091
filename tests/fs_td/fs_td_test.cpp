#include "fs_td/fs_td.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fs_td/fourier_sums.hpp"
#include "gm_td/reference_stats.hpp"
#include "gm_td/wna_rock_fixture.hpp"
#include "rvtdsubs/spect_amp.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

namespace fs = std::filesystem;

namespace {

// The column file holds 5 significant digits.
constexpr double kRelTolWritten = 1e-4;
// Amplitudes from the 32-bit FFT against a double-precision DFT, relative to the largest
// amplitude of the record.
constexpr double kRelTolFft = 1e-5;
constexpr double kRelTolMean = 1e-6;
constexpr double kRelTolSd = 1e-4;

constexpr float kUnwritten = -12345.0f;

struct Result {
    std::vector<float> psv, sd_psv;
    float pga = 0, sd_pga = 0, pgv = 0, sd_pgv = 0, pgd = 0, sd_pgd = 0, arias = 0, sd_arias = 0;
    std::vector<float> acc, vel, dis;
    std::string console;
    std::string errors;
};

// Each test works in a scratch directory of its own, since the fstd file name (at most 30
// characters) is relative.
class FsTd : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = old_ / "fs_td_scratch" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }

    Result run(korva::ParameterSet& p, const fixture::Layout& l, const std::vector<float>& per,
               char psvcalc, int32_t isim_save, const std::string& answer) {
        Result r;
        const auto nper = static_cast<int32_t>(per.size());
        r.psv.assign(per.size() + 1, kUnwritten);
        r.sd_psv.assign(per.size() + 1, kUnwritten);
        r.acc.assign(l.npw2, kUnwritten);
        r.vel.assign(l.npw2, kUnwritten);
        r.dis.assign(l.npw2, kUnwritten);
        std::istringstream in(answer + "\n");
        std::ostringstream out, err;
        textio::Console con(in, out);
        std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
        try {
            korva::fs_td(p, con, per.data(), nper, r.psv.data(), r.sd_psv.data(), r.pga, r.sd_pga,
                         r.pgv, r.sd_pgv, r.pgd, r.sd_pgd, r.arias, r.sd_arias, psvcalc, isim_save,
                         r.acc.data(), r.vel.data(), r.dis.data(), l.nstart, l.nstop, l.npw2, l.te);
        } catch (...) {
            std::cerr.rdbuf(old_err);
            throw;
        }
        std::cerr.rdbuf(old_err);
        r.console = out.str();
        r.errors = err.str();
        return r;
    }

    fs::path old_, dir_;
};

std::vector<std::string> read_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct DataLine {
    double f, model, last, rms, mean, ratio;
};

DataLine parse(const std::string& line) {
    DataLine d{};
    std::istringstream(line) >> d.f >> d.model >> d.last >> d.rms >> d.mean >> d.ratio;
    return d;
}

const std::vector<float> kPeriods = {0.1f, 1.0f};

// Labels: "frq:"/"fas:", the name's characters before its first "." (at most 8), "_" up
// to 12 characters.
TEST(FstdLabel, Table) {
    struct Case {
        const char* name;
        const char* frq;
    };
    const Case cases[] = {
        {"m75r20.col", "frq:m75r20__"},
        {"noextension", "frq:________"},
        {".hidden", "frq:________"},
        {"abcdefghijk.col", "frq:abcdefgh"},
        {"abcdefgh.col", "frq:abcdefgh"},
        {"a.b.c", "frq:a_______"},
        {"", "frq:________"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(korva::fstd_label("frq:", c.name), c.frq) << c.name;
    }
    EXPECT_EQ(korva::fstd_label("fas:", "m75r20.col"), "fas:m75r20__");
}

// The amplitude is dt*|DFT|: Parseval's theorem over the half spectrum, and a direct
// double-precision DFT at a few frequencies.
TEST(FourierSums, AmplitudeIsDtTimesTheModulusOfTheTransform) {
    constexpr int32_t n = 256;
    constexpr float dt = 0.01f;
    std::vector<float> acc(n);
    for (int32_t i = 0; i < n; ++i) {
        acc[i] = std::sin(0.3f * i) * std::exp(-0.01f * i) + 0.2f * std::cos(1.7f * i + 0.4f);
    }
    korva::FourierSums fsum(n, dt);
    ASSERT_EQ(fsum.nf, n / 2 + 1);
    fsum.add_record(acc.data());
    EXPECT_FLOAT_EQ(fsum.freq[n / 2], 1.0f / (2 * dt));
    EXPECT_EQ(fsum.freq[0], 0.0f);

    double energy = 0.0;
    for (float a : acc) energy += double(a) * a;
    double half = double(fsum.last[0]) * fsum.last[0] + double(fsum.last[n / 2]) * fsum.last[n / 2];
    for (int32_t k = 1; k < n / 2; ++k) half += 2.0 * fsum.last[k] * double(fsum.last[k]);
    EXPECT_NEAR(half, dt * dt * n * energy, 1e-5 * half);

    double largest = 0.0;
    for (float a : fsum.last) largest = std::max(largest, double(a));
    for (int32_t k : {0, 1, 12, 50, 127, 128}) {
        std::complex<double> x = 0.0;
        for (int32_t j = 0; j < n; ++j) {
            x += double(acc[j]) * std::polar(1.0, -2.0 * std::acos(-1.0) * j * k / n);
        }
        EXPECT_NEAR(fsum.last[k], dt * std::abs(x), kRelTolFft * largest) << k;
        EXPECT_EQ(fsum.sum[k], fsum.last[k]);
        EXPECT_FLOAT_EQ(fsum.sum_sq[k], fsum.last[k] * fsum.last[k]);
    }
}

// The column file: heading, one line per frequency from 0 to 1/(2 dt) in the layout
// 1P,2(2X,E11.4),4(1X,E11.4); the model column is spect_amp of ground acceleration. The
// prompt comes after every progress line. An older file of the name is replaced.
TEST_F(FsTd, ColumnFileAndConsole) {
    auto p = fixture::wna_rock(2);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    {
        std::ofstream old("m5r20.col");
        for (int i = 0; i < 5000; ++i) old << "old line\n";
    }
    const Result r = run(*p, l, kPeriods, 'Y', 2, "m5r20.col");

    EXPECT_EQ(r.console,
              "\n"
              "+ Patience! Computing accelerogram #   1 of   2 and rs at   2 periods.\n"
              "+ Patience! Computing accelerogram #   2 of   2 and rs at   2 periods.\n"
              " Enter name of fstd column file: \n");
    const auto lines = read_lines("m5r20.col");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(l.npw2 / 2 + 2));
    EXPECT_EQ(lines[0],
              " frq:m5r20___ fas:m5r20___     lastfas E(fa^2)^1/2       E(fa)     E(^2)/E");
    EXPECT_EQ(lines[1].substr(0, 13), "   0.0000E+00");
    EXPECT_EQ(lines.back().substr(0, 13), "   1.0000E+02");

    // the last spectrum is that of the saved (second and last) record
    korva::FourierSums own(l.npw2, p->tdsim_params.dt);
    own.add_record(r.acc.data());
    const float df = 1.0f / (l.npw2 * p->tdsim_params.dt);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(lines[i].size(), 74u);
        const DataLine d = parse(lines[i]);
        const double f = static_cast<float>(i - 1) * df;
        EXPECT_NEAR(d.f, f, kRelTolWritten * f);
        const double model = static_cast<float>(korva::spect_amp(*p, static_cast<float>(f)));
        EXPECT_NEAR(d.model, model, kRelTolWritten * model);
        EXPECT_NEAR(d.last, own.last[i - 1], kRelTolWritten * own.last[i - 1]);
        EXPECT_NEAR(d.ratio, d.rms / d.mean, 2 * kRelTolWritten * d.ratio);
        EXPECT_GE(d.ratio, 1.0 - kRelTolWritten);  // E(fa^2)^1/2 >= E(fa)
    }
}

// The same records and statistics as the time-domain engine without spectra: checked
// against the records regenerated from the seed.
TEST_F(FsTd, StatisticsAndSavedRecordAsGmTd) {
    auto p = fixture::wna_rock(3);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const auto ref = reference::simulate(*p, l, kPeriods);
    const Result r = run(*p, l, kPeriods, 'y', 2, "stats.col");

    EXPECT_EQ(r.acc, ref.acc[1]);
    EXPECT_EQ(r.vel, ref.vel[1]);
    EXPECT_EQ(r.dis, ref.dis[1]);
    EXPECT_NEAR(r.pga, ref.pga.mean, kRelTolMean * ref.pga.mean);
    EXPECT_NEAR(r.pgd, ref.pgd.mean, kRelTolMean * ref.pgd.mean);
    EXPECT_NEAR(r.sd_pgv, ref.pgv.sd, kRelTolSd * ref.pgv.sd);
    const double arias_factor = std::acos(-1.0) / 1962.0;
    EXPECT_NEAR(r.arias, arias_factor * ref.q.mean, 1e-5 * r.arias);
    EXPECT_NEAR(r.sd_arias, arias_factor * ref.q.sd, kRelTolSd * r.sd_arias);
    for (std::size_t j = 0; j < kPeriods.size(); ++j) {
        EXPECT_NEAR(r.psv[j], ref.psv[j].mean, 3e-6 * ref.psv[j].mean);
        EXPECT_NEAR(r.sd_psv[j], ref.psv[j].sd, kRelTolSd * ref.psv[j].sd);
    }
    EXPECT_EQ(r.psv[kPeriods.size()], kUnwritten);  // nothing beyond nper
}

// One record: last spectrum, E(fa) and E(fa^2)^1/2 agree and the ratio is 1; the spreads
// are 0. Without response spectra psv is untouched and sd_psv cleared.
TEST_F(FsTd, OneSimulation) {
    auto p = fixture::wna_rock(1);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const Result r = run(*p, l, kPeriods, 'N', 0, "one.col");
    const auto lines = read_lines("one.col");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(l.npw2 / 2 + 2));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string last = lines[i].substr(27, 11);
        EXPECT_EQ(lines[i].substr(39, 11), last);
        EXPECT_EQ(lines[i].substr(51, 11), last);
        if (parse(lines[i]).mean != 0.0) {
            EXPECT_EQ(lines[i].substr(63, 11), " 1.0000E+00");
        }
    }
    for (float sd : {r.sd_pga, r.sd_pgv, r.sd_pgd, r.sd_arias}) EXPECT_EQ(sd, 0.0f);
    EXPECT_EQ(r.psv[0], kUnwritten);
    EXPECT_EQ(r.sd_psv[0], 0.0f);
    EXPECT_EQ(r.sd_psv[1], 0.0f);
    EXPECT_EQ(r.acc[0], kUnwritten);  // isim_save = 0 saves nothing
}

// Where every simulated amplitude is 0 the ratio is written as -1.
TEST(FstdColumns, ZeroAmplitudeGivesRatioMinusOne) {
    auto p = fixture::wna_rock(1);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    std::vector<float> acc(l.npw2);
    korva::acc_ts(*p, acc.data(), l.nstart, l.nstop, l.npw2, l.te);  // the model settings
    std::fill(acc.begin(), acc.end(), 0.0f);
    korva::FourierSums fsum(l.npw2, p->tdsim_params.dt);
    fsum.add_record(acc.data());
    fsum.add_record(acc.data());
    std::ostringstream os;
    korva::write_fstd_columns(*p, os, "zero.col", fsum, 2);
    std::istringstream in(os.str());
    std::string line;
    std::getline(in, line);
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_EQ(line.substr(27), " 0.0000E+00  0.0000E+00  0.0000E+00 -1.0000E+00");
    }
    EXPECT_EQ(lines, l.npw2 / 2 + 1);
}

// Each record is normalised to unit mean-square spectral amplitude over the frequencies
// strictly between 0 and Nyquist before it is shaped by the model, so over those
// frequencies the mean of E(fa^2)/model^2 is 1 exactly (here to the written precision).
// For Gaussian noise E(fa) sits near sqrt(pi)/2 of E(fa^2)^1/2 (Rayleigh moduli).
TEST_F(FsTd, RootMeanSquareSpectrumFollowsTheModel) {
    auto p = fixture::wna_rock(10);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    run(*p, l, {}, 'N', 0, "rms.col");
    const auto lines = read_lines("rms.col");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(l.npw2 / 2 + 2));
    double sq_ratio = 0.0, mean_ratio = 0.0;
    int n_all = 0, n_band = 0;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const DataLine d = parse(lines[i]);
        sq_ratio += (d.rms / d.model) * (d.rms / d.model);
        ++n_all;
        if (d.f >= 0.5 && d.f <= 20.0) {
            mean_ratio += d.mean / d.rms;
            ++n_band;
        }
    }
    ASSERT_EQ(n_all, l.npw2 / 2 - 1);
    EXPECT_NEAR(sq_ratio / n_all, 1.0, 10 * kRelTolWritten);
    // about 4000 amplitudes enter the band average: a few percent of scatter at most
    EXPECT_NEAR(mean_ratio / n_band, std::sqrt(std::acos(-1.0)) / 2, 0.03);
}

// An empty answer (first four characters blank) writes no file, says so on standard
// error and still returns the statistics; a name is read from the first 30 characters of
// the answer.
TEST_F(FsTd, EmptyOrLongName) {
    auto p = fixture::wna_rock(2);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const Result named = run(*p, l, {}, 'N', 0, "named.col");
    for (const char* answer : {"", "    late.col"}) {
        SCOPED_TRACE(answer);
        fs::remove("named.col");
        const Result r = run(*p, l, {}, 'N', 0, answer);
        EXPECT_TRUE(fs::is_empty(dir_));
        EXPECT_NE(r.errors.find("fstd column file"), std::string::npos);
        EXPECT_EQ(r.pga, named.pga);
        EXPECT_EQ(r.sd_arias, named.sd_arias);
    }
    run(*p, l, {}, 'N', 0, "abcdefghij0123456789abcdefghijXYZ.col");
    const auto lines = read_lines("abcdefghij0123456789abcdefghij");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 13), " frq:________");
}

TEST_F(FsTd, FileThatCannotBeCreatedEndsTheRun) {
    auto p = fixture::wna_rock(1);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    EXPECT_THROW(run(*p, l, {}, 'N', 0, "no_such_dir/x.col"), textio::Fatal);
}

TEST_F(FsTd, NoSimulationsIsRefused) {
    auto p = fixture::wna_rock(0);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    EXPECT_THROW(run(*p, l, {}, 'N', 0, "x.col"), textio::Fatal);
}

}  // namespace

namespace {

// The typed result: gm_td's statistics with the same bits as the separate results, the
// fstd file's trimmed name and one row per frequency, f(i) = (i-1)/(npw2 dt) as a 32-bit
// real, each row the numbers of its line of the file; no name and no rows when the answer
// is empty.
TEST_F(FsTd, TypedResultHoldsTheFstdRows) {
    auto p = fixture::wna_rock(2);
    const auto l = fixture::start_pair(*p, 20.0f, 5.0f);
    const Result separate = run(*p, l, kPeriods, 'y', 0, "sep.col");
    for (const char* answer : {"  typed.col", ""}) {
        SCOPED_TRACE(answer);
        std::istringstream in(std::string(answer) + "\n");
        std::ostringstream out, err;
        textio::Console con(in, out);
        std::vector<float> save(static_cast<std::size_t>(l.npw2));
        std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
        const korva::FsTdResult r =
            korva::fs_td(*p, con, kPeriods.data(), static_cast<int32_t>(kPeriods.size()), 'y', 0,
                         save.data(), save.data(), save.data(), l.nstart, l.nstop, l.npw2, l.te);
        std::cerr.rdbuf(old_err);
        EXPECT_EQ(std::bit_cast<uint32_t>(r.td.pga.mean), std::bit_cast<uint32_t>(separate.pga));
        EXPECT_EQ(std::bit_cast<uint32_t>(r.td.arias.sd),
                  std::bit_cast<uint32_t>(separate.sd_arias));
        ASSERT_EQ(r.td.psv.size(), kPeriods.size());
        for (std::size_t j = 0; j < kPeriods.size(); ++j) {
            EXPECT_EQ(std::bit_cast<uint32_t>(r.td.psv[j].mean),
                      std::bit_cast<uint32_t>(separate.psv[j]));
        }
        if (std::string(answer).empty()) {
            EXPECT_TRUE(r.fstd_name.empty());
            EXPECT_TRUE(r.fstd.empty());
            continue;
        }
        EXPECT_EQ(r.fstd_name, "typed.col");
        const auto lines = read_lines("typed.col");
        ASSERT_EQ(r.fstd.size(), static_cast<std::size_t>(l.npw2 / 2 + 1));
        ASSERT_EQ(lines.size(), r.fstd.size() + 1);
        const float df = 1.0f / (static_cast<float>(l.npw2) * p->tdsim_params.dt);
        for (std::size_t i = 0; i < r.fstd.size(); ++i) {
            const korva::FstdRow& row = r.fstd[i];
            ASSERT_EQ(row.freq, static_cast<float>(i) * df) << i;
            const DataLine d = parse(lines[i + 1]);
            for (const auto& [value, printed] : {std::pair<double, double>{row.model, d.model},
                                                 {row.last, d.last},
                                                 {row.rms, d.rms},
                                                 {row.mean, d.mean},
                                                 {row.ratio, d.ratio}}) {
                ASSERT_NEAR(value, printed, 5e-5 * std::fabs(printed)) << "frequency " << i;
            }
        }
    }
}

}  // namespace
