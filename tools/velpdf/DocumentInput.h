// The document's bytes as a job reads them: judged by their first bytes before the rest is read,
// and bounded, so that endless or huge input (a device, a pipe that never ends, a file of zeros)
// is refused early instead of filling the memory or the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::velpdf {

// The largest document read (2 GiB).
inline constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t{2} << 30;

// How far into a document its kind is judged: a PDF's header may follow some bytes of junk.
inline constexpr std::size_t kHeadBytes = 1024;

// Why a document was not read.
enum class InputProblem {
  kNone,
  kCannotRead,  // no such file, no right to it, a folder or a device, a read that fails
  kEmpty,       // no byte at all
  kNotWanted,   // its first bytes are not of a kind the reader takes
  kTooLarge,    // more than the bound
  kCannotKeep,  // the copy on disk cannot be written (a full disk)
};

// A document read, or why not (`why` in the user's words: "it is a folder", "the file is not a
// PDF (no %PDF- header)", "the file is larger than 2 GB").
struct InputResult {
  InputProblem problem = InputProblem::kNone;
  std::string why;
};

// Whether the first bytes of a document are a PDF's (a %PDF- header within kHeadBytes).
bool LooksLikePdf(std::string_view head);

// Why `path` cannot be read as a document of a known size, or "" when it can: a folder, a
// device, a pipe or a socket is not a file ("it is a character device, not a file"); else the
// system's reason why it cannot be opened.
std::string NotAFile(const std::string& path);

// Reads up to `size` bytes from `descriptor` (fewer only at its end). nullopt with *why when a
// read fails.
std::optional<std::string> ReadHead(int descriptor, std::size_t size, std::string* why);

// Whether the regular file `path` is a PDF to print where it lies: a file that can be opened, of
// at most `max_bytes`, whose head is a PDF's (neither empty nor of another kind). Nothing past
// the head is read: the reader reads the file as it prints.
InputResult JudgePdf(const std::string& path, std::uint64_t max_bytes);

// Keeps the PDF that `descriptor` (standard input) brings in the new file `path`, judged by its
// head first (empty, not a PDF: nothing is kept), then copied up to `max_bytes`. A copy that
// fails or grows past the bound is removed.
InputResult SpoolPdf(int descriptor, const std::string& path, std::uint64_t max_bytes);

// Writes `head` (already read from `descriptor`) and the rest of `descriptor` to the new file
// `path`, up to `max_bytes` in all; a copy that fails or grows past the bound is removed.
InputResult SpoolToFile(int descriptor, std::string_view head, const std::string& path,
                        std::uint64_t max_bytes);

}  // namespace vel::velpdf
