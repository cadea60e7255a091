// The record readers and writers against files laid out by hand from the formats'
// definitions: a PEER AT2 file (its four header lines and blank-separated samples in g), SEED
// 2.4 data records byte by byte (48-byte fixed header, blockette 1000, then the data in each
// encoding, Steim frames with their X0 and Xn), an SMC file of the layout in td_subs/smc.hpp
// with an agency's unpadded lines, and the CSV time series. Round trips of written files
// are a second check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "records/formats.hpp"
#include "records/record.hpp"
#include "support/files.hpp"
#include "textio/fatal.hpp"

namespace {

namespace fs = std::filesystem;
using records::Format;

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The diagnostic of a refused file.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const textio::Fatal& e) {
        return e.what();
    }
    return "(not refused)";
}

// Files that a reader must refuse, each with a part of its reason.
struct BadFile {
    const char* what;
    std::string bytes;
    const char* reason;
};

// Each file written as `name` in the scratch folder `folder` and given to `read`, which
// must refuse it naming the file (its path, then `after_path`) and giving the reason.
void expect_refusals(const std::string& folder, const std::string& name,
                     const std::string& after_path, const std::vector<BadFile>& cases,
                     const std::function<void(const std::string& path, const BadFile&)>& read) {
    const fs::path f = test_support::scratch_dir(folder) / name;
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        put(f, c.bytes);
        const std::string why = refusal([&] { read(f.string(), c); });
        EXPECT_NE(why.find(f.string() + after_path), std::string::npos) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// ---- PEER AT2 ----------------------------------------------------------------------------

const std::string kAt2Head =
    "PEER NGA STRONG MOTION DATABASE RECORD\n"
    "Imperial Valley, 10/15/79, El Centro Array #9, 180\n"
    "ACCELERATION TIME SERIES IN UNITS OF G\n";
const std::string kAt2Samples =
    "  .1234567E-03  -.2345678E-03   .3456789E-03  -.4567890E-03   .5678901E-03\n"
    "  .6789012E-03\n";
// the decimal values of the sample fields, as a reader must give them
const std::vector<double> kAt2Values = {.1234567E-03,  -.2345678E-03, .3456789E-03,
                                        -.4567890E-03, .5678901E-03,  .6789012E-03};

TEST(At2Reader, FourthLineVariants) {
    struct Case {
        const char* line4;
        double dt;
    } cases[] = {
        {"NPTS=     6, DT=   .0050 SEC", 0.005},  // NGA-West2
        {"NPTS= 6 DT= .005", 0.005},              // no comma, no unit
        {"NPTS=6,DT=.0100SEC", 0.01},             // nothing between the fields
        {"npts =  6, dt = 0.02 sec", 0.02},       // lower case, blanks around '='
        {"     6   .0050    NPTS, DT", 0.005},    // the older form
        {"6 0.0050 NPTS, DT", 0.005},
    };
    const fs::path dir = test_support::scratch_dir("at2_variants");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line4);
        const fs::path f = dir / "r.at2";
        put(f, kAt2Head + c.line4 + "\n" + kAt2Samples);
        EXPECT_EQ(records::detect_format(f.string()), Format::at2);
        const records::Record r = records::read_record(f.string());
        EXPECT_EQ(r.samples, kAt2Values);
        EXPECT_EQ(r.dt, c.dt);
        EXPECT_EQ(r.units, "g");
        EXPECT_EQ(r.station, "El Centro Array #9");
        EXPECT_EQ(r.component, "180");
        EXPECT_EQ(r.header.size(), 4u);
    }
}

TEST(At2Reader, Refusals) {
    const std::vector<BadFile> cases = {
        {"truncated", kAt2Head + "NPTS=     7, DT=   .0050 SEC\n" + kAt2Samples,
         "gives NPTS = 7, but the file holds 6 samples"},
        {"count too small", kAt2Head + "NPTS=     5, DT=   .0050 SEC\n" + kAt2Samples,
         "holds more samples than that"},
        {"no rate", kAt2Head + "NPTS=     6, DT=   .0000 SEC\n" + kAt2Samples,
         "is not a sample interval"},
        {"negative interval", kAt2Head + "NPTS=     6, DT=  -.0050 SEC\n" + kAt2Samples,
         "is not a sample interval"},
        {"only NPTS", kAt2Head + "NPTS=     6\n" + kAt2Samples, "lacks NPTS= or DT="},
        {"velocity",
         "T\nX\nVELOCITY TIME SERIES IN UNITS OF CM/S\nNPTS= 6, DT= .005\n" + kAt2Samples,
         "names no acceleration time series"},
        {"damaged sample", kAt2Head + "NPTS=     6, DT=   .0050 SEC\n  .12345x7E-03\n",
         "line 5: \".12345x7E-03\" is not a sample value"},
        {"header cut short", "PEER\nX\n", "ends after 2 lines"},
    };
    expect_refusals(
        "at2_refusals", "bad.at2", ": ", cases,
        [](const std::string& path, const BadFile& c) { records::read_at2(path, c.bytes); });
}

