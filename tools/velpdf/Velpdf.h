// velpdf as a call: a front end that prints a PDF through the driver (a print-system filter)
// runs it in its own process with the arguments it would give the program.
#pragma once

#include <string>
#include <vector>

namespace vel::velpdf {

// Runs velpdf with its command-line arguments (without the program's name; see its --help): the
// printer's bytes go to -o FILE or standard output, messages to standard error. Returns the
// program's exit status. Once per process: the run sets up the platform for itself.
int Run(const std::vector<std::string>& args);

}  // namespace vel::velpdf
