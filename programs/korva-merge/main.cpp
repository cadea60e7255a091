// korva-merge: the files of a whole batch run from the folders of its shards. The shard
// manifests are checked against each other and against the inputs, then the run's
// program writes the files with every value taken from the shards' parts.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "korva-merge_help.hpp"
#include "shard/sha256.hpp"
#include "shard/shard.hpp"
#include "textio/command_line.hpp"
#include "textio/fatal.hpp"

namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: korva-merge [--help] [--version] [-o DIR] [--csv] [--format FMT] SHARD-FOLDER...";

// read_shards() fills one of these for each folder, in the order of the command line.
// check_shards() counts on that order: dirs[s] and shards[s] are the same shard, the first as the
// user typed it for messages, the second for building paths.
struct Shard {
    std::string dir;  // absolute
    shard::Manifest m;
};

// The programs that can be sharded.
bool shardable(const std::string& program) {
    // The name in the manifest is also the file name of the executable that merge() looks for
    // beside korva-merge. A program added here must therefore be installed there under that name
    // and take --merge-from and --merge-to.
    return program == "peakgrid" || program == "peakscan" || program == "gridsynt" ||
           program == "accwrite";
}

std::vector<Shard> read_shards(const std::vector<std::string>& dirs) {
    std::vector<Shard> shards;
    for (const std::string& d : dirs) {
        // merge() joins the folders into one --merge-from argument with colons between them, so a
        // colon inside a name would split it in two.
        if (d.find(':') != std::string::npos)
            throw textio::Fatal(d + ": a shard folder's name may not hold a colon");
        if (!fs::is_directory(d)) throw textio::Fatal(d + ": no such shard folder");
        // The path is made absolute because run_merge() changes to the run folder before it starts
        // the program; a relative one would then point somewhere else.
        shards.push_back({fs::absolute(d).lexically_normal().string(), shard::read_manifest(d)});
    }
    return shards;
}

