// Writing and reading records in each format: 100 records of 8,192 samples written one file
// each, then read back, on one thread; the best of `repeats` runs, in ms per record.
//   build/bench/bench_records [DIR [REPEATS]]     (DIR: scratch folder, default bench-records)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "records/record.hpp"

namespace {

constexpr int kRecords = 100;
constexpr int kSamples = 8192;
constexpr float kDt = 0.005f;

// An accelerogram-like series: Gaussian noise under a rise-and-decay envelope, cm/s^2.
std::vector<float> record_samples(unsigned seed) {
    // Seeding with the record's index gives each record its own noise and the same samples on
    // every run, so all formats are timed on the same data.
    std::mt19937 gen(seed);
    std::normal_distribution<float> noise(0.0f, 50.0f);
    std::vector<float> acc(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const float t = static_cast<float>(i) * kDt;
        // The envelope t*exp(-t/4) is 0 at the first sample and peaks at t = 4 s (i = 800) with
        // 4/e, about 1.47, so the noise's deviation of 50 grows to about 74 there.
        acc[static_cast<std::size_t>(i)] = noise(gen) * t * std::exp(-t / 4.0f);
    }
    return acc;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = argc > 1 ? argv[1] : "bench-records";
    // atoi returns 0 for text that is not a number; the floor of 1 keeps at least one run, without
    // which the best times would stay at 1e30 and no samples would be read.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    fs::create_directories(dir);
    std::vector<std::vector<float>> recs;
    // The series are formed before any clock starts, so drawing the noise is not part of the write
    // times.
    for (int k = 0; k < kRecords; ++k) recs.push_back(record_samples(static_cast<unsigned>(k)));
    std::printf("%d records of %d samples, best of %d runs, one thread\n", kRecords, kSamples,
                repeats);
    std::printf("%-6s %12s %12s\n", "format", "write ms/rec", "read ms/rec");
    for (records::Format f : {records::Format::smc, records::Format::at2, records::Format::mseed,
                              records::Format::csv}) {
        if (f == records::Format::mseed && !records::mseed_available()) continue;
        const std::string ext(records::extension(f));
        double best_write = 1e30;
        double best_read = 1e30;
        std::size_t read_samples = 0;
        for (int rep = 0; rep < repeats; ++rep) {
            // The timed span covers building the paths as well as the writing; 250 ms for the 100
            // files would count as 2.5 ms per record.
            auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < kRecords; ++k)
                records::write_samples((dir / ("r" + std::to_string(k) + ext)).string(), f,
                                       recs[static_cast<std::size_t>(k)], kDt,
                                       records::WriteOptions{});
            best_write = std::min(best_write, ms_since(t0) / kRecords);
            t0 = std::chrono::steady_clock::now();
            // Reset in each run, so the check below sees the last run's total alone: 100 * 8192 =
            // 819200 samples.
            read_samples = 0;
            for (int k = 0; k < kRecords; ++k)
                read_samples +=
                    records::read_record((dir / ("r" + std::to_string(k) + ext)).string())
                        .samples.size();
            best_read = std::min(best_read, ms_since(t0) / kRecords);
        }
        // Compares the count only, not the sample values; a mismatch ends the program before the
        // folder is removed, leaving its files for inspection.
        if (read_samples != static_cast<std::size_t>(kRecords) * kSamples) {
            std::fprintf(stderr, "bench_records: %s read %zu samples\n", ext.c_str(), read_samples);
            return 1;
        }
        std::printf("%-6s %12.3f %12.3f\n", std::string(records::format_name(f)).c_str(),
                    best_write, best_read);
    }
    // Deletes the folder with everything in it, so DIR must hold nothing worth keeping.
    fs::remove_all(dir);
    return 0;
}
