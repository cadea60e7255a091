/*
 * Splits a batch run into shards and joins their results again through text files. The Run
 * constructor fixes the mode for the object's life. In a shard it checks where the folder can go,
 * the set_items calls mark the shard's own items, record gathers their values in memory, and
 * finish writes the parts and then the manifest. In a merge the constructor loads the manifests,
 * parts and record file names up front, and values, record_file and the clock methods answer from
 * what it loaded. Values travel as bit patterns, so no rounding enters between the two runs.
 */
#include "shard/shard.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "shard/sha256.hpp"
#include "textio/fatal.hpp"
#include "textio/files.hpp"

namespace shard {
namespace fs = std::filesystem;
namespace {

// read_manifest compares the whole first line with this text, so a changed heading makes shard
// folders already written unreadable.
constexpr const char* kManifestHeading = "korva shard manifest 1";
constexpr char kHexDigits[] = "0123456789abcdef";

// A whole number of the text, or false.
bool whole_number(const std::string& text, int64_t& value) {
    // Twelve digits stay far inside int64_t, so stoll cannot overflow. Signs, blanks and empty
    // text are refused, while leading zeros pass.
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoll(text);
    return true;
}

// An unset variable and an empty one both come back as empty text.
std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A part file's name: the output's name with its folder separators made underscores.
std::string part_name(const std::string& output) {
    // Without separators the part lies directly in the shard folder: "out/a.txt" gives
    // "out_a.txt.part".
    std::string s = output;
    std::replace(s.begin(), s.end(), '/', '_');
    return s + ".part";
}

// The rest of a manifest line after its key and one blank.
std::string after_key(const std::string& line, std::size_t key_length) {
    return line.size() > key_length + 1 ? line.substr(key_length + 1) : std::string();
}

// "CHECKSUM NAME" into its two fields.
std::pair<std::string, std::string> name_and_checksum(const std::string& rest,
                                                      const std::string& where) {
    // A SHA-256 digest has 64 digits, so the first blank must be at index 64 and the name starts
    // at 65. The shortest valid text is 66 characters. Splitting at the first blank lets a name
    // contain blanks itself.
    const std::size_t blank = rest.find(' ');
    if (blank != 64 || rest.size() < 66)
        throw textio::Fatal(where + ": a checksum and a name expected, not \"" + rest + "\"");
    return {rest.substr(65), rest.substr(0, 64)};
}

// Written under its unfinished name and then given its name, so that it is never half there.
void write_text_file(const fs::path& path, const std::string& text, const std::string& what) {
    std::ofstream os;
    if (textio::open_unfinished(os, path.string())) os << text;
    os.close();
    // One test after close covers three failures: closing a stream that was not opened sets its
    // fail state, a failed write leaves it set, and close reports a failed flush. The file gets
    // its final name only past this point.
    if (!os) throw textio::Fatal(path.string() + ": the " + what + " cannot be written");
    textio::put_in_place(os);
}

}  // namespace

std::vector<textio::OptionSpec> shard_options() {
    return {{"shard", "K/N", "compute shard K of N only (K/N, or slurm/N in a Slurm job array)"},
            {"shard-dir", "DIR", "the shard's folder (default shard-K-of-N)"},
            {"merge-from", "DIRS", "merge the shard folders DIRS (colon-separated; korva-merge)"},
            {"merge-to", "DIR", "the folder of the merged files (korva-merge)"}};
}

std::vector<textio::OptionSpec> with_shard_options(std::vector<textio::OptionSpec> own) {
    for (textio::OptionSpec& o : shard_options()) own.push_back(std::move(o));
    return own;
}

ShardNumber parse_shard_number(const std::string& text) {
    const std::size_t slash = text.find('/');
    int64_t k = 0;
    int64_t n = 0;
    // Text without a slash is kept whole here and refused by the next test, before substr could
    // run on a missing position.
    const std::string left = slash == std::string::npos ? text : text.substr(0, slash);
    if (slash == std::string::npos || !whole_number(text.substr(slash + 1), n) || n < 1 ||
        n > 100000)
        throw textio::Fatal("--shard " + text + ": K/N or slurm/N expected, N from 1 to 100000");
    if (left == "slurm") {
        const std::string id = env_text("SLURM_ARRAY_TASK_ID");
        const std::string first = env_text("SLURM_ARRAY_TASK_MIN");
        int64_t task = 0;
        int64_t task_min = 0;
        if (!whole_number(id, task))
            throw textio::Fatal("--shard " + text + ": SLURM_ARRAY_TASK_ID = \"" + id +
                                "\" is not a task number (not run in a Slurm job array?)");
        if (!first.empty() && !whole_number(first, task_min))
            throw textio::Fatal("--shard " + text + ": SLURM_ARRAY_TASK_MIN = \"" + first +
                                "\" is not a task number");
        // An array need not start at 0 or 1: task 7 of an array starting at 5 is shard 3. With no
        // SLURM_ARRAY_TASK_MIN set, task_min stays 0 and task 0 is shard 1.
        k = task - task_min + 1;
        if (k < 1 || k > n)
            throw textio::Fatal("--shard " + text + ": task " + id + " of an array starting at " +
                                std::to_string(task_min) + " is shard " + std::to_string(k) +
                                ", outside 1 to " + std::to_string(n));
    } else if (!whole_number(left, k) || k < 1 || k > n) {
        throw textio::Fatal("--shard " + text + ": K must be a whole number from 1 to N");
    }
    // Narrowing loses nothing, since 1 <= k <= n <= 100000 here.
    return {static_cast<int32_t>(k), static_cast<int32_t>(n)};
}

// The end of shard k is the same expression as the begin of shard k+1, so the blocks neither
// overlap nor leave gaps. Ten items over 3 shards give [0,3), [3,6) and [6,10); two items over 3
// give [0,0), [0,1) and [1,2), so a block may be empty. The product n_items * k must fit in
// int64_t.
ItemRange shard_block(int64_t n_items, int32_t k, int32_t n) {
    return {n_items * (k - 1) / n, n_items * k / n};
}

// Walks the groups once with a running first item. Sizes 7 and 3 over 3 shards have blocks [0,3),
// [3,6) and [6,10): the first group starts at item 0 and goes to shard 1, the second at item 7 and
// goes to shard 3, and shard 2 gets nothing. The k < n test keeps a group of size zero at the very
// end from running past the last shard.
std::vector<int32_t> shard_of_groups(const std::vector<int64_t>& group_sizes, int32_t n) {
    int64_t total = 0;
    for (int64_t s : group_sizes) total += s;
    std::vector<int32_t> shard(group_sizes.size(), 1);
    int64_t first_item = 0;
    int32_t k = 1;
    for (std::size_t g = 0; g < group_sizes.size(); ++g) {
        // the group goes to the shard whose block holds its first item, never back
        while (k < n && first_item >= shard_block(total, k, n).end) ++k;
        shard[g] = k;
        first_item += group_sizes[g];
    }
    return shard;
}

std::string shard_folder_name(int32_t k, int32_t n) {
    return "shard-" + std::to_string(k) + "-of-" + std::to_string(n);
}

// Shard number, owned count, parts, record files and times are left out because they differ
// between shards of one run. Inputs are joined in the order they were named, so the same inputs in
// another order give another identity.
std::string Manifest::run_identity() const {
    std::string id = program + "\n" + folder + "\n" + control + "\n" + std::to_string(n) + "\n" +
                     std::to_string(n_items) + "\n";
    for (const auto& [name, sum] : inputs) id += sum + " " + name + "\n";
    return id;
}

Manifest read_manifest(const std::string& dir) {
    const fs::path path = fs::path(dir) / kManifestName;
    std::ifstream in(path);
    if (!in)
        throw textio::Fatal(dir +
                            ": no manifest (the shard did not finish, or this is not a "
                            "shard folder)");
    const std::string where = path.string();
    Manifest m;
    std::string line;
    if (!std::getline(in, line) || line != kManifestHeading)
        throw textio::Fatal(where + ": not a shard manifest (its first line is not \"" +
                            std::string(kManifestHeading) + "\")");
    // The key must be followed by a blank or the line's end, so a longer word that merely begins
    // with a key is not taken for it.
    auto key_is = [&line](const char* key) {
        const std::size_t len = std::char_traits<char>::length(key);
        return line.compare(0, len, key) == 0 && (line.size() == len || line[len] == ' ');
    };
    while (std::getline(in, line)) {
        if (key_is("program")) {
            m.program = after_key(line, 7);
        } else if (key_is("folder")) {
            m.folder = after_key(line, 6);
        } else if (key_is("control")) {
            m.control = after_key(line, 7);
        } else if (key_is("input")) {
            m.inputs.push_back(name_and_checksum(after_key(line, 5), where));
        } else if (key_is("shard")) {
            std::istringstream s(after_key(line, 5));
            // Takes up the word "of" between the two numbers. A line that does not parse leaves k
            // or n at 0, which the test after the loop refuses.
            std::string of;
            s >> m.k >> of >> m.n;
        } else if (key_is("items")) {
            std::istringstream s(after_key(line, 5));
            std::string of;
            s >> m.owned >> of >> m.n_items;
        } else if (key_is("part")) {
            m.parts.push_back(name_and_checksum(after_key(line, 4), where));
        } else if (key_is("file")) {
            m.files.push_back(name_and_checksum(after_key(line, 4), where));
        } else if (key_is("start")) {
            m.start = after_key(line, 5);
        } else if (key_is("stop")) {
            m.stop = after_key(line, 4);
        } else if (!line.empty()) {
            // An unknown key stops the read, so a new kind of line in finish needs its branch here
            // too.
            throw textio::Fatal(where + ": unknown line \"" + line + "\"");
        }
    }
    if (m.program.empty() || m.n < 1 || m.k < 1 || m.k > m.n)
        throw textio::Fatal(where + ": the program or the shard K of N is missing");
    return m;
}

std::string local_time_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    // Fixed width with the largest unit first: comparing two of these texts as strings compares
    // their times, which the merge relies on. The 22 characters are also what clock_text tests
    // for.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms / 10));
    return text;
}

