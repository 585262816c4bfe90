// The check of a driver data file before a printer is added with it: what the UI module needs to
// open its sheets must be there, so that a wrong file is refused where it is named, with what is
// wrong, rather than found later as a sheet that does not open.
#pragma once

#include <string>

namespace vel::velsheet {

// Empty when the file at `path` is driver data the modules can use; otherwise what is wrong with
// it, as a phrase ("holds no peripheral chain (part 353)").
std::string DriverDataFault(const std::string& path);

}  // namespace vel::velsheet
