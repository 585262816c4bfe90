// Reads the coded page bodies of a PostScript job back into the text they carry, for tests that
// look at what a page draws: each "PF" (Flate) or "PL" (LZW) line and the ASCII85 text after it,
// up to its "~>" and line end, becomes the decoded text. Decoders independent of the back end's
// coders: zlib for Flate, a plain LZW table for LZW.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel::test {

// The job with every coded run replaced by its text; a run that does not decode is a test failure
// and stays as it is.
std::string DecodedPageBodies(const std::string& job);

// The bytes of ASCII85 text without its "<~" and "~>" (blanks and line ends are skipped; "z" is
// four zero bytes); nothing for a stray character or a lone last character.
std::optional<std::vector<std::uint8_t>> FromASCII85(const std::string& text);

// How many coded runs the job holds.
int CodedRuns(const std::string& job);

}  // namespace vel::test
