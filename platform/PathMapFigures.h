// Figures of the path mapping's work, for tests and benchmarks.
#pragma once

#include <cstdint>

namespace vel::platform {

// How many times, in this process, a folder was read whole to look names up in it. A folder is
// read once and then known as it changes, so this stays the same however many files a job makes
// in a folder it already knows.
std::uint64_t PlatformFolderReads();

// How many names the folder indexes of this process hold. Names spelt in lower case are never
// held, so a folder of such files (a booklet's pages) costs nothing per file.
std::uint64_t PlatformIndexedNames();

}  // namespace vel::platform
