// Whole files read in blocks. The tests read rendered pages and captured jobs of megabytes; read
// a byte at a time through a stream iterator, as unoptimised, sanitized code runs it, one page
// costs seconds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/ByteMatch.h"

namespace vel::test {

// Every byte of the file, or nothing when it cannot be opened or read.
std::optional<Bytes> FileBytes(const std::filesystem::path& path);

// The file's bytes as text; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

}  // namespace vel::test
