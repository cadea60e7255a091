// miniSEED 2 through libmseed (Debian's libmseed-dev): written as 4096-byte big-endian
// records of 32-bit floats, read back in the encodings a data centre hands out (16- and
// 32-bit integers, 32- and 64-bit floats, Steim-1 and Steim-2), one record per channel.
// Without libmseed the build goes on and both directions end with one line saying so.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "records/formats.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"

#ifdef KORVA_HAVE_MSEED
#include <libmseed.h>
#endif

namespace records {

// Settled when the program is built: the same macro picks this answer and which pair of read_mseed
// and write_mseed below is compiled, so the two cannot disagree.
bool mseed_available() {
#ifdef KORVA_HAVE_MSEED
    return true;
#else
    return false;
#endif
}

#ifndef KORVA_HAVE_MSEED

// No return statement is needed, because refuse is declared [[noreturn]] and throws. The signature
// has to stay the same as that of the libmseed version further down, since callers see one
// declaration for both.
std::vector<Record> read_mseed(const std::string& path) {
    refuse(path,
           "a miniSEED file, but this build has no libmseed to read it (install libmseed-dev "
           "and build again)");
}

void write_mseed(const std::string& path, const std::vector<float>&, double, const WriteOptions&) {
    refuse(path,
           "miniSEED is not available: this build has no libmseed (install libmseed-dev and "
           "build again)");
}

#else

namespace {

constexpr int kRecordLength = 4096;
constexpr flag kBigEndian = 1;
constexpr double kMicroseconds = 1e6;  // hptime ticks per second (HPTMODULUS)

// libmseed's own diagnostics would be a second line on standard error: the refusals below
// name the file and the reason once.
void no_log(char*) {}
// Replaces both the log and the diagnostic printer. libmseed keeps this setting for the whole
// process, so read_mseed and write_mseed call it before their other library calls.
void quiet_library() { ms_loginit(no_log, nullptr, no_log, nullptr); }

// Reads fixed columns, so t must already have the form that check_write_options tests; write_mseed
// calls that first. The check there lets days 1 to 31 pass in any month, and ms_md2doy refuses the
// rest: "2024-02-30" ends here as no such day.
hptime_t start_hptime(const std::string& t) {
    const int year = std::stoi(t.substr(0, 4));
    const int month = std::stoi(t.substr(5, 2));
    const int day = std::stoi(t.substr(8, 2));
    int doy = 0;
    if (ms_md2doy(year, month, day, &doy) != 0)
        throw textio::Fatal("--start-time \"" + t + "\": no such day", 2);
    // Column 19 is the first after the seconds. The digits up to a Z are filled with zeros on the
    // right to six places, which makes them microseconds: ".25Z" gives "25", then "250000", so
    // 250000.
    int usec = 0;
    if (t.size() > 19 && t[19] == '.') {
        std::string frac =
            t.substr(20, t.find('Z') == std::string::npos ? std::string::npos : t.find('Z') - 20);
        frac.resize(6, '0');
        usec = std::stoi(frac);
    }
    return ms_time2hptime(year, doy, std::stoi(t.substr(11, 2)), std::stoi(t.substr(14, 2)),
                          std::stoi(t.substr(17, 2)), usec);
}

// Taking the array by reference keeps its size of 11 known to sizeof. Clearing it first and
// copying at most ten characters leaves a closing NUL whatever the length of code.
void put_code(char (&field)[11], const std::string& code) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, code.data(), std::min(code.size(), sizeof field - 1));
}

// The callback through which mst_pack hands over each finished record; out is the pointer to the
// stream given in that call. It reports nothing back to libmseed, so a failed write shows in the
// state of the stream alone.
void write_to(char* record, int length, void* out) {
    static_cast<std::ofstream*>(out)->write(record, length);
}

