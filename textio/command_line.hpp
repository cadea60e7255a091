// The command line of every program: --help, --version, --quiet, --threads N,
// --memory-limit SIZE (recipes/memory_budget.hpp), --csv (textio/csv.hpp), the
// program's own options and, for the programs that read a control file, the control
// file's name as an optional first argument.
//
// With no arguments a program runs its dialogue exactly as before; what is given here
// only answers questions the dialogue would ask, or adds to what the run writes.
//
//   run_program(argc, argv, info, body)
//     --help       the program's help text on standard output, status 0
//     --version    "NAME (KORVA) VERSION" on standard output, status 0
//     unknown      the usage line on standard error, status 2, nothing written
//     otherwise    body(command_line) through the fatal-error frame of fatal.hpp
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// The suite's version, printed by --version.
std::string_view suite_version();

// One option of a program's own, written --name or --name VALUE (also --name=VALUE).
struct OptionSpec {
    std::string name;        // without the leading dashes
    std::string value_name;  // empty: a flag without value
    std::string summary;     // one line for the usage text
};

struct ProgramInfo {
    std::string name;                 // as typed at the shell: "peakgrid"
    std::string_view help;            // the whole --help text
    bool takes_control_file = false;  // an optional first argument names the control file
    std::vector<OptionSpec> options;  // the program's own options
};

struct CommandLine {
    std::optional<std::string> control_file;  // the first argument of a batch program
    bool quiet = false;                       // --quiet: no per-item progress lines
    bool csv = false;                         // --csv: a CSV file beside each result file
    int32_t threads = 0;                      // --threads N; 0 when not given
    // --memory-limit SIZE, else KORVA_MEMORY_LIMIT, in bytes; 0 when neither is given
    uint64_t memory_limit = 0;
    std::string memory_limit_source;            // "--memory-limit" or "KORVA_MEMORY_LIMIT"
    std::map<std::string, std::string> values;  // the program's own options given

    bool has(const std::string& name) const { return values.count(name) != 0; }
    // The value of an option given, or `fallback` when it was not.
    std::string value(const std::string& name, const std::string& fallback = "") const;
};

// Thrown by parse_command_line on a malformed command line; the message is the reason.
struct UsageError {
    std::string reason;
};

// A memory size: a whole number of bytes, or followed by K, M, G or T (either case, an
// optional "B" or "iB" after it) for 2^10, 2^20, 2^30 or 2^40 bytes: "512M", "4G",
// "1073741824". Nothing (no value) for anything else, for 0 and for sizes beyond 2^63.
std::optional<uint64_t> parse_memory_size(std::string_view text);

// The usage line: "usage: NAME [--help] [--version] ... [CONTROL-FILE]".
std::string usage_line(const ProgramInfo& info);

// The value of an option whose values form a fixed set: `fallback` when the option was not
// given, the value when it is one of `allowed`. Any other value is a usage error, thrown as
// Fatal (status 2) with the reason and the usage line, e.g.
//     peakgrid: --rv-moments takes adaptive or grid, not "fast"
std::string option_choice(const CommandLine& cl, const ProgramInfo& info, const std::string& name,
                          std::initializer_list<std::string_view> allowed,
                          const std::string& fallback);

// Parses argv[1..argc-1]. --help and --version are reported in `action`.
enum class Action { run, help, version };
CommandLine parse_command_line(const ProgramInfo& info, const std::vector<std::string>& args,
                               Action& action);

// The whole frame of a program's main: parses the arguments, answers --help, --version
// and usage errors, and runs the body through textio::run_program otherwise.
int run_program(int argc, char** argv, const ProgramInfo& info,
                const std::function<void(const CommandLine&)>& body);

}  // namespace textio