// The writer's lines, laid out from the layout: four header lines, then 5(1P,E16.8E2).
TEST(At2Writer, Layout) {
    const fs::path f = test_support::scratch_dir("at2_writer") / "w.at2";
    records::WriteOptions w;
    w.description = "run, M 6.50, R 20.00 km, simulation 1, seed 123";
    // cm/s^2: 981 is 1 g, -490.5 is -0.5 g, -61.3125 is -0.0625 g (all exact)
    const std::vector<float> acc = {981.0f, -490.5f, 0.0f, 9810.0f, -61.3125f, 1962.0f};
    records::write_samples(f.string(), Format::at2, acc, 0.005f, w);
    const std::vector<std::string> expected = {
        "KORVA SIMULATED STRONG MOTION RECORD",
        "run, M 6.50, R 20.00 km, simulation 1, seed 123, KORVA, HNZ",
        "ACCELERATION TIME SERIES IN UNITS OF G",
        "NPTS=     6, DT=   .0050 SEC",
        "  1.00000000E+00 -5.00000000E-01  0.00000000E+00  1.00000000E+01 -6.25000000E-02",
        "  2.00000000E+00",
    };
    EXPECT_EQ(test_support::lines_of_file(f), expected);
}

TEST(At2Writer, CountLineKeepsEveryIntervalExact) {
    // dt as the shortest decimal of the 32-bit value: four decimals where they suffice
    EXPECT_EQ(records::at2_count_line(8192, 0.005), "NPTS=  8192, DT=   .0050 SEC");
    EXPECT_EQ(records::at2_count_line(100, 0.02), "NPTS=   100, DT=   .0200 SEC");
    EXPECT_EQ(records::at2_count_line(4096, 0.00390625), "NPTS=  4096, DT=   .00390625 SEC");
    EXPECT_EQ(records::at2_count_line(10, records::decimal_dt(0.001f)),
              "NPTS=    10, DT=   .0010 SEC");
}

// ---- miniSEED 2 ----------------------------------------------------------------------------

void be16(std::string& s, std::size_t at, uint16_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xff);
}
void be32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}

// One 512-byte SEED data record: fixed header (sequence number, quality D, station,
// location, channel, network, BTime 2000-001 00:00:00.0000, sample count, rate factor and
// multiplier, one blockette, data at byte 64, blockette 1000 at byte 48), then blockette
// 1000 (type 1000, no next, encoding, big-endian word order, 2^9 bytes) and the data.
std::string seed_record(const std::string& channel, int encoding, uint16_t nsamples,
                        const std::string& data, int16_t rate_factor = 200,
                        uint16_t start_ten_thousandths = 0, int sequence = 1) {
    std::string r(512, '\0');
    const std::string seq =
        std::string(6 - std::to_string(sequence).size(), '0') + std::to_string(sequence);
    r.replace(0, 6, seq);
    r[6] = 'D';
    r[7] = ' ';
    r.replace(8, 5, "STA01");
    r.replace(13, 2, "00");
    r.replace(15, 3, channel);
    r.replace(18, 2, "XX");
    be16(r, 20, 2000);  // year
    be16(r, 22, 1);     // day of year
    // hour, minute, second, unused: 0
    be16(r, 28, start_ten_thousandths);
    be16(r, 30, nsamples);
    be16(r, 32, static_cast<uint16_t>(rate_factor));
    be16(r, 34, 1);  // multiplier
    r[39] = 1;       // one blockette
    be16(r, 44, 64);
    be16(r, 46, 48);
    be16(r, 48, 1000);
    be16(r, 50, 0);
    r[52] = static_cast<char>(encoding);
    r[53] = 1;  // big-endian
    r[54] = 9;  // 2^9 = 512 bytes
    r.replace(64, data.size(), data);
    return r;
}

std::string words(const std::vector<uint32_t>& w) {
    std::string s(4 * w.size(), '\0');
    for (std::size_t i = 0; i < w.size(); ++i) be32(s, 4 * i, w[i]);
    return s;
}