// The encodings read, by name; empty for any other.
std::string encoding_name(int encoding) {
    switch (encoding) {
        case DE_INT16:
            return "INT16";
        case DE_INT32:
            return "INT32";
        case DE_FLOAT32:
            return "FLOAT32";
        case DE_FLOAT64:
            return "FLOAT64";
        case DE_STEIM1:
            return "STEIM1";
        case DE_STEIM2:
            return "STEIM2";
        default:
            return "";
    }
}

// Put together byte by byte, so the result depends neither on the host's byte order nor on
// alignment. The bytes 00 00 01 00 give 256 as big-endian and 65536 as little-endian. Widening
// before the shift keeps a high first byte out of the sign bit of an int.
uint32_t word(const unsigned char* p, bool big_endian) {
    return big_endian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) |
                            uint32_t{p[3]}
                      : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) |
                            uint32_t{p[0]};
}

// The reverse-integration constant Xn of a Steim record (word 2 of its first frame), which
// must equal the last sample decoded: libmseed only warns when it does not. False when the
// record's data offset leaves no first frame inside the record.
bool steim_xn(const MSRecord* msr, int32_t& xn) {
    const auto* raw = reinterpret_cast<const unsigned char*>(msr->record);
    // Twelve bytes cover the first three words of the frame: the control word, the first sample X0
    // and the last sample Xn, which starts at byte 8.
    const auto fits = [msr](uint32_t at) { return at + 12 <= static_cast<uint32_t>(msr->reclen); };
    // the data offset, bytes 44-45 of the fixed header, in the header's byte order
    uint32_t offset = (uint32_t{raw[44]} << 8) | raw[45];
    // An offset in the wrong byte order usually points past the record, and that is what tells the
    // orders apart: 64 stored little-endian reads as 16384 at first, does not fit in 4096 bytes,
    // and is read again the other way round.
    if (!fits(offset)) offset = (uint32_t{raw[45]} << 8) | raw[44];
    if (!fits(offset)) return false;
    xn = static_cast<int32_t>(word(raw + offset + 8, msr->byteorder != 0));
    return true;
}

// A channel under assembly. start and samprate come from its first record and stay fixed, while
// rec.samples grows; each further record is checked against these three before its samples are
// added.
struct Channel {
    Record rec;
    hptime_t start = 0;
    double samprate = 0.0;
};

