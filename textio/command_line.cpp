/*
 * Turns the arguments of main into a CommandLine and runs a program's body with it. The
 * four-argument run_program parses first, then lets the environment supply a memory limit if the
 * options gave none, answers help and version itself, and only then installs the stop handlers and
 * enters the body. Malformed input travels as a UsageError from the parsing helpers up to that
 * function, which prints the reason with the usage line and returns 2. In the parsed result a
 * thread count or memory limit of 0 means "not given", so the parsers refuse 0 as a value.
 */
#include "textio/command_line.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>

#include "textio/fatal.hpp"
#include "textio/stop.hpp"

#ifndef KORVA_VERSION
#define KORVA_VERSION "unknown"
#endif

namespace textio {

namespace {

struct CommonOption {
    const char* name;
    const char* value_name;
};
// The order here is the order in the usage line. An entry also needs its own branch in
// parse_command_line, otherwise its value lands in the map of the program's own options.
constexpr CommonOption kCommon[] = {{"help", ""},     {"version", ""},          {"quiet", ""},
                                    {"threads", "N"}, {"memory-limit", "SIZE"}, {"csv", ""}};

// The pointer refers into info.options, so it holds only while that vector lives unchanged; null
// when the program has no such option.
const OptionSpec* find_own(const ProgramInfo& info, std::string_view name) {
    for (const OptionSpec& o : info.options)
        if (o.name == name) return &o;
    return nullptr;
}

int32_t parse_threads(const std::string& text) {
    int32_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // The three tests refuse text that is no number or overflows int32_t, trailing characters as
    // in "4x", and counts below 1.
    if (ec != std::errc() || ptr != end || n < 1)
        throw UsageError{"--threads needs a whole number of at least 1, not \"" + text + "\""};
    return n;
}

uint64_t parse_memory_limit(const std::string& text, const std::string& where) {
    const std::optional<uint64_t> bytes = parse_memory_size(text);
    if (!bytes)
        throw UsageError{where + " needs a size such as 512M, 4G or a number of bytes, not \"" +
                         text + "\""};
    return *bytes;
}

}  // namespace

// Example: "4GiB" gives n = 4 and the unit "GiB"; G is at index 2 of "KMGT", so shift = 30, the
// rest "iB" is accepted, and the result is 4 * 2^30 = 4294967296.
std::optional<uint64_t> parse_memory_size(std::string_view text) {
    uint64_t n = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || ptr == begin || n == 0) return std::nullopt;
    std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
    int shift = 0;
    if (!unit.empty()) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0])));
        const std::string_view units = "KMGT";
        const std::size_t k = units.find(u);
        if (k == std::string_view::npos) return std::nullopt;
        shift = 10 * static_cast<int>(k + 1);
        unit.remove_prefix(1);
        // Reached only after a scale letter, so "512MB" passes while a bare "512B" has already
        // been refused.
        if (unit == "B" || unit == "b" || unit == "iB" || unit == "ib") unit = {};
        if (!unit.empty()) return std::nullopt;
    }
    // Tested before the shift, which would silently drop high bits. With T the shift is 40 and the
    // largest n is 2^23, which gives exactly 2^63.
    if (n > (uint64_t{1} << (63 - shift))) return std::nullopt;
    return n << shift;
}

std::string_view suite_version() { return KORVA_VERSION; }

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

std::string usage_line(const ProgramInfo& info) {
    std::string u = "usage: " + info.name;
    for (const CommonOption& c : kCommon) {
        u += " [--";
        u += c.name;
        if (*c.value_name != '\0') u += std::string(" ") + c.value_name;
        u += "]";
    }
    for (const OptionSpec& o : info.options) {
        u += " [--" + o.name;
        if (!o.value_name.empty()) u += " " + o.value_name;
        u += "]";
    }
    if (info.takes_control_file) u += " [CONTROL-FILE]";
    return u;
}

std::string option_choice(const CommandLine& cl, const ProgramInfo& info, const std::string& name,
                          std::initializer_list<std::string_view> allowed,
                          const std::string& fallback) {
    // The fallback goes through the same check as a given value, so it must itself be one of the
    // allowed words.
    const std::string value = cl.value(name, fallback);
    std::string choices;
    std::size_t k = 0;
    for (std::string_view a : allowed) {
        if (a == value) return value;
        // Builds the list for the message while searching: two words give "adaptive or grid",
        // three give "a, b or c".
        if (k > 0) choices += (k + 1 == allowed.size()) ? " or " : ", ";
        choices += a;
        ++k;
    }
    throw UsageFailure(info.name + ": --" + name + " takes " + choices + ", not \"" + value + "\"",
                       usage_line(info));
}

