// korva-merge: the files of a whole batch run from the folders of its shards. The shard
// manifests are checked against each other and against the inputs, then the run's
// program writes the files with every value taken from the shards' parts.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "korva-merge_help.hpp"
#include "oq_tree/logic_tree.hpp"
#include "shard/sha256.hpp"
#include "shard/shard.hpp"
#include "textio/command_line.hpp"
#include "textio/fatal.hpp"

namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: korva-merge [--help] [--version] [-o DIR] [--csv] [--format FMT]\n"
    "                   [--oq-table FILE --sigma S [--distance-metric M]] SHARD-FOLDER...\n"
    "       korva-merge --logic-tree BRANCH-LIST --trt TYPE [-o DIR]";

constexpr const char* kTreeFile = "gmpe_logic_tree.xml";

// The OpenQuake table a peakgrid merge writes beside its files (peakgrid's options).
struct OqRequest {
    std::string table, sigma, metric;
};

struct Shard {
    std::string dir;  // absolute
    shard::Manifest m;
};

// The programs that can be sharded.
bool shardable(const std::string& program) {
    return program == "peakgrid" || program == "peakscan" || program == "gridsynt" ||
           program == "accwrite";
}

std::vector<Shard> read_shards(const std::vector<std::string>& dirs) {
    std::vector<Shard> shards;
    for (const std::string& d : dirs) {
        if (d.find(':') != std::string::npos)
            throw textio::Fatal(d + ": a shard folder's name may not hold a colon");
        if (!fs::is_directory(d)) throw textio::Fatal(d + ": no such shard folder");
        shards.push_back({fs::absolute(d).lexically_normal().string(), shard::read_manifest(d)});
    }
    return shards;
}

// The shards must be K = 1..N of one run, each once, with intact parts and the inputs as
// they were.
void check_shards(const std::vector<std::string>& dirs, const std::vector<Shard>& shards) {
    const shard::Manifest& first = shards.front().m;
    if (!shardable(first.program))
        throw textio::Fatal(dirs.front() + ": program \"" + first.program +
                            "\" is not one of the batch programs that shard");
    std::map<int32_t, std::string> seen;
    for (std::size_t s = 0; s < shards.size(); ++s) {
        const shard::Manifest& m = shards[s].m;
        if (m.run_identity() != first.run_identity()) {
            std::string why = "a shard of another run than " + dirs.front();
            if (m.program != first.program)
                why += " (program " + m.program + ", not " + first.program + ")";
            else if (m.n != first.n)
                why += " (" + std::to_string(m.n) + " shards, not " + std::to_string(first.n) + ")";
            else if (m.folder != first.folder || m.control != first.control)
                why += " (control file " + m.folder + "/" + m.control + ")";
            else
                why += " (other inputs or input checksums)";
            throw textio::Fatal(dirs[s] + ": " + why);
        }
        if (seen.count(m.k))
            throw textio::Fatal(dirs[s] + ": shard " + std::to_string(m.k) + " of " +
                                std::to_string(m.n) + " is given twice (also " + seen[m.k] + ")");
        seen[m.k] = dirs[s];
        // Each file the shard lists must be there with the checksum it wrote down.
        const auto check = [&](const auto& files, const std::string& what) {
            for (const auto& [name, sum] : files) {
                const std::string path = (fs::path(shards[s].dir) / name).string();
                if (!fs::exists(path) || shard::sha256_file(path) != sum)
                    throw textio::Fatal(path + ": the " + what +
                                        " is missing or not the one the shard wrote "
                                        "(checksum differs)");
            }
        };
        check(m.parts, "part file");
        check(m.files, "record file");
    }
    for (int32_t k = 1; k <= first.n; ++k) {
        if (!seen.count(k))
            throw textio::Fatal("shard " + std::to_string(k) + " of " + std::to_string(first.n) +
                                " of the " + first.program + " run is missing (" +
                                shard::shard_folder_name(k, first.n) +
                                " not given, or it did not finish)");
    }
    for (const auto& [name, sum] : first.inputs) {
        const fs::path path =
            fs::path(name).is_absolute() ? fs::path(name) : fs::path(first.folder) / name;
        if (!fs::exists(path) || shard::sha256_file(path.string()) != sum)
            throw textio::Fatal(path.string() + ": the input has changed since the shards ran");
    }
}

