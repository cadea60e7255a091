// Batch runs split into shards and merged again.
//
// A batch program run with --shard K/N computes only its share of the run's items (the
// cells of peakgrid's tables, the cases of peakscan and gridsynt, the saved records of
// accwrite) and writes their values, bit for bit, into part files in its shard folder
// (shard-K-of-N/, or --shard-dir DIR), with a manifest: the program, the run folder, the
// inputs with their SHA-256 checksums, shard K of N, how many items it owns, the part and
// record files with their checksums, and its start and stop times. korva-merge checks
// that the manifests of N shard folders belong to one run and then runs the program once
// more with --merge-from: every item's values come from the parts instead of being
// computed, so the merged files are written by the same code as a whole run's.
//
//   Run run("peakgrid", cl);           mode from --shard / --merge-from, whole otherwise
//   run.input(name)                    an input the run reads (checksummed in a shard)
//   run.output(name, what)             an output file (discarded in a shard)
//   run.set_items(n) / set_item_groups the run's items and this shard's share of them
//   run.computes(i)                    whole: every item; shard: its own; merge: none
//   run.record(output, i, values)      a shard's values of item i, into output's part
//   run.values(i)                      merge: the values the shards recorded for item i
//   run.finish()                       a shard's parts and manifest, written last
//
// A shard that ends early writes no manifest, so the merge names it as missing. The
// shard folder is made at the shard's first write into it: a run refused before then leaves
// no folder, and an earlier shard's folder keeps its manifest.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "textio/command_line.hpp"
#include "textio/files.hpp"

namespace shard {

// --shard, --shard-dir and korva-merge's --merge-from and --merge-to, for ProgramInfo.
std::vector<textio::OptionSpec> shard_options();
// A program's own options followed by the shard options.
std::vector<textio::OptionSpec> with_shard_options(std::vector<textio::OptionSpec> own);

// K and N of --shard: "K/N" with 1 <= K <= N, or "slurm/N" with K the task's place in a
// Slurm job array (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1). Throws textio::Fatal
// naming the text or the variable.
struct ShardNumber {
    int32_t k = 0;
    int32_t n = 0;
};
ShardNumber parse_shard_number(const std::string& text);

// The items [begin, end) of shard k of n when n_items are dealt out in contiguous blocks
// whose sizes differ by at most one.
struct ItemRange {
    int64_t begin = 0;
    int64_t end = 0;
};
ItemRange shard_block(int64_t n_items, int32_t k, int32_t n);

// The shard (1..n) of each group when groups of the given sizes, in order, are dealt out
// whole and in order, so that shard k starts with the group holding item
// (k-1)*total/n (by the blocks above) unless that group began in an earlier shard.
std::vector<int32_t> shard_of_groups(const std::vector<int64_t>& group_sizes, int32_t n);

// The folder name of shard k of n: "shard-K-of-N".
std::string shard_folder_name(int32_t k, int32_t n);

// A manifest as written by a shard.
struct Manifest {
    std::string program;
    std::string folder;   // absolute run folder: where the inputs are named from
    std::string control;  // the control file as named
    std::vector<std::pair<std::string, std::string>> inputs;  // name, checksum
    int32_t k = 0;
    int32_t n = 0;
    int64_t owned = 0;                                       // items of this shard
    int64_t n_items = 0;                                     // items of the run
    std::vector<std::pair<std::string, std::string>> parts;  // part file, checksum
    std::vector<std::pair<std::string, std::string>> files;  // record file, checksum
    std::string start;                                       // local time, YYYY-MM-DD hh:mm:ss.hh
    std::string stop;

    // The fields that every shard of one run shares.
    std::string run_identity() const;
};

constexpr const char* kManifestName = "manifest";

// Reads DIR/manifest; throws textio::Fatal naming the folder when there is none (the shard
// did not finish) or it cannot be read.
Manifest read_manifest(const std::string& dir);

enum class Mode { whole, shard, merge };

class Run {
public:
    Run(std::string program, const textio::CommandLine& cl);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Mode mode() const { return mode_; }
    bool merging() const { return mode_ == Mode::merge; }

    // An input file as named in the run; returns the name.
    const std::string& input(const std::string& name);
    // The control file; also an input.
    const std::string& control(const std::string& name);

    // Opens an output file as textio::open_output_file does; a shard's outputs are
    // discarded, a merge's go to the merge folder.
    std::ofstream output(const std::string& name, const std::string& what,
                         const textio::RunInputs& inputs = {}) const;
    // Where output() writes the file of that name: the name itself, or its place in the
    // merge folder; empty for a shard, whose outputs are discarded.
    std::string output_path(const std::string& name) const;

    // The run's items, dealt out in even contiguous blocks, or by groups that stay whole
    // (group ids numbered from 0 in order of first appearance, one per item).
    void set_items(int64_t n);
    void set_item_groups(const std::vector<int32_t>& group_of_item);

    bool computes(int64_t i) const;
    // A shard: true when item i is its own (computes); whole and merge: every item.
    bool owns(int64_t i) const;
    // The shard's last own item plus one (0 when it owns none); n_items otherwise.
    int64_t owned_end() const;
    // The shard's items after set_items: one contiguous block; every item otherwise.
    ItemRange own_block() const;

    void record(const std::string& output, int64_t i, const std::vector<float>& values);
    std::vector<float> values(int64_t i) const;

    // A record file of a shard: the path it is written to in the shard folder, listed in
    // the manifest at finish. In a merge, the path of the shards' copy of it.
    std::string record_file(const std::string& name);
    // In a merge: copies a record file from its shard to the merge folder under `name`.
    void copy_record_file(const std::string& name) const;

    // In a merge, the clock texts of the run become the shards': the date (get_date's
    // mm/dd/yy) and time of day (get_time's hh:mm:ss.hh) of the earliest shard start, and
    // the time of day of the latest shard stop. Nothing otherwise.
    void run_start(std::string& date, std::string& time) const;
    void run_start_time(std::string& time) const;
    void run_stop_time(std::string& time) const;

    // A shard: writes the part files and then the manifest. Nothing otherwise.
    void finish();

private:
    // Makes the shard folder at the run's first write into it.
    void make_folder();

    std::string program_;
    Mode mode_ = Mode::whole;
    ShardNumber number_;
    std::string dir_;  // the shard folder
    bool folder_made_ = false;
    std::string merge_to_;  // the merge folder
    std::string control_;
    std::vector<std::pair<std::string, std::string>> inputs_;
    int64_t n_items_ = 0;
    std::vector<char> own_;  // per item, for a shard
    int64_t owned_ = 0;
    int64_t owned_end_ = 0;
    std::map<std::string, std::string> parts_;  // part file name -> lines
    std::vector<std::string> files_;
    std::map<int64_t, std::vector<float>> merged_;
    std::map<std::string, std::string> merged_files_;  // name -> path in a shard folder
    std::string earliest_start_;  // of the merged shards, YYYY-MM-DD hh:mm:ss.hh
    std::string latest_stop_;
    std::string start_;
};

// The local time now, "YYYY-MM-DD hh:mm:ss.hh".
std::string local_time_now();

// Float values as 8-digit hexadecimal bit patterns and back.
std::string float_bits(float v);
float float_from_bits(const std::string& hex);

}  // namespace shard