std::string float_bits(float v) {
    const auto bits = std::bit_cast<uint32_t>(v);
    std::string s(8, '0');
    // Nibble i counts from the low end and lands at 7 - i, so the text reads from the high digit
    // down: 1.0 gives "3f800000". Bits also keep negative zero and NaN payloads, which decimal
    // text would not.
    for (int i = 0; i < 8; ++i) s[7 - i] = kHexDigits[(bits >> (4 * i)) & 0xf];
    return s;
}

float float_from_bits(const std::string& hex) {
    // stoul alone would accept a sign, leading blanks or "0x". After this test it sees exactly
    // eight hexadecimal digits, so it cannot throw and the value fits 32 bits.
    if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw textio::Fatal("\"" + hex + "\" is not the 8-digit bit pattern of a value");
    return std::bit_cast<float>(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
}

Run::Run(std::string program, const textio::CommandLine& cl) : program_(std::move(program)) {
    if (cl.has("merge-from")) {
        if (cl.has("shard")) throw textio::Fatal("--shard and --merge-from exclude each other");
        mode_ = Mode::merge;
        merge_to_ = cl.value("merge-to", ".");
        std::string dirs = cl.value("merge-from");
        std::size_t from = 0;
        for (;;) {
            const std::size_t colon = dirs.find(':', from);
            // For the last folder colon is npos, and the huge count makes substr take the rest of
            // the text.
            const std::string dir = dirs.substr(from, colon - from);
            const Manifest m = read_manifest(dir);
            for (const auto& [part, sum] : m.parts) {
                const fs::path path = fs::path(dir) / part;
                std::ifstream in(path);
                if (!in) throw textio::Fatal(path.string() + ": the part file cannot be read");
                std::string line;
                int32_t line_no = 0;
                while (std::getline(in, line)) {
                    ++line_no;
                    std::istringstream s(line);
                    int64_t i = -1;
                    s >> i;
                    // A failed read of the number sets the stream's fail state, so an empty line
                    // or a line starting with a word is refused here along with negative numbers.
                    if (!s || i < 0)
                        throw textio::Fatal(path.string() + " line " + std::to_string(line_no) +
                                            ": an item number expected");
                    std::vector<float> v;
                    std::string hex;
                    while (s >> hex) v.push_back(float_from_bits(hex));
                    // Items are kept by number alone: a later line for the same number, from
                    // whichever part or folder, replaces the earlier one. An item with no values
                    // is stored as an empty vector, so values() still finds it.
                    merged_[i] = std::move(v);
                }
            }
            for (const auto& [name, sum] : m.files)
                merged_files_[name] = (fs::path(dir) / name).string();
            // The start needs the empty test because empty text sorts before every time. The
            // latest stop needs none, for the same reason.
            if (earliest_start_.empty() || m.start < earliest_start_) earliest_start_ = m.start;
            if (m.stop > latest_stop_) latest_stop_ = m.stop;
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
        return;
    }
    if (cl.has("merge-to")) throw textio::Fatal("--merge-to needs --merge-from");
    if (!cl.has("shard")) {
        if (cl.has("shard-dir")) throw textio::Fatal("--shard-dir needs --shard K/N");
        return;
    }
    mode_ = Mode::shard;
    number_ = parse_shard_number(cl.value("shard"));
    dir_ = cl.value("shard-dir", shard_folder_name(number_.k, number_.n));
    // The folder is made (or an earlier shard's emptied of its manifest) only when the run
    // first writes into it: a run refused or failed before then leaves no folder behind,
    // and an earlier shard's folder as it was. Here only whether it can be made is checked.
    fs::path existing = fs::absolute(dir_);
    std::error_code ec;
    // Climbs to the nearest folder that exists: if run/ exists but run/shard-1-of-4 does not, run/
    // is what gets tested. The path was made absolute so that a bare relative name has parents to
    // climb, and has_relative_path ends the climb at the root.
    while (!fs::exists(existing, ec) && existing.has_relative_path())
        existing = existing.parent_path();
    // Making an entry in a folder takes both write and search permission on it.
    if (!fs::is_directory(existing, ec) || ::access(existing.c_str(), W_OK | X_OK) != 0)
        throw textio::Fatal(
            dir_ + ": the shard folder cannot be made (" + existing.string() +
            (fs::is_directory(existing, ec) ? " is not writable)" : " is not a folder)"));
    start_ = local_time_now();
}

void Run::make_folder() {
    // Reached from record_file and from finish. The flag makes the removal of an old manifest
    // happen once, at the first write.
    if (folder_made_) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec || !fs::is_directory(dir_))
        throw textio::Fatal(dir_ + ": the shard folder cannot be made (" + ec.message() + ")");
    // an earlier manifest would vouch for parts this run is about to replace
    fs::remove(fs::path(dir_) / kManifestName, ec);
    folder_made_ = true;
}

// The checksum is taken at the moment of the call, so call this before the file can change. The
// result refers to the caller's own string, which must outlive its use; a temporary would not.
const std::string& Run::input(const std::string& name) {
    if (mode_ == Mode::shard) inputs_.emplace_back(name, sha256_file(name));
    return name;
}

const std::string& Run::control(const std::string& name) {
    control_ = name;
    return input(name);
}

std::ofstream Run::output(const std::string& name, const std::string& what,
                          const textio::RunInputs& inputs) const {
    // Tested before the mode is looked at, so a shard applies the same check to the name as a
    // whole run does.
    textio::refuse_input(name, what, inputs);
    if (mode_ == Mode::shard) {
        // Writes to /dev/null succeed, so the program's writing code needs no branch for shards.
        std::ofstream discard("/dev/null");
        return discard;
    }
    if (mode_ == Mode::merge) {
        // Relative names move under the merge folder; an absolute name keeps its place.
        // output_path repeats this rule and must change with it.
        const std::string plain = textio::trimmed(name);
        if (!plain.empty() && plain[0] != '/')
            return textio::open_output_file((fs::path(merge_to_) / plain).string(), what, inputs);
    }
    return textio::open_output_file(name, what, inputs);
}

std::string Run::output_path(const std::string& name) const {
    if (mode_ == Mode::shard) return {};
    const std::string plain = textio::trimmed(name);
    if (mode_ == Mode::merge && !plain.empty() && plain[0] != '/')
        return (fs::path(merge_to_) / plain).string();
    return plain;
}

void Run::set_items(int64_t n) {
    // Set in each mode, because owned_end and own_block answer from it outside a shard.
    n_items_ = n;
    if (mode_ != Mode::shard) return;
    const ItemRange r = shard_block(n, number_.k, number_.n);
    own_.assign(static_cast<std::size_t>(n), 0);
    for (int64_t i = r.begin; i < r.end; ++i) own_[static_cast<std::size_t>(i)] = 1;
    owned_ = r.end - r.begin;
    // A shard without items gets end 0 wherever its empty block lies, so own_block then gives
    // [0,0).
    owned_end_ = owned_ > 0 ? r.end : 0;
}

void Run::set_item_groups(const std::vector<int32_t>& group_of_item) {
    n_items_ = static_cast<int64_t>(group_of_item.size());
    if (mode_ != Mode::shard) return;
    std::vector<int64_t> sizes;
    for (int32_t g : group_of_item) {
        // Group ids index this vector, so they must not be negative. The items of a group need not
        // be adjacent; shard_of_groups sees the sizes alone, in id order.
        if (static_cast<std::size_t>(g) >= sizes.size()) sizes.resize(g + 1, 0);
        ++sizes[g];
    }
    const std::vector<int32_t> shard = shard_of_groups(sizes, number_.n);
    own_.assign(group_of_item.size(), 0);
    owned_ = 0;
    owned_end_ = 0;
    for (std::size_t i = 0; i < group_of_item.size(); ++i) {
        if (shard[group_of_item[i]] != number_.k) continue;
        own_[i] = 1;
        ++owned_;
        // Owned items may have gaps: groups 0,1,0,1 over 2 shards give shard 1 the items 0 and 2,
        // so owned_ is 2 and owned_end_ is 3. A loop up to owned_end must therefore still ask
        // owns(i).
        owned_end_ = static_cast<int64_t>(i) + 1;
    }
}

bool Run::owns(int64_t i) const {
    if (mode_ != Mode::shard) return true;
    // The range test comes first to protect the index into own_. Before the items are set n_items_
    // is 0, so a shard owns nothing.
    return i >= 0 && i < n_items_ && own_[static_cast<std::size_t>(i)] != 0;
}

bool Run::computes(int64_t i) const { return mode_ != Mode::merge && owns(i); }

ItemRange Run::own_block() const {
    if (mode_ != Mode::shard) return {0, n_items_};
    // Counting back from the end is right only for a contiguous block, as set_items leaves it.
    return {owned_end_ - owned_, owned_end_};
}

int64_t Run::owned_end() const { return mode_ == Mode::shard ? owned_end_ : n_items_; }

// Adds one line per call, the item number and then its values: item 12 with 1.0 and 0.5 becomes
// "12 3f800000 3f000000". The lines stay in memory until finish, so memory grows with the values
// recorded. Outside a shard the call does nothing, and callers need not test the mode.
void Run::record(const std::string& output, int64_t i, const std::vector<float>& values) {
    if (mode_ != Mode::shard) return;
    std::string& lines = parts_[part_name(textio::trimmed(output))];
    lines += std::to_string(i);
    for (float v : values) lines += " " + float_bits(v);
    lines += "\n";
}

// Outside a merge nothing was loaded, so the call throws for any item.
std::vector<float> Run::values(int64_t i) const {
    const auto it = merged_.find(i);
    if (it == merged_.end())
        throw textio::Fatal("item " + std::to_string(i) + " of the " + program_ +
                            " run is in none of the shards' parts");
    return it->second;
}

std::string Run::record_file(const std::string& name) {
    if (mode_ == Mode::shard) {
        // The caller writes this file itself, so the folder must exist before the path is handed
        // out.
        make_folder();
        // Each call adds a manifest entry, so ask once per name. The file is hashed in finish and
        // must be complete and closed by then.
        files_.push_back(name);
        return (fs::path(dir_) / name).string();
    }
    if (mode_ == Mode::merge) {
        const auto it = merged_files_.find(name);
        if (it == merged_files_.end())
            throw textio::Fatal(name + ": in none of the shards' record files");
        return it->second;
    }
    return name;
}

void Run::copy_record_file(const std::string& name) const {
    const auto it = merged_files_.find(name);
    if (it == merged_files_.end())
        throw textio::Fatal(name + ": in none of the shards' record files");
    const fs::path to = fs::path(merge_to_) / name;
    std::error_code ec;
    // under its unfinished name until the copy is whole, as every output file
    const fs::path unfinished = textio::unfinished_name(to.string());
    fs::copy_file(it->second, unfinished, fs::copy_options::overwrite_existing, ec);
    // Runs only after a whole copy, so ec keeps the first failure for the message below. Both
    // names lie in the merge folder, and the rename replaces an older file of that name.
    if (!ec) fs::rename(unfinished, to, ec);
    if (ec)
        throw textio::Fatal(to.string() + ": cannot be copied from " + it->second + " (" +
                            ec.message() + ")");
}

namespace {

// The fields of "YYYY-MM-DD hh:mm:ss.hh" written over the first characters of a clock text.
void overwrite(std::string& text, const std::string& value) {
    // The text keeps its length: characters beyond the value stay as they were, and a value longer
    // than the text is cut.
    for (std::size_t i = 0; i < value.size() && i < text.size(); ++i) text[i] = value[i];
}

// Guards the fixed offsets used by the methods below. If a manifest gave no time in this form, the
// program's own clock text stays.
bool clock_text(const std::string& t) { return t.size() == 22 && t[4] == '-' && t[10] == ' '; }

}  // namespace

void Run::run_start(std::string& date, std::string& time) const {
    if (mode_ != Mode::merge || !clock_text(earliest_start_)) return;
    const std::string& t = earliest_start_;
    // Month at offset 5, day at 8 and the last two digits of the year at 2 are put into mm/dd/yy
    // order; the time of day starts at 11.
    overwrite(date, t.substr(5, 2) + "/" + t.substr(8, 2) + "/" + t.substr(2, 2));
    overwrite(time, t.substr(11));
}

void Run::run_start_time(std::string& time) const {
    if (mode_ == Mode::merge && clock_text(earliest_start_))
        overwrite(time, earliest_start_.substr(11));
}

void Run::run_stop_time(std::string& time) const {
    if (mode_ == Mode::merge && clock_text(latest_stop_)) overwrite(time, latest_stop_.substr(11));
}

// Call it last, after the final record and after record files are closed. The manifest is written
// after everything it lists, so its presence means the shard finished. A shard that owns no items
// writes no part but still writes a manifest.
void Run::finish() {
    if (mode_ != Mode::shard) return;
    make_folder();
    std::string m = std::string(kManifestHeading) + "\n";
    m += "program " + program_ + "\n";
    // Taken at the end of the run, so the program must not change its working folder: relative
    // input names and a relative shard folder are resolved from it.
    m += "folder " + fs::current_path().string() + "\n";
    m += "control " + control_ + "\n";
    for (const auto& [name, sum] : inputs_) m += "input " + sum + " " + name + "\n";
    m += "shard " + std::to_string(number_.k) + " of " + std::to_string(number_.n) + "\n";
    m += "items " + std::to_string(owned_) + " of " + std::to_string(n_items_) + "\n";
    for (const auto& [part, lines] : parts_) {
        write_text_file(fs::path(dir_) / part, lines, "part file");
        // The part's digest comes from the text in memory, while a record file, written by the
        // caller, is read back from disk for its own.
        m += "part " + sha256_hex(lines) + " " + part + "\n";
    }
    for (const std::string& name : files_)
        m += "file " + sha256_file((fs::path(dir_) / name).string()) + " " + name + "\n";
    m += "start " + start_ + "\n";
    m += "stop " + local_time_now() + "\n";
    write_text_file(fs::path(dir_) / kManifestName, m, "manifest");
}

}  // namespace shard
