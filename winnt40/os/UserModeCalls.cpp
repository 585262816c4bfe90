// The UI module's file, registry and environment look-ups.
#include "winnt40/os/UserModeCalls.h"

#include <utility>
#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"

namespace vel::user_mode {
namespace {

// Opens the key for reading; null when it does not open.
HKEY OpenKey(std::u16string_view key) {
  // The view is copied into a string for its terminator. Keys are always opened under
  // HKEY_LOCAL_MACHINE with read access, and the caller closes what opens.
  const std::u16string path(key);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return nullptr;
  }
  return opened;
}

struct RegistryValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// The type and bytes of a value of the key; nothing when the key or the value cannot be read or
// the value is empty.
std::optional<RegistryValue> QueryValue(std::u16string_view key, std::u16string_view value) {
  HKEY opened = OpenKey(key);
  if (opened == nullptr) {
    return std::nullopt;
  }
  const std::u16string value_name(value);
  std::optional<RegistryValue> result;
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer and only learns the size. A size of 0 answers nothing, as
  // does a second read that reports more bytes than were allotted.
  if (RegQueryValueExW(opened, value_name.c_str(), nullptr, &type, nullptr, &size) ==
          ERROR_SUCCESS &&
      size > 0) {
    RegistryValue read;
    read.bytes.resize(size);
    DWORD got = size;
    if (RegQueryValueExW(opened, value_name.c_str(), nullptr, &read.type, read.bytes.data(),
                         &got) == ERROR_SUCCESS &&
        got <= size) {
      // The second read may report fewer bytes than the first, so the bytes are trimmed to what it
      // wrote.
      read.bytes.resize(got);
      result = std::move(read);
    }
  }
  RegCloseKey(opened);
  return result;
}

}  // namespace

bool FileExists(std::u16string_view name) {
  const std::u16string text(name);
  HANDLE file =
      CreateFileW(text.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(file);
  return true;
}

bool CreateEmptyFile(std::u16string_view name) {
  const std::u16string text(name);
  // CREATE_ALWAYS truncates an existing file to zero bytes.
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(file);
  return true;
}

std::optional<std::u16string> ReadRegistryString(std::u16string_view key,
                                                 std::u16string_view value) {
  const std::optional<RegistryValue> read = QueryValue(key, value);
  if (!read || read->type != REG_SZ) {
    return std::nullopt;
  }
  std::u16string text;
  // The bytes are read as little-endian UTF-16 pairs up to the first NUL, and an odd last byte is
  // ignored: 41 00 42 00 00 00 gives "AB". An empty result answers nothing.
  for (std::size_t i = 0; i + 1 < read->bytes.size(); i += 2) {
    const auto c = static_cast<char16_t>(read->bytes[i] | read->bytes[i + 1] << 8);
    if (c == u'\0') {
      break;
    }
    text.push_back(c);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::uint32_t> ReadRegistryNumber(std::u16string_view key,
                                                std::u16string_view value) {
  const std::optional<RegistryValue> read = QueryValue(key, value);
  if (!read || read->type != REG_DWORD || read->bytes.size() != 4) {
    return std::nullopt;
  }
  const std::vector<BYTE>& b = read->bytes;
  // Exactly four bytes, little-endian: 01 02 00 00 gives 0x201, which is 513.
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool RegistryKeyExists(std::u16string_view key) {
  HKEY opened = OpenKey(key);
  if (opened == nullptr) {
    return false;
  }
  RegCloseKey(opened);
  return true;
}

std::u16string Environment(const char16_t* name) {
  // The first call answers the size including the terminator, and the second the length without
  // it. A variable that grew in between (length above needed) answers empty, as does an unset one.
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) {
    return {};
  }
  std::vector<char16_t> buffer(needed + 1, u'\0');
  const DWORD length = GetEnvironmentVariableW(name, buffer.data(), needed + 1);
  return length != 0 && length <= needed ? std::u16string(buffer.data(), length) : std::u16string();
}

std::u16string TemporaryFolder() {
  // TMP comes first, then TEMP, then a fixed spool path, so the result is never empty.
  std::u16string folder = Environment(u"TMP");
  if (folder.empty()) {
    folder = Environment(u"TEMP");
  }
  if (folder.empty()) {
    folder = u"\\SystemRoot\\System32\\Spool\\Printers";
  }
  return folder;
}

}  // namespace vel::user_mode
