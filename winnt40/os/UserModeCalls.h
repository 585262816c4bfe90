// The UI module's file, registry and environment look-ups over the Win32 calls, as plain functions
// of UTF-16 names: the module's services answer through them, and so do the test services that
// stand in for the module in the framework's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel::user_mode {

// The file opens for no access (it exists and may be opened).
[[nodiscard]] bool FileExists(std::u16string_view name);
// Creates the file, or truncates it when it exists.
[[nodiscard]] bool CreateEmptyFile(std::u16string_view name);

// Under HKEY_LOCAL_MACHINE with read access. A string value is read as at most size / 2 characters
// and stops at a NUL (stored strings need not end with one); a missing value, one of another type
// and an empty string answer nothing.
[[nodiscard]] std::optional<std::u16string> ReadRegistryString(std::u16string_view key,
                                                               std::u16string_view value);
// A REG_DWORD of 4 bytes, little-endian; nothing for a missing value or one of another type.
[[nodiscard]] std::optional<std::uint32_t> ReadRegistryNumber(std::u16string_view key,
                                                              std::u16string_view value);
[[nodiscard]] bool RegistryKeyExists(std::u16string_view key);

// An environment variable, or empty when it is unset or cannot be read.
[[nodiscard]] std::u16string Environment(const char16_t* name);
// Where temporary files go when the printer names no folder: TMP, else TEMP, else the spool folder
// "\SystemRoot\System32\Spool\Printers".
[[nodiscard]] std::u16string TemporaryFolder();

}  // namespace vel::user_mode
