// The rows of a pair: each the gm_rv call it stands for, with its by-products; the same
// rows, console order and final parameter set for any thread count; a failure ends the
// rows.
#include "rv_subs/response_spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "example_model.hpp"
#include "rv_subs/gm_rv.hpp"

namespace {

using korva::ParameterSet;
using korva::RvMomentsMode;
using korva::RvOrdinate;
using korva::RvRow;

std::unique_ptr<ParameterSet> pair(float amag, float r) {
    auto p = rv_test::wna_generic_rock();
    p->magdist.amag = amag;
    p->magdist.r = r;
    p->rs.damp = 0.05f;
    return p;
}

const std::vector<float> kPeriods = {0.1f, 0.3f, 1.0f, 3.0f, 10.0f};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_rows(const std::vector<RvRow>& a, const std::vector<RvRow>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        const float fa[] = {a[k].peak,    a[k].freq,   a[k].omega,  a[k].psa,  a[k].sd,
                            a[k].domfreq, a[k].durex,  a[k].eps,    a[k].xi,   a[k].nx,
                            a[k].nz,      a[k].pk_rms, a[k].zupusd, a[k].arias};
        const float fb[] = {b[k].peak,    b[k].freq,   b[k].omega,  b[k].psa,  b[k].sd,
                            b[k].domfreq, b[k].durex,  b[k].eps,    b[k].xi,   b[k].nx,
                            b[k].nz,      b[k].pk_rms, b[k].zupusd, b[k].arias};
        for (std::size_t q = 0; q < std::size(fa); ++q)
            EXPECT_TRUE(same_bits(fa[q], fb[q])) << "row " << k << ", field " << q;
        EXPECT_EQ(a[k].console, b[k].console) << "row " << k;
    }
}

TEST(ResponseSpectrum, OrdinateLists) {
    const auto v = korva::peaks_then_periods(kPeriods);
    ASSERT_EQ(v.size(), 3u + kPeriods.size());
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(v[k].igm_or_osc, 1);
        EXPECT_EQ(v[k].idisvelacc, k);
    }
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        EXPECT_TRUE(v[3 + i].oscillator());
        EXPECT_EQ(v[3 + i].perosc, kPeriods[i]);
    }
    // period list entries: negative pgv, 0 pga, positive the oscillator
    struct Case {
        float period;
        int32_t igm_or_osc, idisvelacc;
    };
    for (const Case& c : {Case{-1.0f, 1, 1}, Case{0.0f, 1, 2}, Case{0.2f, 2, 0}}) {
        const RvOrdinate o = korva::ordinate_of_period(c.period);
        EXPECT_EQ(o.igm_or_osc, c.igm_or_osc) << c.period;
        EXPECT_EQ(o.idisvelacc, c.idisvelacc) << c.period;
    }
}

// Every row is the gm_rv call in the serial order on one parameter set, its by-products
// those the call left; psa = omega psv, sd = psv/omega with omega = 2 pi/perosc.
TEST(ResponseSpectrum, RowsAreTheGmRvCallsInOrder) {
    auto p = pair(6.5f, 20.0f);
    auto q = std::make_unique<ParameterSet>(*p);
    const auto ordinates = korva::peaks_then_periods(kPeriods);
    const auto rows = korva::response_spectrum(*p, ordinates, {RvMomentsMode::adaptive, 1});
    ASSERT_EQ(rows.size(), ordinates.size());
    const float twopi = 2.0f * (4.0f * std::atan(1.0f));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const RvOrdinate& o = ordinates[k];
        q->const_params.igm_or_osc = o.igm_or_osc;
        if (o.oscillator())
            q->rs.perosc = o.perosc;
        else
            q->const_params.idisvelacc = o.idisvelacc;
        float peak = 0.0f;
        korva::gm_rv(*q, peak);
        const RvRow& r = rows[k];
        EXPECT_FALSE(r.failure);
        EXPECT_TRUE(same_bits(r.peak, peak)) << k;
        EXPECT_TRUE(same_bits(r.domfreq, q->misc.domfreq)) << k;
        EXPECT_TRUE(same_bits(r.pk_rms, q->rv.pk_rms)) << k;
        EXPECT_TRUE(same_bits(r.zupusd, q->rv.zupusd)) << k;
        EXPECT_TRUE(same_bits(r.nx, q->rv.nx)) << k;
        EXPECT_TRUE(same_bits(r.arias, q->rv.arias)) << k;
        EXPECT_EQ(r.arias != 0.0f, !o.oscillator() && o.idisvelacc == 2) << k;
        if (o.oscillator()) {
            const float omega = twopi / o.perosc;
            EXPECT_TRUE(same_bits(r.freq, 1.0f / o.perosc)) << k;
            EXPECT_TRUE(same_bits(r.psa, omega * peak)) << k;
            EXPECT_TRUE(same_bits(r.sd, peak / omega)) << k;
        } else {
            EXPECT_EQ(r.psa, 0.0f);
        }
    }
    EXPECT_TRUE(same_bits(p->misc.durex, q->misc.durex));
    EXPECT_TRUE(same_bits(p->rv.pk_rms, q->rv.pk_rms));
}

// 1 thread against 5: the same rows, the same console texts in the same order, and the
// parameter set left as the serial run leaves it, in both moment modes.
TEST(ResponseSpectrum, ThreadsGiveTheSerialRows) {
    for (RvMomentsMode mode : {RvMomentsMode::adaptive, RvMomentsMode::grid}) {
        auto p1 = pair(7.0f, 50.0f);
        auto p5 = std::make_unique<ParameterSet>(*p1);
        const auto ordinates = korva::peaks_then_periods(kPeriods);
        std::vector<int32_t> order1, order5;
        const auto r1 = korva::response_spectrum(
            *p1, ordinates, {mode, 1}, [&](int32_t k, const RvRow&) { order1.push_back(k); });
        const auto r5 = korva::response_spectrum(
            *p5, ordinates, {mode, 5}, [&](int32_t k, const RvRow&) { order5.push_back(k); });
        expect_same_rows(r1, r5);
        EXPECT_EQ(order1, order5);
        ASSERT_EQ(order1.size(), ordinates.size());
        for (std::size_t k = 0; k < order1.size(); ++k) EXPECT_EQ(order1[k], int32_t(k));
        EXPECT_TRUE(same_bits(p1->rv.peak, p5->rv.peak));
        EXPECT_TRUE(same_bits(p1->rs.fosc, p5->rs.fosc));
        EXPECT_EQ(p1->const_params.igm_or_osc, p5->const_params.igm_or_osc);
    }
}

// An untrimmable peak-factor limit (zup = 10^7) fails the first ordinate: it is the only
// row, it carries the failure, and it is passed to the caller; the same on threads.
TEST(ResponseSpectrum, AFailedOrdinateEndsTheRows) {
    for (int32_t threads : {1, 4}) {
        auto p = pair(6.0f, 10.0f);
        p->rv.zup = 1.0e7f;
        int32_t seen = 0;
        const auto rows = korva::response_spectrum(
            *p, korva::peaks_then_periods(kPeriods), {RvMomentsMode::adaptive, threads},
            [&](int32_t, const RvRow& r) { seen += r.failure ? 1 : 0; });
        ASSERT_EQ(rows.size(), 1u) << threads;
        EXPECT_TRUE(rows[0].failure);
        EXPECT_EQ(seen, 1);
        EXPECT_THROW(korva::rethrow_row_failure(rows), std::exception);
    }
}

}  // namespace
