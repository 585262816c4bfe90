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
  return ReadBoundedFile(
      path, limit, [limit](std::string_view) { return limit; }, excess, why);
}

std::optional<std::string> ReadBoundedFile(
    const std::filesystem::path& path, std::size_t head,
    const std::function<std::size_t(std::string_view)>& limit_of_head, Excess excess,
    std::string* why) {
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
  // One byte past the limit tells a file of exactly `limit` bytes from a larger one. The head is
  // read first; its limit decides how much more.
  std::size_t limit = head;
  bool head_read = false;
  auto wanted_of = [&excess](std::size_t bound) {
    return excess == Excess::kRefuse ? bound + 1 : bound;
  };
  std::size_t wanted = std::min(head, wanted_of(head));
  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    if (bytes.size() >= wanted) {
      if (head_read) {
        break;
      }
      head_read = true;
      limit = limit_of_head(std::string_view(bytes).substr(0, head));
      wanted = wanted_of(limit);
      continue;
    }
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
      if (!head_read) {
        limit = limit_of_head(bytes);
      }
      break;
    }
  }
  ::close(fd);
  if (bytes.size() > limit) {
    if (excess == Excess::kIgnore) {
      bytes.resize(limit);  // a head read past a smaller limit
    } else {
      return fail("larger than " + std::to_string(limit) + " bytes");
    }
  }
  return bytes;
}

}  // namespace vel::velprint
