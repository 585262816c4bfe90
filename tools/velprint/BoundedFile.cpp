// Reading a file that a job names, never more of it than its use can take.
#include "tools/velprint/BoundedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vel::velprint {

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path, std::size_t limit,
                                           Excess excess, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<std::string> {
    if (why != nullptr) {
      *why = std::move(reason);
    }
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fail(ErrorText(errno));
  }
  // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
  const std::size_t wanted = excess == Excess::kRefuse ? limit + 1 : limit;
  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < wanted) {
    const std::size_t at = bytes.size();
    const std::size_t step = std::min(kChunk, wanted - at);
    bytes.resize(at + step);
    const ssize_t got = ::read(fd, bytes.data() + at, step);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(at);
        continue;
      }
      const int error = errno;
      ::close(fd);
      return fail(ErrorText(error));
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) {
      break;
    }
  }
  ::close(fd);
  if (bytes.size() > limit) {
    return fail("larger than " + std::to_string(limit) + " bytes");
  }
  return bytes;
}

}  // namespace vel::velprint
