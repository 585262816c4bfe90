// The entry of velres, what the module exports, and its version block read through the version
// calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/win32/loader.h"
#include "platform/win32/winver.h"
#include "resources/VelresModule.h"
#include "tests/resources/VelresTestSupport.h"
#include "tests/support/ResourceDecoder.h"
#include "VelTargetPaths.h"

namespace vel::test {
namespace {

// Calls the entry directly with the standard reasons 1 (process attach), 2 and 3 (thread attach
// and detach) and 0 (process detach): only attach stores the handle in velres::g_module, only
// detach clears it, and every call returns TRUE.
TEST(VelresEntry, AttachKeepsTheHandleDetachClearsItThreadsChangeNothing) {
  int marker = 0;
  // The address of a local gives a distinct non-null handle value; the test only compares it.
  HINSTANCE handle = &marker;
  EXPECT_EQ(DllInitialize(handle, 1, nullptr), TRUE);
  EXPECT_EQ(velres::g_module, handle);
  // Thread notices pass a null handle, which must not overwrite the stored one.
  EXPECT_EQ(DllInitialize(nullptr, 2, nullptr), TRUE);
  EXPECT_EQ(velres::g_module, handle);
  EXPECT_EQ(DllInitialize(nullptr, 3, nullptr), TRUE);
  EXPECT_EQ(velres::g_module, handle);
  EXPECT_EQ(DllInitialize(handle, 0, nullptr), TRUE);
  EXPECT_EQ(velres::g_module, nullptr);
}

// The entry under the loader: two loads and two frees attach once and detach once.
TEST(VelresEntry, TwoLoadsAndTwoFreesAttachOnceAndDetachOnce) {
  // Registers DllInitialize as the entry of a module at a System32 path so the loader runs it, and
  // unregisters at the end so later tests cannot find it.
  vel::platform::VirtualModule module;
  module.path = u"C:\\WINNT\\System32\\velres_entry.dll";
  module.entry = &DllInitialize;
  vel::platform::RegisterVirtualModule(module);
  HMODULE first = LoadLibraryW(u"velres_entry");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(velres::g_module, first);
  // The name with or without .dll resolves to the same module, and this second load only raises
  // its count.
  EXPECT_EQ(LoadLibraryW(u"velres_entry.dll"), first);
  EXPECT_EQ(velres::g_module, first);
  EXPECT_EQ(FreeLibrary(first), TRUE);
  EXPECT_EQ(velres::g_module, first) << "no detach while a load remains";
  EXPECT_EQ(FreeLibrary(first), TRUE);
  EXPECT_EQ(velres::g_module, nullptr);
  // After both frees the loader holds no reference.
  EXPECT_EQ(vel::platform::ModuleLoadCount(first), 0);
  vel::platform::UnregisterVirtualModule(module.path);
}

// Load counts are checked relative to whatever count Velres() already left, since other tests in
// the process may hold the module.
TEST(VelresModule, LoadsAndExportsItsEntryAndDescriptorOnly) {
  HMODULE module = Velres();
  ASSERT_NE(module, nullptr);
  int count = vel::platform::ModuleLoadCount(module);
  EXPECT_EQ(LoadLibraryW(u"VELRES"), module);
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), count + 1);
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(vel::platform::ModuleLoadCount(module), count);

  // The descriptor export gives the entry pointer and the resource count; its entry must be the
  // same function the name DllInitialize resolves to.
  auto descriptor_function = reinterpret_cast<vel::platform::ModuleDescriptorFunction>(
      GetProcAddress(module, vel::platform::kModuleDescriptorExport));
  ASSERT_NE(descriptor_function, nullptr);
  const vel::platform::ModuleDescriptor* descriptor = descriptor_function();
  EXPECT_EQ(descriptor->version, vel::platform::kModuleDescriptorVersion);
  EXPECT_EQ(reinterpret_cast<FARPROC>(descriptor->entry), GetProcAddress(module, "DllInitialize"));
  EXPECT_GT(descriptor->resource_count, 90u);

  // The shared library defines no other symbol for others to find.
  std::string command = std::string("nm -D --defined-only ") + VELRES_DIR + "/velres.so";
  // nm -D lists dynamic symbols, and with --defined-only each line is an address, a type letter
  // and a name.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char type = 0;
    char name[400] = {};
    // %*s skips the address; uppercase T, D, B and R are global code, initialized data,
    // uninitialized data and read-only data, so lowercase local symbols are not counted.
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 &&
        (type == 'T' || type == 'D' || type == 'B' || type == 'R')) {
      exported.insert(name);
    }
  }
  pclose(pipe);
  EXPECT_EQ(exported, (std::set<std::string>{"DllInitialize", "VelModuleDescriptor"}));
}

// Returns the string at path without the terminating null that the length counts; an absent value
// or a zero length gives an empty string, so a missing key fails the comparison instead of
// stopping the test.
std::u16string QueryText(const std::vector<std::uint8_t>& block, const std::u16string& path) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
    return u"";
  return std::u16string(static_cast<const char16_t*>(value), length - 1);
}

TEST(VelresVersion, BlockDecodesToTheDriversValues) {
  ASSERT_NE(Velres(), nullptr);
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeW(u"velres.dll", &handle);
  // 92 bytes is the 40-byte root header plus the 52-byte fixed information, so a smaller block
  // cannot hold both.
  ASSERT_GT(size, 92u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(u"velres.dll", 0, size, block.data()));
  // The 32-bit layout: a binary root, the fixed information at byte 40.
  EXPECT_EQ(block[4] | (block[5] << 8), 0);
  // wType at byte 4 is 0 for a binary root; byte 40 follows the 6-byte header and the key
  // VS_VERSION_INFO with its null, 38 bytes padded to 40.
  std::uint32_t signature;
  std::memcpy(&signature, block.data() + 40, 4);
  EXPECT_EQ(signature, 0xFEEF04BDu);

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  // 52 bytes is sizeof(VS_FIXEDFILEINFO), thirteen 32-bit fields.
  ASSERT_EQ(length, 52u);
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00040001u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00010005u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00040001u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00010005u);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  // The standard values VOS_NT_WINDOWS32, VFT_DRV and VFT2_DRV_PRINTER.
  EXPECT_EQ(fixed.dwFileOS, 0x40004u);
  EXPECT_EQ(fixed.dwFileType, 3u);
  EXPECT_EQ(fixed.dwFileSubtype, 1u);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  std::uint16_t pair[2];
  std::memcpy(pair, value, 4);
  // Language 0x0409 and codepage 0x04B0 together form the 040904B0 key of the string table queried
  // below.
  EXPECT_EQ(pair[0], 0x0409);
  EXPECT_EQ(pair[1], 0x04B0);

  const std::pair<const char16_t*, const char16_t*> strings[] = {
      {u"CompanyName", u"Quorvel Company"},
      {u"FileDescription", u"QZ Lumavert TK Printer Driver User Interface"},
      {u"FileVersion", u"4.1.1.5"},
      {u"InternalName", u"velres"},
      {u"LegalCopyright", u"Copyright QZ 1996-1998"},
      {u"OriginalFilename", u"velres.DLL"},
      {u"ProductName", u"QZ Lumavert TK Printer Driver"},
      {u"ProductVersion", u"4.1.1.5"},
  };
  for (const auto& [key, text] : strings) {
    EXPECT_EQ(Narrow(QueryText(block, std::u16string(u"\\StringFileInfo\\040904B0\\") + key)),
              Narrow(text));
  }
}

}  // namespace
}  // namespace vel::test
