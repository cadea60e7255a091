// The frame of every program's main: turns the outcome of the run into an exit status.
#include "textio/fatal.hpp"

#include <iostream>
#include <new>

#include "textio/layout.hpp"
#include "textio/stop.hpp"

namespace textio {

std::string escaped(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // As unsigned, bytes from 0x80 up fail the control test and pass unchanged; a negative
        // plain char would satisfy c < 0x20.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            // High half first: 0x1b gives the digits 1 and 11, so the text gains \x1b.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// Rethrows the exception to sort it by type. A handler that tests stop_signal() returns its text
// only while no signal is recorded; otherwise control leaves the try block and the signal line
// after it gives the reason. A null pointer throws nothing and goes the same way, so its text is
// empty unless a signal came.
std::string end_reason(std::exception_ptr e, std::string_view program) {
    const std::string name(program);
    const std::string stopped_by = name.empty() ? "" : name + " ";
    try {
        if (e) std::rethrow_exception(e);
    } catch (const NormalEnd&) {
        return {};
    } catch (const Stopped& s) {
        return stopped_by + s.what();
    } catch (const Fatal& f) {
        if (stop_signal() == 0) {
            if (!f.diagnostic().empty()) return escaped(f.diagnostic());
            // Reached only with an empty diagnostic; a plain Fatal in that state gives an empty
            // reason.
            if (const auto* c = dynamic_cast<const ConsoleFailure*>(&f)) return c->message();
            return {};
        }
    } catch (const std::bad_alloc&) {
        if (stop_signal() == 0)
            return (name.empty() ? "" : name + ": ") +
                   "out of memory: an array of the run could not be obtained";
    } catch (const std::exception& ex) {
        if (stop_signal() == 0) return escaped(ex.what());
    } catch (...) {
        if (stop_signal() == 0) return "unexpected error";
    }
    if (const int signo = stop_signal(); signo != 0)
        return stopped_by + "stopped by " + signal_name(signo);
    return {};
}

// The first matching handler wins, so UsageFailure must stand before its base Fatal, and Fatal
// before std::exception; otherwise the usage line or the exception's own status would be lost.
int run_program(const std::function<void()>& body, std::string_view program) {
    name_output(std::cout, "standard output");
    const std::string name(program);
    const std::string colon = name.empty() ? "" : name + ": ";
    int status = 0;
    bool stop_reported = false;
    try {
        body();
    } catch (const NormalEnd&) {
        status = 0;
    } catch (const Stopped& s) {
        // Flushed before the message, so the two keep their order where both streams share a
        // terminal.
        std::cout.flush();
        std::cerr << (name.empty() ? "" : name + " ") << s.what() << '\n';
        status = s.status();
        // Keeps the signal block below from printing a second line and replacing this status.
        stop_reported = true;
    } catch (const UsageFailure& u) {
        std::cout.flush();
        std::cerr << escaped(u.diagnostic()) << '\n' << u.usage() << '\n';
        status = u.status();
    } catch (const Fatal& f) {
        std::cout.flush();
        // after a signal, a failed read or write is the signal's doing: reported below
        if (!f.diagnostic().empty() && stop_signal() == 0)
            std::cerr << escaped(f.diagnostic()) << '\n';
        status = f.status();
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << colon
                  << "out of memory: an array of the run could not be obtained (see "
                     "--memory-limit)\n";
        status = 1;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << escaped(e.what()) << '\n';
        status = 1;
    } catch (...) {
        std::cout.flush();
        std::cerr << "unexpected error\n";
        status = 1;
    }
    // Reached after a plain return and after every handler, so a recorded signal overrides the
    // status set above: SIGINT, number 2, gives 128 + 2 = 130.
    if (const int signo = stop_signal(); signo != 0 && !stop_reported) {
        std::cout.flush();
        std::cerr << (name.empty() ? "" : name + " ") << "stopped by " << signal_name(signo)
                  << '\n';
        status = 128 + signo;
    }
    std::cout.flush();
    std::cerr.flush();
    return status;
}

}  // namespace textio
