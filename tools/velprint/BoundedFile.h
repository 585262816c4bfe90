// Reading a file that a job names, never more of it than its use can take.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vel::velprint {

// What happens to the bytes of a file beyond the limit.
enum class Excess {
  kRefuse,  // the file is refused: it is larger than anything that can use it
  kIgnore,  // only the first `limit` bytes are read (a format that ignores what follows)
};

// The first bytes of the file at `path`, at most `limit` of them. A device or a pipe that never
// ends (/dev/zero) is read no further than a file of that size. nullopt when the file cannot be
// opened or read, or (kRefuse) holds more than `limit` bytes; *why then says the cause, as a
// phrase that follows the file's name ("No such file or directory", "larger than 65535 bytes").
std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path, std::size_t limit,
                                           Excess excess, std::string* why);

// As above, with the limit chosen by what the file begins with: `limit_of_head` sees the first
// bytes (up to `head` of them, fewer when the file is shorter) and answers the limit of the whole,
// so a file whose first bytes already show it unusable is read no further than them.
std::optional<std::string> ReadBoundedFile(
    const std::filesystem::path& path, std::size_t head,
    const std::function<std::size_t(std::string_view)>& limit_of_head, Excess excess,
    std::string* why);

// The reason of an errno value, as the C library words it (safe on several threads at once).
std::string ErrorText(int error);

}  // namespace vel::velprint