// samples 10, 12, 9, 9, 300, -5: differences 2, -3, 0, 291, -305 after x0 = 10
// Steim-1: word 3 four 8-bit differences (code 01), word 4 two 16-bit ones (code 10);
// w0 = 01 << 24 | 10 << 22 = 0x01800000, w1 = X0 = 10, w2 = Xn = -5
const std::vector<uint32_t> kSteim1 = {0x01800000, 10, static_cast<uint32_t>(-5), 0x0002FD00,
                                       0x0123FECF};
// Steim-2: word 4 is code 10 with dnib 10, two 15-bit differences:
// 0x80000000 | (291 << 15) | (-305 & 0x7FFF) = 0x8091FECF
const std::vector<uint32_t> kSteim2 = {0x01800000, 10, static_cast<uint32_t>(-5), 0x0002FD00,
                                       0x8091FECF};
const std::vector<double> kSteimSamples = {10, 12, 9, 9, 300, -5};

TEST(MseedReader, Encodings) {
    if (!records::mseed_available()) GTEST_SKIP() << "built without libmseed";
    std::string int16(12, '\0');
    const int16_t v16[] = {10, 12, 9, 9, 300, -5};
    for (int i = 0; i < 6; ++i) be16(int16, 2 * i, static_cast<uint16_t>(v16[i]));
    std::string int32(24, '\0');
    for (int i = 0; i < 6; ++i) be32(int32, 4 * i, static_cast<uint32_t>(v16[i]));
    // IEEE 754 single: 1.5 = 0x3FC00000, -2.25 = 0xC0100000, 0.001f = 0x3A83126F
    const std::string float32 = words({0x3FC00000, 0xC0100000, 0x3A83126F});
    // IEEE 754 double: 0.1 = 0x3FB999999999999A
    const std::string float64 = words({0x3FB99999, 0x9999999A});
    struct Case {
        int encoding;
        std::string data;
        uint16_t n;
        std::vector<double> samples;
        const char* name;
        const char* units;
    } cases[] = {
        {1, int16, 6, kSteimSamples, "INT16", "counts"},
        {3, int32, 6, kSteimSamples, "INT32", "counts"},
        {4, float32, 3, {1.5, -2.25, static_cast<double>(0.001f)}, "FLOAT32", "cm/s2"},
        {5, float64, 1, {0.1}, "FLOAT64", "cm/s2"},
        {10, words(kSteim1), 6, kSteimSamples, "STEIM1", "counts"},
        {11, words(kSteim2), 6, kSteimSamples, "STEIM2", "counts"},
    };
    const fs::path dir = test_support::scratch_dir("mseed_encodings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const fs::path f = dir / "r.mseed";
        put(f, seed_record("HNZ", c.encoding, c.n, c.data));
        EXPECT_EQ(records::detect_format(f.string()), Format::mseed);
        const records::Record r = records::read_record(f.string());
        EXPECT_EQ(r.samples, c.samples);
        EXPECT_EQ(r.dt, 0.005);
        EXPECT_EQ(r.network, "XX");
        EXPECT_EQ(r.station, "STA01");
        EXPECT_EQ(r.location, "00");
        EXPECT_EQ(r.component, "HNZ");
        EXPECT_EQ(r.start_time, "2000-01-01T00:00:00.000000Z");
        EXPECT_EQ(r.encoding, c.name);
        EXPECT_EQ(r.units, c.units);
    }
}

TEST(MseedReader, ChannelsAndRecordsOfOneChannel) {
    if (!records::mseed_available()) GTEST_SKIP() << "built without libmseed";
    const fs::path f = test_support::scratch_dir("mseed_channels") / "three.mseed";
    // HNZ in two records, the second starting 6 samples (0.03 s = 300 ten-thousandths) on
    put(f, seed_record("HNZ", 11, 6, words(kSteim2)) +
               seed_record("HNE", 10, 6, words(kSteim1), 200, 0, 2) +
               seed_record("HNZ", 10, 6, words(kSteim1), 200, 300, 3));
    const std::vector<records::Record> all = records::read_records(f.string());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].component, "HNZ");
    std::vector<double> twice = kSteimSamples;
    twice.insert(twice.end(), kSteimSamples.begin(), kSteimSamples.end());
    EXPECT_EQ(all[0].samples, twice);
    EXPECT_EQ(all[1].component, "HNE");
    EXPECT_EQ(all[1].samples, kSteimSamples);
    EXPECT_NE(refusal([&] { records::read_record(f.string()); }).find("holds 2 channels"),
              std::string::npos);
}