// Reads every record of the file, each given to `take`; MS_ENDOFFILE at the end.
template <class Take>
void each_record(const std::string& path, bool with_data, Take take) {
    MSFileParam* fp = nullptr;
    MSRecord* msr = nullptr;
    off_t fpos = 0;
    int last = 0;
    int count = 0;
    int64_t bytes = 0;  // of the whole records read
    int ret = MS_NOERROR;
    // fp, fpos and last carry the place in the file from call to call, and msr is reused for each
    // record. What take is given is therefore valid only during that call, and anything to be kept
    // must be copied. The length 0 lets libmseed find the record length itself.
    while ((ret = ms_readmsr_r(&fp, &msr, path.c_str(), 0, &fpos, &last, 0, with_data ? 1 : 0,
                               0)) == MS_NOERROR) {
        ++count;
        bytes += msr->reclen;
        try {
            take(msr, count, static_cast<int64_t>(fpos));
        } catch (...) {
            // The call without a file name makes libmseed close the file and free msr. It has to
            // come before the rethrow, because take refuses by throwing and would otherwise leave
            // both open.
            ms_readmsr_r(&fp, &msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
            throw;
        }
    }
    ms_readmsr_r(&fp, &msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    if (ret != MS_ENDOFFILE)
        refuse(path, "miniSEED record " + std::to_string(count + 1) + " (at byte " +
                         std::to_string(static_cast<int64_t>(fpos)) +
                         ") cannot be read: " + ms_errorstr(ret) +
                         (ret == MS_GENERROR || ret == MS_WRONGLENGTH
                              ? " (the file is cut short or damaged)"
                              : ""));
    // Reaching the end of the file does not prove that the last record was whole, so the lengths
    // are compared too: 10000 bytes with two records of 4096 leave 1808 over and are refused. If
    // the size cannot be had, this test is skipped.
    std::error_code ec;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (!ec && size > bytes)
        refuse(path, "miniSEED file cut short: " + std::to_string(size - bytes) +
                         " bytes after its last whole record" +
                         (count == 0 ? " (no whole record)" : ""));
    if (count == 0) refuse(path, "a miniSEED file without records");
}

}  // namespace

void write_mseed(const std::string& path, const std::vector<float>& cm_s2, double dt,
                 const WriteOptions& w) {
    check_write_options(w);
    quiet_library();
    std::ofstream os = textio::open_output_file(path, "miniSEED file");
    MSTrace* mst = mst_init(nullptr);
    put_code(mst->network, w.network);
    put_code(mst->station, w.station);
    put_code(mst->location, w.location);
    put_code(mst->channel, w.channel);
    mst->dataquality = 'D';
    mst->starttime = start_hptime(w.start_time);
    mst->samprate = 1.0 / dt;
    const auto n = static_cast<int64_t>(cm_s2.size());
    // mst_free releases this buffer with free, so it must come from malloc and cannot be the
    // vector's own storage. Callers pass at least one sample; for a size of zero malloc may return
    // null, which would be taken for lack of memory.
    mst->datasamples = std::malloc(sizeof(float) * cm_s2.size());
    if (mst->datasamples == nullptr) {
        mst_free(&mst);
        throw std::bad_alloc();
    }
    std::memcpy(mst->datasamples, cm_s2.data(), sizeof(float) * cm_s2.size());
    mst->numsamples = n;
    mst->samplecnt = n;
    mst->sampletype = 'f';
    int64_t packed = 0;
    // The 1 after &packed asks for a flush: without it, samples that do not fill a whole record
    // would stay unpacked and the count would fall short of n.
    const int nrecords =
        mst_pack(mst, write_to, &os, kRecordLength, DE_FLOAT32, kBigEndian, &packed, 1, 0, nullptr);
    mst_free(&mst);
    if (nrecords < 0 || packed != n)
        refuse(path, "libmseed packed " + std::to_string(packed) + " of " + std::to_string(n) +
                         " samples into miniSEED records");
    textio::close_output_file(os, "miniSEED file \"" + path + "\"");
}

std::vector<Record> read_mseed(const std::string& path) {
    quiet_library();
    // the encodings first, from the headers alone, so that one KORVA does not read is
    // named rather than reported as a failed decoding
    each_record(path, false, [&](MSRecord* msr, int k, int64_t at) {
        if (encoding_name(msr->encoding).empty())
            refuse(path, "miniSEED record " + std::to_string(k) + " (at byte " +
                             std::to_string(at) + ") has encoding " +
                             std::to_string(msr->encoding) + " (" + ms_encodingstr(msr->encoding) +
                             "), not one KORVA reads (INT16, INT32, FLOAT32, FLOAT64, STEIM1, "
                             "STEIM2)");
    });
    // Channels keep the order in which they first appear in the file. The map holds indices, not
    // pointers, because a push_back may move the elements.
    std::vector<Channel> channels;
    std::map<std::string, std::size_t> by_name;
    each_record(path, true, [&](MSRecord* msr, int k, int64_t at) {
        const std::string where =
            "miniSEED record " + std::to_string(k) + " (at byte " + std::to_string(at) + ")";
        if (msr->numsamples != msr->samplecnt)
            refuse(path, where + ": its header gives " + std::to_string(msr->samplecnt) +
                             " samples, its data hold " + std::to_string(msr->numsamples));
        // The count is tested before the last sample is indexed, so an empty record is not read at
        // -1. Steim data decode to 32-bit integers, which makes the cast valid. A frame that
        // steim_xn cannot locate counts as damage too.
        int32_t xn = 0;
        if ((msr->encoding == DE_STEIM1 || msr->encoding == DE_STEIM2) && msr->numsamples > 0 &&
            (!steim_xn(msr, xn) ||
             static_cast<const int32_t*>(msr->datasamples)[msr->numsamples - 1] != xn))
            refuse(path, where +
                             ": its last sample differs from the Steim frames' last value "
                             "Xn (the record is damaged)");
        const double rate = msr_samprate(msr);
        if (!(rate > 0.0) || !std::isfinite(rate))
            refuse(path, where + ": sample rate " + std::to_string(rate) + " is not a rate");
        char name[64];
        // The 0 leaves the data-quality letter out of the name, so records of one channel that
        // differ in quality are joined.
        msr_srcname(msr, name, 0);
        // For a new name the stored index is the present size of channels, which is the place the
        // push_back below fills. Nothing may be added to channels in between.
        auto [it, fresh] = by_name.try_emplace(name, channels.size());
        if (fresh) {
            Channel c;
            c.rec.path = path;
            c.rec.format = Format::mseed;
            c.rec.network = msr->network;
            c.rec.station = msr->station;
            c.rec.location = msr->location;
            c.rec.component = msr->channel;
            c.rec.encoding = encoding_name(msr->encoding);
            // miniSEED states no unit, so it is inferred from the encoding. A record in counts can
            // be read, but write_record refuses it because to_cm_s2 has no factor for it.
            c.rec.units =
                (msr->encoding == DE_FLOAT32 || msr->encoding == DE_FLOAT64) ? "cm/s2" : "counts";
            c.rec.dt = 1.0 / rate;
            c.samprate = rate;
            c.start = msr->starttime;
            char iso[64];
            ms_hptime2isotimestr(msr->starttime, iso, 1);
            c.rec.start_time = std::string(iso) + "Z";
            channels.push_back(std::move(c));
        }
        Channel& c = channels[it->second];
        if (std::fabs(rate - c.samprate) > 1e-9 * c.samprate)
            refuse(path, where + ": channel " + name + " changes its sample rate from " +
                             std::to_string(c.samprate) + " to " + std::to_string(rate) + " Hz");
        // the record must start one sample interval after the last sample before it
        const double expected = static_cast<double>(c.start) +
                                static_cast<double>(c.rec.samples.size()) * kMicroseconds / rate;
        // expected is reckoned from the channel's first start, so small rounding of start times
        // does not add up. At 100 Hz with 1000 samples held, the next record is due 10000000
        // microseconds after the start, give or take 5000. A channel's first record holds none yet
        // and matches its own start.
        if (std::fabs(static_cast<double>(msr->starttime) - expected) > 0.5 * kMicroseconds / rate)
            refuse(path, where + ": channel " + name +
                             " does not go on where its previous record ended (a gap, an "
                             "overlap or records out of order)");
        const int64_t n = msr->numsamples;
        switch (msr->sampletype) {
            case 'i': {
                const auto* v = static_cast<const int32_t*>(msr->datasamples);
                c.rec.samples.insert(c.rec.samples.end(), v, v + n);
                break;
            }
            case 'f': {
                const auto* v = static_cast<const float*>(msr->datasamples);
                c.rec.samples.insert(c.rec.samples.end(), v, v + n);
                break;
            }
            case 'd': {
                const auto* v = static_cast<const double*>(msr->datasamples);
                c.rec.samples.insert(c.rec.samples.end(), v, v + n);
                break;
            }
            default:
                refuse(path, where + ": samples of type '" + std::string(1, msr->sampletype) +
                                 "' are not numbers");
        }
    });
    std::vector<Record> out;
    for (Channel& c : channels) {
        // Checked once the channel is joined, so the number in the message counts through the
        // whole channel, not within one record. The record is moved out only after its samples
        // pass.
        for (std::size_t i = 0; i < c.rec.samples.size(); ++i)
            if (!std::isfinite(c.rec.samples[i]))
                refuse(path, "miniSEED channel " + c.rec.network + "_" + c.rec.station + "_" +
                                 c.rec.location + "_" + c.rec.component + ": sample " +
                                 std::to_string(i + 1) + " is not a finite number");
        out.push_back(std::move(c.rec));
    }
    return out;
}

#endif

}  // namespace records