// Runs the program in the run folder with the shards' parts (with --csv and --format FMT
// when asked for); true on status 0.
bool run_merge(const std::string& exe, const shard::Manifest& m, const std::string& from,
               const std::string& to, bool csv, const std::string& format, const OqRequest& oq) {
    std::vector<std::string> args = {exe, m.control, "--merge-from", from, "--merge-to", to};
    if (csv) args.push_back("--csv");
    if (!format.empty()) {
        args.push_back("--format");
        args.push_back(format);
    }
    if (!oq.table.empty()) {
        args.insert(args.end(), {"--oq-table", oq.table, "--sigma", oq.sigma});
        if (!oq.metric.empty()) args.insert(args.end(), {"--distance-metric", oq.metric});
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) throw textio::Fatal("cannot start " + exe);
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        const int null_out = open("/dev/null", O_WRONLY);
        if (null_in >= 0) dup2(null_in, 0);
        if (null_out >= 0) dup2(null_out, 1);  // its console lines are the merge's noise
        if (chdir(m.folder.c_str()) != 0) {
            std::cerr << "korva-merge: cannot enter the run folder " << m.folder << '\n';
            _exit(1);
        }
        execv(exe.c_str(), argv.data());
        std::cerr << "korva-merge: cannot run " << exe << '\n';
        _exit(1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file name as the program sees it from the run folder: absolute.
std::string absolute_name(const std::string& name) {
    return fs::absolute(name).lexically_normal().string();
}

// A --sigma value: a number stays as it is, a file is named absolutely.
std::string sigma_argument(const std::string& value) {
    char* end = nullptr;
    std::strtod(value.c_str(), &end);
    const bool number = !value.empty() && end == value.c_str() + value.size();
    return number ? value : absolute_name(value);
}

void merge(const std::vector<std::string>& dirs, const std::string& out_dir, bool csv,
           const std::string& format, OqRequest oq) {
    const std::vector<Shard> shards = read_shards(dirs);
    check_shards(dirs, shards);
    const shard::Manifest& first = shards.front().m;
    if (!oq.table.empty()) {
        if (first.program != "peakgrid")
            throw textio::Fatal("--oq-table: a " + first.program +
                                " run writes no OpenQuake table (peakgrid does)");
        oq.table = absolute_name(oq.table);
        oq.sigma = sigma_argument(oq.sigma);
    }

    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (!fs::is_directory(out_dir))
        throw textio::Fatal(out_dir + ": the merge folder cannot be made");
    fs::path to_path = fs::absolute(out_dir).lexically_normal();
    if (to_path.filename().empty()) to_path = to_path.parent_path();
    const std::string to = to_path.string();

    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::string exe = (self.parent_path() / first.program).string();
    if (ec || !fs::exists(exe))
        throw textio::Fatal(exe + ": the program of the run is not beside korva-merge");

    // the shards in order of K, so that the parts are read the same way every time
    std::vector<const Shard*> by_k(static_cast<std::size_t>(first.n));
    for (const Shard& s : shards) by_k[static_cast<std::size_t>(s.m.k - 1)] = &s;
    std::string from;
    for (const Shard* s : by_k) from += (from.empty() ? "" : ":") + s->dir;
    if (!format.empty() && first.program != "accwrite")
        throw textio::Fatal("--format " + format + ": only accwrite's records have a format, not " +
                            first.program + "'s files");
    if (!run_merge(exe, first, from, to, csv, format, oq))
        throw textio::Fatal(first.program + " could not write the merged files into " + to);
    std::cout << "korva-merge: " << first.n << " shards of the " << first.program << " run of "
              << first.folder << "/" << first.control << " merged into " << to << '\n';
}

// The logic tree of a weighted sweep's branches, each with its table
// BRANCH/BRANCH.hdf5 in the folder of the tree; written only when every table is there.
void write_tree(const std::string& list, const std::string& trt, const std::string& out_dir) {
    const std::vector<oq_tree::TreeBranch> branches = oq_tree::read_branch_list(list);
    std::vector<std::string> paths, missing;
    for (const oq_tree::TreeBranch& b : branches) {
        paths.push_back(b.name + "/" + b.name + ".hdf5");
        if (!fs::is_regular_file(fs::path(out_dir) / paths.back())) missing.push_back(b.name);
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
        throw textio::Fatal("no " + std::string(kTreeFile) + ": " + std::to_string(missing.size()) +
                            " of the " + std::to_string(branches.size()) +
                            " branches have no table (not merged): " + names);
    }
    const std::string text = oq_tree::logic_tree_text(branches, paths, trt);
    const fs::path path = out_dir == "." ? fs::path(kTreeFile) : fs::path(out_dir) / kTreeFile;
    const fs::path partial = fs::path(out_dir) / (std::string(kTreeFile) + ".partial");
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        out.close();
        if (!out) throw textio::Fatal(partial.string() + ": cannot be written");
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) throw textio::Fatal(path.string() + ": cannot be written (" + ec.message() + ")");
    std::cout << "korva-merge: " << path.string() << " holds the " << branches.size()
              << " branches of " << list << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> dirs;
    std::string out_dir = ".";
    bool csv = false;
    std::string format;  // accwrite's records: as the shards were asked for
    OqRequest oq;
    std::string tree_list, trt;
    bool has_trt = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kHelpText;
            return 0;
        }
        if (a == "--version") {
            std::cout << "korva-merge (KORVA) " << textio::suite_version() << '\n';
            return 0;
        }
        if (a == "--csv") {
            csv = true;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 >= argc) {
                std::cerr << "korva-merge: " << a << " needs a folder\n" << kUsage << '\n';
                return 2;
            }
            out_dir = argv[++i];
        } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
            if (a == "--format" && i + 1 >= argc) {
                std::cerr << "korva-merge: --format needs smc, at2, mseed or csv\n"
                          << kUsage << '\n';
                return 2;
            }
            format = a == "--format" ? argv[++i] : a.substr(9);
            if (format != "smc" && format != "at2" && format != "mseed" && format != "csv") {
                std::cerr << "korva-merge: --format takes smc, at2, mseed or csv, not \"" << format
                          << "\"\n"
                          << kUsage << '\n';
                return 2;
            }
        } else if (a == "--oq-table" || a == "--sigma" || a == "--distance-metric" ||
                   a == "--logic-tree" || a == "--trt") {
            if (i + 1 >= argc) {
                std::cerr << "korva-merge: " << a << " needs a value\n" << kUsage << '\n';
                return 2;
            }
            const std::string v = argv[++i];
            if (a == "--oq-table") oq.table = v;
            if (a == "--sigma") oq.sigma = v;
            if (a == "--distance-metric") oq.metric = v;
            if (a == "--logic-tree") tree_list = v;
            if (a == "--trt") {
                trt = v;
                has_trt = true;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "korva-merge: unknown option " << a << '\n' << kUsage << '\n';
            return 2;
        } else {
            dirs.push_back(a);
        }
    }
    const auto usage = [](const std::string& why) {
        std::cerr << "korva-merge: " << why << '\n' << kUsage << '\n';
        return 2;
    };
    if (!tree_list.empty() || has_trt) {
        if (tree_list.empty()) return usage("--trt goes with --logic-tree");
        if (!has_trt) return usage("--logic-tree needs --trt TYPE (the tectonic region type)");
        if (!dirs.empty() || csv || !format.empty() || !oq.table.empty() || !oq.sigma.empty() ||
            !oq.metric.empty())
            return usage("--logic-tree takes no shard folders and no other option than -o");
        return textio::run_program([&] {
            try {
                write_tree(tree_list, trt, out_dir);
            } catch (const textio::Fatal& f) {
                throw textio::Fatal(std::string("korva-merge: ") + f.what());
            }
        });
    }
    if (oq.table.empty() && (!oq.sigma.empty() || !oq.metric.empty()))
        return usage(std::string("--") + (oq.sigma.empty() ? "distance-metric" : "sigma") +
                     " goes with --oq-table");
    if (!oq.table.empty() && oq.sigma.empty()) return usage("--oq-table needs --sigma S");
    if (dirs.empty()) return usage("no shard folder given");
    return textio::run_program([&] {
        try {
            merge(dirs, out_dir, csv, format, oq);
        } catch (const textio::Fatal& f) {
            throw textio::Fatal(std::string("korva-merge: ") + f.what());
        }
    });
}
