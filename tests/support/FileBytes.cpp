// Whole files read in blocks.
#include "tests/support/FileBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

namespace vel::test {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Appends the file's bytes to `out` (a vector of bytes or a string); false on a read error.
template <typename Buffer>
bool ReadInto(const std::filesystem::path& path, Buffer* out) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    return false;
  }
  // The size is a hint only: a file that grows or is not a regular one is read to its end.
  std::error_code error;
  const std::uintmax_t hint = std::filesystem::file_size(path, error);
  std::size_t block = error || hint == 0 ? std::size_t{1} << 16 : static_cast<std::size_t>(hint) + 1;
  std::size_t size = out->size();
  for (;;) {
    out->resize(size + block);
    const std::size_t got = std::fread(out->data() + size, 1, block, file.get());
    size += got;
    if (got < block) {
      break;
    }
    block = std::size_t{1} << 16;
  }
  out->resize(size);
  return std::ferror(file.get()) == 0;
}

}  // namespace

std::optional<Bytes> FileBytes(const std::filesystem::path& path) {
  Bytes bytes;
  if (!ReadInto(path, &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

std::string FileText(const std::filesystem::path& path) {
  std::string text;
  if (!ReadInto(path, &text)) {
    return {};
  }
  return text;
}

}  // namespace vel::test
