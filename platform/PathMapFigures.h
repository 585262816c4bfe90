// Figures of the path mapping's work, for tests and benchmarks.
#pragma once

#include <cstdint>

namespace vel::platform {

// How many times, in this process, a folder was read whole to look names up in it. A folder is
// read once and then known as it changes, so this stays the same however many files a job makes
// in a folder it already knows.
std::uint64_t PlatformFolderReads();

}  // namespace vel::platform