// The shards must be K = 1..N of one run, each once, with intact parts and the inputs as
// they were.
void check_shards(const std::vector<std::string>& dirs, const std::vector<Shard>& shards) {
    // The first shard given is the reference for the others. The list must not be empty, which
    // main() ensures.
    const shard::Manifest& first = shards.front().m;
    if (!shardable(first.program))
        throw textio::Fatal(dirs.front() + ": program \"" + first.program +
                            "\" is not one of the batch programs that shard");
    // Shard number to the folder that brought it: it finds duplicates in the loop below and gaps
    // after it.
    std::map<int32_t, std::string> seen;
    for (std::size_t s = 0; s < shards.size(); ++s) {
        const shard::Manifest& m = shards[s].m;
        // Only run_identity() decides whether two shards belong together. The tests below just
        // pick the first difference to name in the message, and the last branch is reached by
        // elimination.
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
                // Existence is tested first, so that no checksum is asked of a file that is not
                // there. Names in the manifest are taken relative to the shard's own folder.
                if (!fs::exists(path) || shard::sha256_file(path) != sum)
                    throw textio::Fatal(path + ": the " + what +
                                        " is missing or not the one the shard wrote "
                                        "(checksum differs)");
            }
        };
        check(m.parts, "part file");
        check(m.files, "record file");
    }
    // Every number from 1 to n must have been seen, and the lowest gap is reported. With n = 3 and
    // shards 1 and 3 given, the loop stops at k = 2.
    for (int32_t k = 1; k <= first.n; ++k) {
        if (!seen.count(k))
            throw textio::Fatal("shard " + std::to_string(k) + " of " + std::to_string(first.n) +
                                " of the " + first.program + " run is missing (" +
                                shard::shard_folder_name(k, first.n) +
                                " not given, or it did not finish)");
    }
    // The inputs are hashed again because the program will read its control file afresh in the run
    // folder. Relative names are resolved against that folder, not against the one korva-merge was
    // started in.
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
               const std::string& to, bool csv, const std::string& format) {
    std::vector<std::string> args = {exe, m.control, "--merge-from", from, "--merge-to", to};
    if (csv) args.push_back("--csv");
    if (!format.empty()) {
        args.push_back("--format");
        args.push_back(format);
    }
    // execv() wants an array of char pointers ended by a null. The pointers lead into the strings
    // of args, so args must not be changed or destroyed once they are taken.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) throw textio::Fatal("cannot start " + exe);
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        const int null_out = open("/dev/null", O_WRONLY);
        // Standard error is left alone, so the program's error messages still reach the user. If
        // /dev/null cannot be opened, the inherited descriptor stays in use.
        if (null_in >= 0) dup2(null_in, 0);
        if (null_out >= 0) dup2(null_out, 1);  // its console lines are the merge's noise
        if (chdir(m.folder.c_str()) != 0) {
            std::cerr << "korva-merge: cannot enter the run folder " << m.folder << '\n';
            // _exit() ends the child without running the exit handlers or flushing the stream
            // buffers it copied from the parent. The status 1 makes run_merge() return false in
            // the parent.
            _exit(1);
        }
        // execv() comes back only when it fails, so the lines after it are the error path.
        execv(exe.c_str(), argv.data());
        std::cerr << "korva-merge: cannot run " << exe << '\n';
        _exit(1);
    }
    int status = 0;
    // A wait that a signal interrupts returns -1 and is repeated; otherwise status would be read
    // before the child had ended.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A program killed by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void merge(const std::vector<std::string>& dirs, const std::string& out_dir, bool csv,
           const std::string& format) {
    const std::vector<Shard> shards = read_shards(dirs);
    check_shards(dirs, shards);
    const shard::Manifest& first = shards.front().m;

    std::error_code ec;
    // The error code only keeps this call from throwing. The test that follows decides, so a
    // folder that is already there is accepted.
    fs::create_directories(out_dir, ec);
    if (!fs::is_directory(out_dir))
        throw textio::Fatal(out_dir + ": the merge folder cannot be made");
    fs::path to_path = fs::absolute(out_dir).lexically_normal();
    // A trailing slash leaves an empty last component after normalising: "out/" becomes
    // "/run/out/" when started in /run, and its parent path is "/run/out". The default "." is
    // reduced to the current folder in the same way.
    if (to_path.filename().empty()) to_path = to_path.parent_path();
    const std::string to = to_path.string();

    // The running executable's own folder is used, so neither PATH nor the current folder affects
    // which program is run. If the link cannot be read, self is empty and exe is a bare name,
    // which is why ec is tested as well.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::string exe = (self.parent_path() / first.program).string();
    if (ec || !fs::exists(exe))
        throw textio::Fatal(exe + ": the program of the run is not beside korva-merge");

    // the shards in order of K, so that the parts are read the same way every time
    std::vector<const Shard*> by_k(static_cast<std::size_t>(first.n));
    // K counts from 1 and the slots from 0. check_shards() has refused gaps and duplicates, so
    // every slot is filled before the loop below follows the pointers.
    for (const Shard& s : shards) by_k[static_cast<std::size_t>(s.m.k - 1)] = &s;
    std::string from;
    // Folders /r/a and /r/b for K = 1 and 2 give "/r/a:/r/b", whichever was named first on the
    // command line.
    for (const Shard* s : by_k) from += (from.empty() ? "" : ":") + s->dir;
    // This can be tested only once the manifests have told which program ran; it still comes
    // before the program is started.
    if (!format.empty() && first.program != "accwrite")
        throw textio::Fatal("--format " + format + ": only accwrite's records have a format, not " +
                            first.program + "'s files");
    if (!run_merge(exe, first, from, to, csv, format))
        throw textio::Fatal(first.program + " could not write the merged files into " + to);
    std::cout << "korva-merge: " << first.n << " shards of the " << first.program << " run of "
              << first.folder << "/" << first.control << " merged into " << to << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> dirs;
    std::string out_dir = ".";
    bool csv = false;
    std::string format;  // accwrite's records: as the shards were asked for
    // Options and folders may be mixed in any order, and a repeated -o or --format replaces the
    // earlier value. A mistake in the command line returns 2 before any shard is read.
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
            // "--format=" is nine characters long, so "--format=at2" leaves "at2". In the two-word
            // form the next argument is consumed here and is not taken for a folder.
            format = a == "--format" ? argv[++i] : a.substr(9);
            if (format != "smc" && format != "at2" && format != "mseed" && format != "csv") {
                std::cerr << "korva-merge: --format takes smc, at2, mseed or csv, not \"" << format
                          << "\"\n"
                          << kUsage << '\n';
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "korva-merge: unknown option " << a << '\n' << kUsage << '\n';
            return 2;
        } else {
            dirs.push_back(a);
        }
    }
    if (dirs.empty()) {
        std::cerr << "korva-merge: no shard folder given\n" << kUsage << '\n';
        return 2;
    }
    return textio::run_program([&] {
        try {
            merge(dirs, out_dir, csv, format);
        } catch (const textio::Fatal& f) {
            // The messages thrown further down name only the folder or file, so the program's name
            // is put in front of them here, once.
            throw textio::Fatal(std::string("korva-merge: ") + f.what());
        }
    });
}
