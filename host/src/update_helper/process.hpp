// Runs the system's package tools for the update helper: a fixed program
// path, arguments passed as they are (no shell), a fixed environment, no
// standard input, and the standard error joined to the helper's own (the
// journal).
#pragma once

#include <string>
#include <vector>

namespace vestora::update_helper {

struct ProcessResult {
    int exit_code = -1;  // -1: could not be started or ended by a signal
    std::string output;  // standard output
    std::string error;   // why it could not be run, when it could not
};

ProcessResult run_process(const std::vector<std::string>& argv);

}  // namespace vestora::update_helper
