// Reading a job's document: its head first, then the rest, bounded.
#include "tools/velpdf/DocumentInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vel::velpdf {

namespace {

// The bound in the user's words: "2 GB", "64 KB", else bytes.
std::string SizeText(std::uint64_t bytes) {
  // Picks the largest unit that divides the bound exactly, so the reason never rounds: 2 << 30
  // gives "2 GB", while 1536 is not a whole number of KB and gives "1536 bytes".
  constexpr std::uint64_t kKilo = 1024;
  if (bytes >= kKilo * kKilo * kKilo && bytes % (kKilo * kKilo * kKilo) == 0) {
    return std::to_string(bytes / (kKilo * kKilo * kKilo)) + " GB";
  }
  if (bytes >= kKilo * kKilo && bytes % (kKilo * kKilo) == 0) {
    return std::to_string(bytes / (kKilo * kKilo)) + " MB";
  }
  if (bytes >= kKilo && bytes % kKilo == 0) return std::to_string(bytes / kKilo) + " KB";
  return std::to_string(bytes) + " bytes";
}

InputResult Problem(InputProblem problem, std::string why) { return {problem, std::move(why)}; }

InputResult TooLarge(std::uint64_t max_bytes) {
  return Problem(InputProblem::kTooLarge, "the file is larger than " + SizeText(max_bytes));
}

// What one read asks for.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// Reads into `out` until the descriptor's end or `limit` bytes in all; false with *why when a
// read fails.
bool ReadOn(int descriptor, std::uint64_t limit, std::vector<std::uint8_t>* out,
            std::string* why) {
  // The vector is grown before each read so that read fills its own storage, then trimmed to what
  // arrived; a short read goes on, and only a read of zero bytes ends the loop before `limit`.
  while (out->size() < limit) {
    const std::size_t at = out->size();
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit - at));
    out->resize(at + want);
    const ssize_t got = read(descriptor, out->data() + at, want);
    // An interrupted read is asked again for the same block, after trimming back, so no bytes are
    // lost or duplicated.
    if (got < 0 && errno == EINTR) {
      out->resize(at);
      continue;
    }
    // Bytes read before the failing call stay in `out`; callers drop them when false comes back.
    if (got < 0) {
      *why = std::strerror(errno);
      out->resize(at);
      return false;
    }
    out->resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return true;
}

// Loops over partial writes until every byte is out; a write that puts nothing and reports no
// error counts as a failure, so the loop cannot spin forever.
bool WriteAll(int descriptor, const void* data, std::size_t size, std::string* why) {
  const auto* bytes = static_cast<const char*>(data);
  for (std::size_t at = 0; at < size;) {
    const ssize_t put = write(descriptor, bytes + at, size - at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      *why = put < 0 ? std::strerror(errno) : "nothing is written";
      return false;
    }
    at += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

bool LooksLikePdf(std::string_view head) {
  // substr clamps to the head's own length, so a head shorter than kHeadBytes is searched whole;
  // the header may begin anywhere within it.
  return head.substr(0, kHeadBytes).find("%PDF-") != std::string_view::npos;
}

std::string NotAFile(const std::string& path) {
  // stat follows links, so a link to a regular file is judged as that file.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (S_ISCHR(info.st_mode)) return "it is a character device, not a file";
  if (S_ISBLK(info.st_mode)) return "it is a block device, not a file";
  if (S_ISFIFO(info.st_mode)) return "it is a pipe, not a file; give it on standard input";
  if (S_ISSOCK(info.st_mode)) return "it is a socket, not a file";
  if (!S_ISREG(info.st_mode)) return "it is not a file";
  // Opening at once, and closing, tests the right to read, so that the reason given is the
  // system's own (such as permission denied).
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  return "";
}

std::optional<std::string> ReadHead(int descriptor, std::size_t size, std::string* why) {
  std::vector<std::uint8_t> head;
  // ReadOn stops short only at the input's end, so a head shorter than `size` is the whole input.
  if (!ReadOn(descriptor, size, &head, why)) return std::nullopt;
  return std::string(head.begin(), head.end());
}

namespace {

// The bytes a document is judged by: its head, or all of a smaller bound.
std::size_t HeadSize(std::uint64_t max_bytes) {
  // With a bound below kHeadBytes (100 bytes, say) the head is at most the bound, so judging it
  // never reads past what is allowed.
  return static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes, max_bytes));
}

}  // namespace