CommandLine parse_command_line(const ProgramInfo& info, const std::vector<std::string>& args,
                               Action& action) {
    CommandLine cl;
    action = Action::run;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Arguments that are not long options end up here: the control file's name, a lone "-", an
        // empty argument, and everything after "--", even if it begins with dashes.
        if (options_end || a.size() < 2 || a.compare(0, 2, "--") != 0 || a == "--") {
            if (!options_end && a == "--") {
                options_end = true;
                continue;
            }
            if (!a.empty() && a[0] == '-' && a != "-" && !options_end)
                throw UsageError{"unknown option " + a};
            if (!info.takes_control_file) throw UsageError{"unexpected argument " + a};
            if (cl.control_file) throw UsageError{"more than one control file: " + a};
            cl.control_file = a;
            continue;
        }
        std::string name = a.substr(2);
        std::optional<std::string> inline_value;
        // Splits at the first equals sign, so a value may contain more of them: "--name=a=b" gives
        // the name "name" and the value "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        std::string value_name;
        const OptionSpec* own = find_own(info, name);
        bool known = own != nullptr;
        if (own) value_name = own->value_name;
        // Runs after the lookup of the program's own options, so a common option of the same name
        // decides whether a value is expected.
        for (const CommonOption& c : kCommon)
            if (name == c.name) {
                known = true;
                value_name = c.value_name;
            }
        if (!known) throw UsageError{"unknown option --" + name};
        std::string value;
        if (!value_name.empty()) {
            if (inline_value) {
                value = *inline_value;
            } else {
                if (i + 1 >= args.size()) throw UsageError{"--" + name + " needs " + value_name};
                // The next argument is taken as the value whatever it looks like, even with
                // leading dashes, and the loop then steps past it.
                value = args[++i];
            }
        } else if (inline_value) {
            throw UsageError{"--" + name + " takes no value"};
        }
        if (name == "help") {
            action = Action::help;
        } else if (name == "version") {
            // Help wins over version in either order. Parsing goes on after both, so a later bad
            // argument is still a usage error.
            if (action != Action::help) action = Action::version;
        } else if (name == "quiet") {
            cl.quiet = true;
        } else if (name == "csv") {
            cl.csv = true;
        } else if (name == "threads") {
            cl.threads = parse_threads(value);
        } else if (name == "memory-limit") {
            cl.memory_limit = parse_memory_limit(value, "--memory-limit");
            cl.memory_limit_source = "--memory-limit";
        } else {
            // A flag is stored with an empty value, which is enough for has() to find it; when an
            // option is repeated the last value stays.
            cl.values[name] = value;
        }
    }
    return cl;
}

int run_program(int argc, char** argv, const ProgramInfo& info,
                const std::function<void(const CommandLine&)>& body) {
    // The program's name in argv[0] is left out; with argc 0 the range is empty instead of
    // starting past its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Action action = Action::run;
    CommandLine cl;
    try {
        cl = parse_command_line(info, args, action);
        const char* env = std::getenv("KORVA_MEMORY_LIMIT");
        // The option takes precedence over the environment, and an empty variable counts as unset.
        if (cl.memory_limit == 0 && env != nullptr && *env != '\0') {
            cl.memory_limit = parse_memory_limit(env, "KORVA_MEMORY_LIMIT");
            cl.memory_limit_source = "KORVA_MEMORY_LIMIT";
        }
    } catch (const UsageError& e) {
        std::cerr << info.name << ": " << escaped(e.reason) << '\n' << usage_line(info) << '\n';
        return 2;
    }
    if (action == Action::help) {
        std::cout << info.help;
        if (!info.help.empty() && info.help.back() != '\n') std::cout << '\n';
        std::cout.flush();
        return 0;
    }
    if (action == Action::version) {
        std::cout << info.name << " (KORVA) " << suite_version() << '\n';
        std::cout.flush();
        return 0;
    }
    install_stop_handlers();
    return run_program([&] { body(cl); }, info.name);
}

}  // namespace textio
