// Stand-in Win32 system information.
#include "platform/win32/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/CallLog.h"
#include "platform/win32/text.h"

namespace vel::platform {
namespace {

// Shared by the setters and the API functions below, and every read or write of these fields holds
// `mutex`. `environment` maps a name either to a value or to std::nullopt, which marks that name
// as unset.
struct State {
  std::mutex mutex;
  SystemVersion version;
  std::u16string user = u"User";
  std::map<std::u16string, std::optional<std::u16string>> environment;
};

// The heap object is never deleted, so it stays usable from static destructors and other late
// callers.
State& GetState() {
  static State* state = new State;
  return *state;
}

}  // namespace

void SetSystemVersion(const SystemVersion& version) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.version = version;
}

void SetUserName(const std::u16string& name) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.user = name;
}

void SetEnvironmentValue(const std::u16string& name, std::optional<std::u16string> value) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // operator[] adds or overwrites, so a second call for the same name replaces the first value.
  state.environment[name] = std::move(value);
}

void ResetSystemInfo() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.version = SystemVersion();
  state.user = u"User";
  state.environment.clear();
}

}  // namespace vel::platform

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // The size is read only when info is non-null, so a null record logs as "GetVersionExW(0)".
  const DWORD size = info != nullptr ? info->dwOSVersionInfoSize : 0;
  const std::string call = "GetVersionExW(" + std::to_string(size) + ") = ";
  if (vel::platform::ShouldFail("GetVersionExW") || info == nullptr ||
      size < sizeof(OSVERSIONINFOW)) {
    // A record smaller than OSVERSIONINFOW gives ERROR_INSUFFICIENT_BUFFER. A null record, or the
    // failure switch with a large enough record, gives ERROR_INVALID_PARAMETER.
    SetLastError(info == nullptr || size >= sizeof(OSVERSIONINFOW) ? ERROR_INVALID_PARAMETER
                                                                   : ERROR_INSUFFICIENT_BUFFER);
    vel::platform::LogCall(call + "FALSE");
    return FALSE;
  }
  vel::platform::State& state = vel::platform::GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  info->dwMajorVersion = state.version.major;
  info->dwMinorVersion = state.version.minor;
  info->dwBuildNumber = state.version.build;
  info->dwPlatformId = state.version.platform;
  // Clearing first leaves the tail of szCSDVersion zeroed, and lstrcpynW then copies at most 127
  // characters plus a NUL.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  lstrcpynW(info->szCSDVersion, state.version.service_pack.c_str(), 128);
  // The extended fields are written only when the caller declared a 284-byte record, so a 276-byte
  // record gets nothing past its end.
  if (size >= sizeof(OSVERSIONINFOEXW)) {
    auto* extended = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    extended->wServicePackMajor = 0;
    extended->wServicePackMinor = 0;
    extended->wSuiteMask = 0;
    extended->wProductType = 1;  // a workstation
    extended->wReserved = 0;
  }
  vel::platform::LogCall(call + "TRUE");
  return TRUE;
}

DWORD GetVersion() {
  vel::platform::State& state = vel::platform::GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Minor goes into bits 8 to 15 and build, masked to 15 bits, into bits 16 to 30, which leaves
  // the top bit clear. The default 4.0 build 1381 gives 4 | 1381 << 16 = 90505220.
  const DWORD result = (state.version.major & 0xFF) | (state.version.minor & 0xFF) << 8 |
                       (state.version.build & 0x7FFF) << 16;
  vel::platform::LogCall("GetVersion = " + std::to_string(result));
  return result;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (size == nullptr || vel::platform::ShouldFail("GetUserNameW")) {
    SetLastError(size == nullptr ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE);
    vel::platform::LogCall("GetUserNameW = FALSE");
    return FALSE;
  }
  vel::platform::State& state = vel::platform::GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The count includes the NUL, so the default "User" needs 5, and a *size of 4 gets FALSE with
  // *size set to 5.
  const DWORD needed = static_cast<DWORD>(state.user.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    vel::platform::LogCall("GetUserNameW = FALSE");
    return FALSE;
  }
  lstrcpynW(buffer, state.user.c_str(), static_cast<int>(needed));
  *size = needed;
  vel::platform::LogCall("GetUserNameW = TRUE");
  return TRUE;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  // A null name becomes an empty key, skips the lookup and ends in 0 with ERROR_ENVVAR_NOT_FOUND.
  const std::u16string key = name != nullptr ? std::u16string(name) : std::u16string();
  std::string narrow_key;
  for (const char16_t c : key) {
    // Characters of 0x80 and above become '?' in the narrow key, which serves both the log line
    // and the process environment lookup.
    narrow_key.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  const std::string call = "GetEnvironmentVariableW(" + narrow_key + ") = ";
  std::optional<std::u16string> value;
  if (!vel::platform::ShouldFail("GetEnvironmentVariableW") && name != nullptr) {
    vel::platform::State& state = vel::platform::GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A table entry wins even when it holds std::nullopt, which then hides any process variable of
    // that name.
    const auto found = state.environment.find(key);
    if (found != state.environment.end()) {
      value = found->second;
    } else if (const char* process = std::getenv(narrow_key.c_str())) {
      // Each byte of the process value becomes one UTF-16 unit.
      value = std::u16string(process, process + std::strlen(process));
    }
  }
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    vel::platform::LogCall(call + "0");
    return 0;
  }
  const auto length = static_cast<DWORD>(value->size());
  // The buffer must also hold the NUL. For "abc", size 3 returns 4 and writes nothing, while size
  // 4 copies the value and returns 3.
  if (buffer == nullptr || size <= length) {
    vel::platform::LogCall(call + std::to_string(length + 1));
    return length + 1;
  }
  std::memcpy(buffer, value->data(), length * sizeof(char16_t));
  buffer[length] = u'\0';
  vel::platform::LogCall(call + std::to_string(length));
  return length;
}
