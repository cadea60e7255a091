#include "textio/files.hpp"

#include <exception>
#include <filesystem>
#include <system_error>

#include "textio/fatal.hpp"
#include "textio/layout.hpp"
#include "textio/text.hpp"

namespace textio {

std::string trimmed(std::string text) {
    int32_t nchar = 0;
    trim_c(text, nchar);
    return text.substr(0, static_cast<std::size_t>(nchar));
}

bool is_existing_file(const std::string& name) {
    const std::string path = trimmed(name);
    if (path.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file or a failed status query gives false without a throw; devices and pipes count
    // as files.
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnfinishedSuffix = ".partial";

// The unfinished file of a stream and the real name it takes, owned through the stream's
// callbacks; a copy of the stream's format (copyfmt) takes no part of it.
struct Placement {
    std::string unfinished;
    std::string real;
};

int placement_slot() {
    static const int slot = std::ios_base::xalloc();  // set once, never changed
    return slot;
}

void placement_callback(std::ios_base::event ev, std::ios_base& ios, int slot) {
    void*& word = ios.pword(slot);
    if (word == nullptr) return;
    if (ev == std::ios_base::erase_event) {
        delete static_cast<Placement*>(word);
        word = nullptr;
    } else if (ev == std::ios_base::copyfmt_event) {
        word = nullptr;
    }
}

Placement* placement_of(std::ofstream& os) {
    return static_cast<Placement*>(os.pword(placement_slot()));
}

}  // namespace

std::string unfinished_name(const std::string& path) { return path + kUnfinishedSuffix; }

bool open_unfinished(std::ofstream& os, const std::string& path) {
    std::error_code ec;
    fs::path real = path;
    fs::file_status status = fs::symlink_status(real, ec);
    // a link keeps pointing where it did: its target is replaced
    if (fs::is_symlink(status)) {
        const fs::path target = fs::canonical(real, ec);
        if (!ec) real = target;
        status = fs::status(real, ec);
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // a device or a pipe is written as it is: it cannot be replaced
        os.open(path, std::ios::out | std::ios::trunc);
        return os.is_open();
    }
    const std::string unfinished = unfinished_name(real.string());
    os.open(unfinished, std::ios::out | std::ios::trunc);
    if (!os.is_open()) return false;
    // the finished file keeps the permissions of the one it replaces
    if (fs::exists(status)) fs::permissions(unfinished, status.permissions(), ec);
    void*& word = os.pword(placement_slot());
    if (word == nullptr) {
        word = new Placement{unfinished, real.string()};
        os.register_callback(placement_callback, placement_slot());
    } else {
        *static_cast<Placement*>(word) = Placement{unfinished, real.string()};
    }
    return true;
}

void put_in_place(std::ofstream& os) {
    if (os.is_open()) os.close();
    Placement* place = placement_of(os);
    if (place == nullptr || place->real.empty()) return;
    const Placement p = *place;
    place->real.clear();  // done once
    std::error_code ec;
    fs::rename(p.unfinished, p.real, ec);
    // two streams of one run on the same name: the first close has put the file in place
    if (ec == std::errc::no_such_file_or_directory && fs::exists(p.real)) return;
    if (ec)
        throw Fatal("\"" + p.unfinished + "\" cannot take its name \"" + p.real +
                    "\": " + ec.message());
}

std::ofstream open_output_file(const std::string& name, const std::string& what) {
    const std::string path = trimmed(name);
    std::ofstream os;
    if (!path.empty()) open_unfinished(os, path);
    if (!os.is_open())
        throw OpenFailure("cannot open " + what + " \"" + path + "\" for writing", path,
                          "cannot open the file for writing");
    name_output(os, what + " \"" + path + "\"");
    return os;
}

std::ofstream open_output_file(const std::string& name, const std::string& what,
                               const RunInputs& inputs) {
    // This has to come before the open, which truncates: an input of the run would be emptied
    // before it could be refused.
    refuse_input(name, what, inputs);
    return open_output_file(name, what);
}

void refuse_input(const std::string& name, const std::string& what, const RunInputs& inputs) {
    if (const RunInputs::Input* input = inputs.find(name))
        throw Fatal(input_refusal(name, what, *input));
}

void close_output_file(std::ofstream& os, const std::string& what) {
    if (!os.is_open()) return;
    if (os) os.flush();
    const bool written = static_cast<bool>(os);
    const std::string name = output_name(os);
    os.close();
    if (!written || !os) {
        // `what` names the file at most call sites; the stream's own name where it does not
        const bool named = what.find('"') != std::string::npos || name == "output";
        throw Fatal("writing " + (named ? what : name) +
                    " failed: not every line reached the file");
    }
    put_in_place(os);
}

void note_unfinished(std::ofstream& summary, std::string_view program) {
    if (!summary.is_open()) return;
    try {
        const std::string reason = end_reason(std::current_exception(), program);
        write(summary, "2A", " *** Run not finished", reason.empty() ? "" : ": " + reason);
        summary.flush();
    } catch (...) {
        // the summary keeps what it holds; the run's end is reported all the same
    }
}

Fatal missing_file_end(const std::string& what, const std::vector<std::string>& missing) {
    constexpr std::size_t kShown = 5;  // later answers named in the line
    std::string line =
        "standard input ended after the " + what + " \"" + missing.front() + "\" was not found";
    if (missing.size() > 1) {
        line += " (tried after it:";
        for (std::size_t i = 1; i < missing.size() && i <= kShown; ++i)
            line += (i == 1 ? " \"" : ", \"") + missing[i] + "\"";
        if (missing.size() > kShown + 1)
            line += ", and " + std::to_string(missing.size() - kShown - 1) + " more";
        line += ")";
    }
    return Fatal(line + "; nothing computed");
}

std::string ask_existing_file(Console& con, const ExistingFileQuestion& q) {
    std::vector<std::string> missing;  // the names answered that name no file, in order
    for (;;) {
        if (q.cursor_stays) {
            con.prompt(q.prompt);
        } else {
            con.prompt_line(q.prompt);
        }
        std::string name;
        try {
            name = con.read_name();
        } catch (const EndOfInput& e) {
            if (missing.empty()) throw;
            throw missing_file_end("file", missing);
        }
        if (first_four_blank(name)) {
            name = std::string(q.default_name);
            name.resize(80, ' ');
        }
        if (is_existing_file(name)) return name;
        missing.push_back(trimmed(name));
        write(con.out(), "A", q.missing_message);
    }
}

std::string control_file_answer(Console& con, const ExistingFileQuestion& q,
                                const CommandLine& cl) {
    if (!cl.control_file) return ask_existing_file(con, q);
    std::string name = *cl.control_file;
    if (!is_existing_file(name)) throw Fatal("control file \"" + name + "\" does not exist");
    // Padded only when shorter, because resize would cut a longer path to 80 characters.
    if (name.size() < 80) name.resize(80, ' ');
    return name;
}

}  // namespace textio