TEST(MseedReader, Refusals) {
    if (!records::mseed_available()) GTEST_SKIP() << "built without libmseed";
    std::vector<uint32_t> damaged = kSteim1;
    damaged[2] = 7;  // Xn no longer the last sample
    const std::string good = seed_record("HNZ", 10, 6, words(kSteim1));
    const std::vector<BadFile> cases = {
        {"unknown encoding", seed_record("HNZ", 99, 6, words(kSteim1)), "has encoding 99"},
        {"truncated", good.substr(0, 300), "cut short: 300 bytes"},
        {"truncated after a record", good + good.substr(0, 100), "cut short: 100 bytes"},
        {"Steim frames against Xn", seed_record("HNZ", 10, 6, words(damaged)),
         "differs from the Steim frames' last value"},
        {"no rate", seed_record("HNZ", 10, 6, words(kSteim1), 0), "is not a rate"},
        {"a gap", good + seed_record("HNZ", 10, 6, words(kSteim1), 200, 900, 2),
         "does not go on where its previous record ended"},
        {"another rate", good + seed_record("HNZ", 10, 6, words(kSteim1), 100, 300, 2),
         "changes its sample rate from 200"},
    };
    expect_refusals("mseed_refusals", "bad.mseed", ": ", cases,
                    [](const std::string& path, const BadFile&) { records::read_records(path); });
}

// ---- SMC ------------------------------------------------------------------------------------

// An agency's SMC file: lines not padded to 80 columns, 1 comment line, 3 samples at 100
// samples per second, its own undefined values in iheader(1) and rheader(1).
std::string smc_file(const std::string& sps_field, int npts, const std::string& samples) {
    std::string s = "2 CORRECTED ACCELEROGRAM\n";
    for (int k = 2; k <= 11; ++k) s += "line " + std::to_string(k) + "\n";
    std::string ints;
    for (int k = 1; k <= 48; ++k) {
        int v = -999;
        if (k == 16) v = 1;
        if (k == 17) v = npts;
        const std::string t = std::to_string(v);
        ints += std::string(10 - t.size(), ' ') + t;
        if (k % 8 == 0) ints += "\n";
    }
    s += ints;
    for (int k = 1; k <= 50; ++k) {
        std::string f = k == 2 ? sps_field : "  0.1000000E+31";  // 1.0E+30: undefined
        s += f;
        if (k % 5 == 0) s += "\n";
    }
    s += "| a comment\n";
    return s + samples;
}

TEST(SmcReader, AnAgencysFile) {
    const fs::path f = test_support::scratch_dir("smc_agency") / "a.smc";
    put(f, smc_file("  0.1000000E+03", 3, " 1.2345E+0-6.7890E-1 0.0000E+0\n"));
    EXPECT_EQ(records::detect_format(f.string()), Format::smc);
    const records::Record r = records::read_record(f.string());
    EXPECT_EQ(r.samples, (std::vector<double>{1.2345f, -0.6789f, 0.0f}));
    EXPECT_EQ(r.dt, 0.01);
    EXPECT_EQ(r.units, "cm/s2");
    EXPECT_EQ(r.iheader[0], -999);
    EXPECT_EQ(r.rheader[0], 1.0e30f);
    EXPECT_EQ(r.comments.size(), 1u);
}

TEST(SmcReader, Refusals) {
    const std::vector<BadFile> cases = {
        {"undefined rate", smc_file("  0.1000000E+31", 3, " 1.2345E+0-6.7890E-1 0.0000E+0\n"),
         "rheader(2) is undefined"},
        {"no rate", smc_file("  0.0000000E+00", 3, " 1.2345E+0-6.7890E-1 0.0000E+0\n"),
         "is not a rate"},
        {"truncated", smc_file("  0.1000000E+03", 9, " 1.2345E+0-6.7890E-1 0.0000E+0\n"),
         "ends at line 29"},
        {"more samples than the count",
         smc_file("  0.1000000E+03", 2, " 1.2345E+0-6.7890E-1 0.0000E+0\n"),
         "holds samples beyond the 2"},
        {"samples on a further line",
         smc_file("  0.1000000E+03", 3, " 1.2345E+0-6.7890E-1 0.0000E+0\n 1.0000E+0\n"),
         "line 30 holds samples beyond the 3"},
    };
    // the path alone: a file cut short is named as "SMC file 'PATH'" (td_subs/smc.hpp)
    expect_refusals("smc_refusals", "bad.smc", "", cases,
                    [](const std::string& path, const BadFile&) { records::read_record(path); });
}

// ---- CSV time series --------------------------------------------------------------------