InputResult JudgePdf(const std::string& path, std::uint64_t max_bytes) {
  if (std::string why = NotAFile(path); !why.empty()) {
    return Problem(InputProblem::kCannotRead, why);
  }
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // The size comes from fstat on the opened descriptor, so it is the size of the file actually
  // opened.
  if (descriptor < 0 || fstat(descriptor, &info) != 0) {
    const std::string why = std::strerror(errno);
    if (descriptor >= 0) close(descriptor);
    return Problem(InputProblem::kCannotRead, why);
  }
  // A file of exactly `max_bytes` passes; only larger ones are refused.
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    close(descriptor);
    return TooLarge(max_bytes);
  }
  std::string why;
  const std::optional<std::string> head = ReadHead(descriptor, HeadSize(max_bytes), &why);
  close(descriptor);
  if (!head) return Problem(InputProblem::kCannotRead, why);
  if (head->empty()) return Problem(InputProblem::kEmpty, "the file is empty");
  if (!LooksLikePdf(*head)) {
    return Problem(InputProblem::kNotWanted, "the file is not a PDF (no %PDF- header)");
  }
  return {};
}

InputResult SpoolPdf(int descriptor, const std::string& path, std::uint64_t max_bytes) {
  std::string why;
  // The descriptor is left open: the caller owns it.
  const std::optional<std::string> head = ReadHead(descriptor, HeadSize(max_bytes), &why);
  if (!head) return Problem(InputProblem::kCannotRead, why);
  if (head->empty()) return Problem(InputProblem::kEmpty, "the file is empty");
  if (!LooksLikePdf(*head)) {
    return Problem(InputProblem::kNotWanted, "the file is not a PDF (no %PDF- header)");
  }
  return SpoolToFile(descriptor, *head, path, max_bytes);
}

InputResult SpoolToFile(int descriptor, std::string_view head, const std::string& path,
                        std::uint64_t max_bytes) {
  // Checked before the file is created, so a head already past the bound leaves nothing on disk.
  if (head.size() > max_bytes) return TooLarge(max_bytes);
  // O_TRUNC overwrites any file already at `path`; 0600 keeps the copy readable by its owner only.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return Problem(InputProblem::kCannotKeep, std::strerror(errno));
  InputResult result;
  std::string why;
  std::uint64_t written = head.size();
  if (!WriteAll(file, head.data(), head.size(), &why)) {
    result = Problem(InputProblem::kCannotKeep, why);
  }
  std::vector<std::uint8_t> block;
  while (result.problem == InputProblem::kNone) {
    block.clear();
    // One byte past the bound tells a document of exactly the bound from a larger one.
    const std::uint64_t room = max_bytes + 1 - written;
    // Each pass reads at most 1 MiB, so memory stays bounded whatever the input's length.
    if (!ReadOn(descriptor, std::min<std::uint64_t>(room, std::uint64_t{1} << 20), &block, &why)) {
      result = Problem(InputProblem::kCannotRead, why);
      break;
    }
    if (block.empty()) break;
    written += block.size();
    if (written > max_bytes) {
      result = TooLarge(max_bytes);
      break;
    }
    // A failed write sets the result, which ends the loop at its condition.
    if (!WriteAll(file, block.data(), block.size(), &why)) {
      result = Problem(InputProblem::kCannotKeep, why);
    }
  }
  // A failing close is reported only when nothing failed before, so the first reason is the one
  // kept.
  if (close(file) != 0 && result.problem == InputProblem::kNone) {
    result = Problem(InputProblem::kCannotKeep, std::strerror(errno));
  }
  // Any problem, including a read or write failing halfway, removes the partial copy.
  if (result.problem != InputProblem::kNone) unlink(path.c_str());
  return result;
}

}  // namespace vel::velpdf
