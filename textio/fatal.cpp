// The frame of every program's main: turns the outcome of the run into an exit status.
#include "textio/fatal.hpp"

#include <iostream>

namespace textio {

int run_program(const std::function<void()>& body) {
    int status = 0;
    try {
        body();
    } catch (const NormalEnd&) {
        status = 0;
    } catch (const Fatal& f) {
        std::cout.flush();
        if (*f.what() != '\0') std::cerr << f.what() << '\n';
        status = f.status();
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << '\n';
        status = 1;
    } catch (...) {
        std::cout.flush();
        std::cerr << "unexpected error\n";
        status = 1;
    }
    std::cout.flush();
    std::cerr.flush();
    return status;
}

}  // namespace textio