TEST(CsvRecordReader, MainPathAndRefusals) {
    const fs::path dir = test_support::scratch_dir("csv_record");
    const fs::path f = dir / "r.csv";
    put(f, "time_s,acc_cm_s2,vel_cm_s\n0,1.5,0\n0.01,-2,0\n0.02,0.25,0\n");
    const records::Record r = records::read_record(f.string());
    EXPECT_EQ(r.samples, (std::vector<double>{1.5, -2.0, 0.25}));
    EXPECT_EQ(r.dt, 0.01);
    EXPECT_EQ(r.units, "cm/s2");
    // the shortest decimal of a 32-bit value is that value; a longer decimal stays as it is
    put(f, "time_s,acc_cm_s2\n0,0.1\n0.01,0.10000000000000001\n0.02,0.1000000015\n");
    EXPECT_EQ(records::read_record(f.string()).samples,
              (std::vector<double>{0.1f, 0.1f, 0.1000000015}));
    struct Case {
        const char* what;
        const char* text;
        const char* reason;
    } cases[] = {
        {"a gap", "time_s,acc_g\n0,1\n0.01,2\n0.03,3\n", "is off the step"},
        {"a field missing", "time_s,acc_g\n0,1\n0.01\n", "1 fields, the header has 2"},
        {"one sample", "time_s,acc_g\n0,1\n", "two samples at least"},
        {"no acceleration", "time_s,vel_cm_s\n0,1\n0.01,2\n", "needs the columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(f, c.text);
        const std::string why = refusal([&] { records::read_record(f.string()); });
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// ---- every format read back -----------------------------------------------------------------

TEST(Records, WrittenAndReadBackExactly) {
    // 32-bit samples over many magnitudes, with their signs
    std::vector<float> acc;
    for (int i = 0; i < 1000; ++i)
        acc.push_back(std::ldexp(1.0f + 0.37f * static_cast<float>(i % 7), (i % 60) - 40) *
                      (i % 2 ? -1.0f : 1.0f) * (1.0f + static_cast<float>(i) * 1e-4f));
    const fs::path dir = test_support::scratch_dir("round_trips");
    for (Format f : {Format::at2, Format::mseed, Format::csv}) {
        if (f == Format::mseed && !records::mseed_available()) continue;
        SCOPED_TRACE(std::string(records::format_name(f)));
        const fs::path p = dir / ("r" + std::string(records::extension(f)));
        records::write_samples(p.string(), f, acc, 0.005f, records::WriteOptions{});
        const records::Record r = records::read_record(p.string());
        ASSERT_EQ(r.samples.size(), acc.size());
        const double factor = r.units == "g" ? records::kCmS2PerG : 1.0;
        for (std::size_t i = 0; i < acc.size(); ++i)
            ASSERT_EQ(static_cast<float>(r.samples[i] * factor), acc[i]) << i;
        EXPECT_EQ(static_cast<float>(r.dt), 0.005f);
        EXPECT_EQ(r.dt, 0.005);
    }
}

TEST(Records, MseedWriterHeader) {
    if (!records::mseed_available()) GTEST_SKIP() << "built without libmseed";
    const fs::path p = test_support::scratch_dir("mseed_writer") / "w.mseed";
    std::vector<float> acc(2000, 1.25f);
    records::write_samples(p.string(), Format::mseed, acc, 0.005f, records::WriteOptions{});
    const std::string bytes = test_support::read_file(p);
    // 2000 floats in 4096-byte records of 4032 data bytes (1008 samples) after 64 of header
    ASSERT_EQ(bytes.size(), 2u * 4096u);
    EXPECT_EQ(bytes[6], 'D');
    EXPECT_EQ(bytes.substr(8, 12), "KORVA00HNZXX");  // station, location, channel, network
    EXPECT_EQ(static_cast<unsigned char>(bytes[20]) * 256 + static_cast<unsigned char>(bytes[21]),
              2000);  // year, big-endian
    EXPECT_EQ(static_cast<unsigned char>(bytes[32]) * 256 + static_cast<unsigned char>(bytes[33]),
              200);  // rate factor
}

TEST(Records, WriteOptionsRefused) {
    struct Case {
        const char* what;
        records::WriteOptions w;
        const char* reason;
    };
    records::WriteOptions station;
    station.station = "TOOLONG";
    records::WriteOptions lower;
    lower.channel = "hnz";
    records::WriteOptions time;
    time.start_time = "2000-13-01T00:00:00Z";
    records::WriteOptions form;
    form.start_time = "2000-01-01 00:00:00";
    const Case cases[] = {
        {"station", station, "--station \"TOOLONG\""},
        {"channel", lower, "--channel \"hnz\""},
        {"month", time, "--start-time"},
        {"form", form, "--start-time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(refusal([&] { records::check_write_options(c.w); }).find(c.reason),
                  std::string::npos);
    }
}

}  // namespace
