// The frame of every program's main: turns the outcome of the run into an exit status.
#include "textio/fatal.hpp"

#include <iostream>
#include <new>

#include "textio/stop.hpp"

namespace textio {

int run_program(const std::function<void()>& body, std::string_view program) {
    const std::string name(program);
    const std::string colon = name.empty() ? "" : name + ": ";
    int status = 0;
    bool stop_reported = false;
    try {
        body();
    } catch (const NormalEnd&) {
        status = 0;
    } catch (const Stopped& s) {
        std::cout.flush();
        std::cerr << (name.empty() ? "" : name + " ") << s.what() << '\n';
        status = s.status();
        stop_reported = true;
    } catch (const Fatal& f) {
        std::cout.flush();
        // after a signal, a failed read or write is the signal's doing: reported below
        if (*f.what() != '\0' && stop_signal() == 0) std::cerr << f.what() << '\n';
        status = f.status();
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << colon
                  << "out of memory: an array of the run could not be obtained (see "
                     "--memory-limit)\n";
        status = 1;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << '\n';
        status = 1;
    } catch (...) {
        std::cout.flush();
        std::cerr << "unexpected error\n";
        status = 1;
    }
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
