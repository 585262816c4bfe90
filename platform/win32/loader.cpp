// Stand-in Win32 module loader over virtual modules and module shared libraries.
#include "platform/win32/loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/win32/LoaderInternal.h"
#include "platform/win32/text.h"

namespace vel::platform {
namespace {

using detail::ResourceRecord;

// What a module holds once it is read: from a virtual definition or from a shared library's
// descriptor. Resource records point into `owned` (virtual) or into the library's table.
struct Image {
  // The module's entry routine, called with DLL_PROCESS_ATTACH on first load and
  // DLL_PROCESS_DETACH when the load count reaches zero or attach fails.
  ModuleEntry entry = nullptr;
  // Held so the resource bytes that the records point into stay alive as long as the image.
  std::shared_ptr<const VirtualModule> definition;  // virtual modules
  std::vector<ResourceRecord> resources;
  void* library = nullptr;             // shared libraries: the dlopen handle
  // GetProcAddress compares a found symbol's library base with this one to keep exports to the
  // library's own symbols.
  const void* library_base = nullptr;  // and its load address, to check exports
};

// A module's handle is the address of its Module; the vector holds unique_ptrs, so that address
// stays the same while the vector grows.
struct Module {
  // Serial numbers appear in the log as module#N; 0 is the process.
  int serial = 0;
  std::u16string path;      // Windows-style
  std::u16string key;       // folded path without ".DLL"
  std::u16string base_key;  // folded base name without ".DLL"
  Image image;
  // Load count: each successful load of an already loaded module adds one, FreeLibrary takes one,
  // and the module is unloaded at zero.
  int count = 0;
};

struct State {
  std::recursive_mutex mutex;
  std::vector<std::shared_ptr<const VirtualModule>> virtual_modules;
  std::vector<std::unique_ptr<Module>> loaded;
  // Injected failures keyed by base name; Load checks them before anything else, so even an
  // already loaded module then fails to load again.
  std::map<std::u16string, DWORD> failures;  // by base key
  std::string host_folder;
  // The Windows folder reported for modules found in the host folder by bare name.
  std::u16string windows_folder = u"C:\\WINNT\\system32";
  int next_serial = 1;
  // The process pseudo-module answers null or its own handle; it is not in the loaded list, so
  // FindHandle never finds it.
  Module process;
};

// Created on first use and never destroyed; the process module gets serial 0 and a count of 1.
State& GetState() {
  static State* state = [] {
    auto* s = new State;
    s->process.serial = 0;
    s->process.path = u"C:\\WINNT\\system32\\velhost.exe";
    s->process.count = 1;
    return s;
  }();
  return *state;
}

// Compares against an upper-case suffix, so it only strips it from text already case folded to
// match; a name that is just the suffix is kept whole.
std::u16string StripDll(std::u16string folded) {
  if (folded.size() > 4 && folded.compare(folded.size() - 4, 4, u".DLL") == 0) {
    folded.resize(folded.size() - 4);
  }
  return folded;
}

std::u16string BaseName(std::u16string_view path) {
  const auto slash = path.find_last_of(u"\\/:");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool IsPath(std::u16string_view name) {
  return name.find_first_of(u"\\/:") != std::u16string_view::npos;
}

// The key under which names compare: case folded, '/' taken as '\', without ".DLL".
std::u16string KeyOf(std::u16string_view name) {
  std::u16string key = FoldCase(name);
  std::replace(key.begin(), key.end(), u'/', u'\\');
  return StripDll(std::move(key));
}

// Adds .dll only when the name has no dot anywhere: foo becomes foo.dll, foo.ocx stays as it is.
std::u16string WithDll(std::u16string name) {
  if (name.find(u'.') == std::u16string::npos) {
    name += u".dll";
  }
  return name;
}

// A name with a separator must match a module's whole path key; a bare name matches its base key.
// The first match in load order wins.
Module* FindLoaded(State& state, std::u16string_view name) {
  const bool path = IsPath(name);
  const std::u16string key = KeyOf(name);
  for (auto& module : state.loaded) {
    if ((path ? module->key : module->base_key) == key) {
      return module.get();
    }
  }
  return nullptr;
}

// A linear search of the loaded modules by address.
Module* FindHandle(State& state, HMODULE handle) {
  for (auto& module : state.loaded) {
    if (reinterpret_cast<HMODULE>(module.get()) == handle) {
      return module.get();
    }
  }
  return nullptr;
}

// Uses the same rule as FindLoaded: a path compares with the definition's whole path, a bare name
// with its base name.
std::shared_ptr<const VirtualModule> FindVirtual(State& state, std::u16string_view name) {
  const bool path = IsPath(name);
  const std::u16string key = KeyOf(name);
  for (const auto& definition : state.virtual_modules) {
    const std::u16string candidate =
        path ? KeyOf(definition->path) : KeyOf(BaseName(definition->path));
    if (candidate == key) {
      return definition;
    }
  }
  return nullptr;
}

// A string id is stored case folded with numeric id 0, and a numeric id keeps an empty name; the
// data pointer refers to the caller's bytes and is not copied.
ResourceRecord RecordOf(const ResourceId& type,
                        const ResourceId& name,
                        std::uint16_t language,
                        const std::uint8_t* data,
                        std::uint32_t size) {
  ResourceRecord record;
  record.type_id = type.name == nullptr ? type.id : 0;
  record.type_name = type.name == nullptr ? u"" : FoldCase(type.name);
  record.name_id = name.name == nullptr ? name.id : 0;
  record.name_name = name.name == nullptr ? u"" : FoldCase(name.name);
  record.language = language;
  record.data = data;
  record.size = size;
  return record;
}

// The records point into the definition's byte vectors; moving the shared pointer afterwards does
// not move those vectors, so the pointers stay valid.
Image ImageOf(std::shared_ptr<const VirtualModule> definition) {
  Image image;
  image.entry = definition->entry;
  for (const auto& resource : definition->resources) {
    image.resources.push_back(RecordOf(resource.type, resource.name, resource.language,
                                       resource.bytes.data(),
                                       static_cast<std::uint32_t>(resource.bytes.size())));
  }
  image.definition = std::move(definition);
  return image;
}

// Opens a module shared library and reads its descriptor; 0 or the error of a failed open.
DWORD OpenLibrary(const std::string& host_path, Image* image) {
  // RTLD_NOW resolves every symbol at open time, so missing dependencies fail here; RTLD_LOCAL
  // keeps the library's symbols out of global symbol lookup.
  void* library = dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return ERROR_BAD_EXE_FORMAT;
  }
  auto function =
      reinterpret_cast<ModuleDescriptorFunction>(dlsym(library, kModuleDescriptorExport));
  const ModuleDescriptor* descriptor = function != nullptr ? function() : nullptr;
  Dl_info info{};
  // Any failure closes the library again and reports a bad format; dladdr on the descriptor
  // function gives the library's load base.
  if (descriptor == nullptr || descriptor->version != kModuleDescriptorVersion ||
      (descriptor->resource_count > 0 && descriptor->resources == nullptr) ||
      dladdr(reinterpret_cast<void*>(function), &info) == 0) {
    dlclose(library);
    return ERROR_BAD_EXE_FORMAT;
  }
  image->entry = descriptor->entry;
  image->library = library;
  image->library_base = info.dli_fbase;
  for (std::size_t i = 0; i < descriptor->resource_count; ++i) {
    const ResourceEntry& entry = descriptor->resources[i];
    image->resources.push_back(
        RecordOf(entry.type, entry.name, entry.language, entry.data, entry.size));
  }
  return 0;
}

// The host file of a bare module name in the module folder, matched ignoring case.
std::optional<std::string> FindInFolder(const State& state, std::u16string_view name) {
  if (state.host_folder.empty()) {
    return std::nullopt;
  }
  const std::u16string wanted = KeyOf(BaseName(name)) + FoldCase(WidenAnsi(ModuleFileSuffix()));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(state.host_folder, error)) {
    if (FoldCase(WidenAnsi(entry.path().filename().string())) == wanted &&
        entry.is_regular_file(error)) {
      return entry.path().string();
    }
  }
  return std::nullopt;
}

struct Found {
  std::u16string path;  // Windows-style
  std::shared_ptr<const VirtualModule> definition;
  std::string host_path;  // shared library
};

// Where a name leads that is not loaded yet: a virtual module or a shared library.
std::optional<Found> Locate(State& state, std::u16string_view name) {
  // Virtual modules are checked first, so a virtual definition shadows a library file of the same
  // name.
  if (auto definition = FindVirtual(state, name)) {
    return Found{definition->path, definition, {}};
  }
  // A bare name is looked up only in the host folder; its reported path is the Windows folder plus
  // the name, with .dll added when the name has no extension.
  if (!IsPath(name)) {
    if (auto host = FindInFolder(state, name)) {
      return Found{state.windows_folder + u"\\" + WithDll(std::u16string(name)), nullptr, *host};
    }
    return std::nullopt;
  }
  // A path in the module folder's Windows name is that folder's module of the base name, as the
  // modules there report their paths.
  const auto slash = name.find_last_of(u"\\/");
  if (!state.windows_folder.empty() && slash != std::u16string_view::npos &&
      KeyOf(name.substr(0, slash)) == KeyOf(state.windows_folder)) {
    if (auto host = FindInFolder(state, BaseName(name))) {
      return Found{std::u16string(name), nullptr, *host};
    }
  }
  // A path: the module file on disk has the host's suffix in place of ".dll"; a file of exactly
  // the given name is taken too.
  std::u16string stem(name);
  if (KeyOf(stem) != FoldCase(stem)) {
    stem.resize(stem.size() - 4);
  }
  // The suffix-replaced name is tried before the exact name; a path that maps to no host path is
  // skipped.
  for (const std::u16string& candidate :
       {stem + WidenAnsi(ModuleFileSuffix()), std::u16string(name)}) {
    const std::string host = MapPlatformPath(std::u16string_view(candidate));
    std::error_code error;
    if (!host.empty() && std::filesystem::is_regular_file(host, error)) {
      return Found{std::u16string(name), nullptr, host};
    }
  }
  return std::nullopt;
}

// Erasing the entry destroys the Module, so the pointer and its handle are invalid afterwards.
void Unload(State& state, Module* module) {
  if (module->image.library != nullptr) {
    dlclose(module->image.library);
  }
  for (auto it = state.loaded.begin(); it != state.loaded.end(); ++it) {
    if (it->get() == module) {
      state.loaded.erase(it);
      return;
    }
  }
}

// Called with the state mutex already held. Order: injected failure, already loaded, locate, open,
// same-library check, then register and attach.
HMODULE Load(std::u16string_view name, DWORD* error) {
  State& state = GetState();
  if (auto failure = state.failures.find(KeyOf(BaseName(name))); failure != state.failures.end()) {
    *error = failure->second;
    return nullptr;
  }
  // A repeated load only raises the count; the entry routine is not called again.
  if (Module* module = FindLoaded(state, name)) {
    ++module->count;
    return reinterpret_cast<HMODULE>(module);
  }
  std::optional<Found> found = Locate(state, name);
  if (!found) {
    *error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  Image image;
  if (found->definition != nullptr) {
    image = ImageOf(found->definition);
  } else if (DWORD open_error = OpenLibrary(found->host_path, &image); open_error != 0) {
    *error = open_error;
    return nullptr;
  }
  // The same library reached by another name is the same module.
  if (image.library != nullptr) {
    for (auto& module : state.loaded) {
      if (module->image.library == image.library) {
        // dlopen returns the same handle for a library already open and counts it again, so the
        // extra open is closed and the existing module's count raised instead.
        dlclose(image.library);
        ++module->count;
        return reinterpret_cast<HMODULE>(module.get());
      }
    }
  }
  auto module = std::make_unique<Module>();
  // Serials only grow and are never reused, even after an unload.
  module->serial = state.next_serial++;
  module->path = found->path;
  module->key = KeyOf(found->path);
  module->base_key = KeyOf(BaseName(found->path));
  module->image = std::move(image);
  module->count = 1;
  // The module is registered before its entry runs, so the entry and anything it calls can already
  // find the handle.
  Module* raw = module.get();
  state.loaded.push_back(std::move(module));
  const auto handle = reinterpret_cast<HMODULE>(raw);
  // An entry that returns FALSE from attach gets a detach call, then the module is unloaded and
  // the load fails with ERROR_DLL_INIT_FAILED.
  if (raw->image.entry != nullptr &&
      raw->image.entry(handle, DLL_PROCESS_ATTACH, nullptr) == FALSE) {
    raw->image.entry(handle, DLL_PROCESS_DETACH, nullptr);
    Unload(state, raw);
    *error = ERROR_DLL_INIT_FAILED;
    return nullptr;
  }
  return handle;
}

}  // namespace

// A definition with the same path key replaces the old one in place; modules already loaded keep
// the old definition through their shared pointer.
void RegisterVirtualModule(VirtualModule module) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto definition = std::make_shared<const VirtualModule>(std::move(module));
  const std::u16string key = KeyOf(definition->path);
  for (auto& existing : state.virtual_modules) {
    if (KeyOf(existing->path) == key) {
      existing = definition;
      return;
    }
  }
  state.virtual_modules.push_back(std::move(definition));
}

// Removing a definition does not unload a module already loaded from it.
void UnregisterVirtualModule(const std::u16string& path) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  const std::u16string key = KeyOf(path);
  std::erase_if(state.virtual_modules, [&](const auto& d) { return KeyOf(d->path) == key; });
}

void SetModuleFolder(const std::string& host_folder, const std::u16string& windows_folder) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.host_folder = host_folder;
  state.windows_folder = windows_folder;
}

void SetProcessImagePath(const std::u16string& path) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.process.path = path;
}

// Returns 0 for an unknown handle and also for the process handle, which FindHandle does not
// search.
int ModuleLoadCount(HMODULE handle) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  Module* module = FindHandle(state, handle);
  return module != nullptr ? module->count : 0;
}

void FailModuleLoad(const std::u16string& name, DWORD error) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Keyed by base name, so later loads of that name fail whether given bare or as a path, until
  // the fixture is reset.
  state.failures[KeyOf(BaseName(name))] = error;
}

// Loaded modules and the serial counter are left as they are.
void ResetLoaderFixture() {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.virtual_modules.clear();
  state.failures.clear();
  state.host_folder.clear();
  state.windows_folder = u"C:\\WINNT\\system32";
  state.process.path = u"C:\\WINNT\\system32\\velhost.exe";
}

const char* ModuleFileSuffix() {
#if defined(__APPLE__)
  return ".dylib";
#else
  return ".so";
#endif
}

namespace detail {

// A null handle or the process handle gives the process resources; an unknown handle gives null.
const std::vector<ResourceRecord>* ResourcesOf(HMODULE handle) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (handle == nullptr || handle == reinterpret_cast<HMODULE>(&state.process)) {
    return &state.process.image.resources;
  }
  Module* module = FindHandle(state, handle);
  return module != nullptr ? &module->image.resources : nullptr;
}

// A module that is not loaded is read without calling its entry; a library opened here is closed
// again after its bytes are copied.
bool ReadVersionResource(LPCWSTR name, std::vector<std::uint8_t>* bytes, DWORD* error) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (name == nullptr || *name == 0) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  auto copy_version = [&](const std::vector<ResourceRecord>& resources) {
    for (const ResourceRecord& record : resources) {
      // Only a numeric type id matches; a record with a string type is skipped.
      if (record.type_name.empty() && record.type_id == kRtVersion) {
        bytes->assign(record.data, record.data + record.size);
        return true;
      }
    }
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return false;
  };
  if (Module* module = FindLoaded(state, name)) {
    return copy_version(module->image.resources);
  }
  std::optional<Found> found = Locate(state, name);
  if (!found) {
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (found->definition != nullptr) {
    return copy_version(ImageOf(found->definition).resources);
  }
  Image image;
  if (DWORD open_error = OpenLibrary(found->host_path, &image); open_error != 0) {
    *error = open_error;
    return false;
  }
  const bool result = copy_version(image.resources);
  dlclose(image.library);
  return result;
}

// Reports the path of a loaded module first, otherwise the path Locate would load from, without
// loading anything.
bool FindModule(LPCWSTR name, std::u16string* windows_path) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (name == nullptr || *name == 0) {
    return false;
  }
  if (Module* module = FindLoaded(state, name)) {
    *windows_path = module->path;
    return true;
  }
  std::optional<Found> found = Locate(state, name);
  if (!found) {
    return false;
  }
  *windows_path = found->path;
  return true;
}

// Formats a handle for the log as null, module#0 for the process, module#N for a loaded module, or
// module#? for an unknown handle.
std::string ModuleLogText(HMODULE handle) {
  if (handle == nullptr) {
    return "null";
  }
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (handle == reinterpret_cast<HMODULE>(&state.process)) {
    return "module#0";
  }
  Module* module = FindHandle(state, handle);
  return module != nullptr ? "module#" + std::to_string(module->serial) : "module#?";
}

}  // namespace detail
}  // namespace vel::platform

using vel::platform::LogCall;
using vel::platform::LogText;
using vel::platform::ShouldFail;
using vel::platform::detail::ModuleLogText;

HMODULE LoadLibraryW(LPCWSTR name) {
  auto& state = vel::platform::GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  DWORD error = 0;
  HMODULE module = nullptr;
  // An injected failure is reported as out of memory; the last error is set only when no module is
  // returned.
  if (ShouldFail("LoadLibraryW")) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  } else if (name == nullptr || *name == 0) {
    error = ERROR_INVALID_PARAMETER;
  } else {
    module = vel::platform::Load(name, &error);
  }
  if (module == nullptr) {
    SetLastError(error);
  }
  LogCall("LoadLibraryW(" + LogText(name) + ") = " + ModuleLogText(module) +
          (module == nullptr ? " error " + std::to_string(error) : ""));
  return module;
}

BOOL FreeLibrary(HMODULE handle) {
  auto& state = vel::platform::GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  const std::string text = ModuleLogText(handle);
  if (ShouldFail("FreeLibrary")) {
    SetLastError(ERROR_GEN_FAILURE);
    LogCall("FreeLibrary(" + text + ") = FALSE");
    return FALSE;
  }
  vel::platform::Module* module = vel::platform::FindHandle(state, handle);
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    LogCall("FreeLibrary(" + text + ") = FALSE");
    return FALSE;
  }
  // Success is logged before the entry's detach call, so anything the entry logs appears after
  // this line.
  LogCall("FreeLibrary(" + text + ") = TRUE");
  if (--module->count == 0) {
    if (module->image.entry != nullptr) {
      module->image.entry(handle, DLL_PROCESS_DETACH, nullptr);
    }
    vel::platform::Unload(state, module);
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name) {
  auto& state = vel::platform::GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Values up to 0xFFFF are ordinals; they are logged as #n and never found, since only named
  // lookups are made.
  const bool by_name = reinterpret_cast<ULONG_PTR>(name) > 0xFFFF;
  const std::string name_text =
      by_name ? name : "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  FARPROC result = nullptr;
  DWORD error = ERROR_PROC_NOT_FOUND;
  vel::platform::Module* module = vel::platform::FindHandle(state, handle);
  if (ShouldFail("GetProcAddress")) {
    error = ERROR_GEN_FAILURE;
  } else if (module == nullptr) {
    error = ERROR_INVALID_HANDLE;
  } else if (by_name && module->image.definition != nullptr) {
    // A virtual module answers from its export map by exact key lookup.
    const auto& exports = module->image.definition->exports;
    if (auto it = exports.find(name); it != exports.end()) {
      result = it->second;
    }
  } else if (by_name && module->image.library != nullptr) {
    // dlsym also searches the library's dependencies; an export is the module's own symbol only.
    void* symbol = dlsym(module->image.library, name);
    Dl_info info{};
    if (symbol != nullptr && dladdr(symbol, &info) != 0 &&
        info.dli_fbase == module->image.library_base) {
      result = reinterpret_cast<FARPROC>(symbol);
    }
  }
  if (result == nullptr) {
    SetLastError(error);
  }
  LogCall("GetProcAddress(" + ModuleLogText(handle) + ", " + name_text +
          ") = " + (result != nullptr ? "found" : "null error " + std::to_string(error)));
  return result;
}

DWORD GetModuleFileNameW(HMODULE handle, LPWSTR buffer, DWORD size) {
  auto& state = vel::platform::GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  const std::string text = ModuleLogText(handle);
  // A null handle or the process handle both resolve to the process pseudo-module.
  const vel::platform::Module* module =
      handle == nullptr ? &state.process : vel::platform::FindHandle(state, handle);
  if (handle == reinterpret_cast<HMODULE>(&state.process)) {
    module = &state.process;
  }
  if (ShouldFail("GetModuleFileNameW") || module == nullptr) {
    SetLastError(module == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_GEN_FAILURE);
    LogCall("GetModuleFileNameW(" + text + ") = 0");
    return 0;
  }
  DWORD result = 0;
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  } else if (module->path.size() >= size) {
    lstrcpynW(buffer, module->path.c_str(), static_cast<int>(size));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    result = size;
  } else {
    lstrcpynW(buffer, module->path.c_str(), static_cast<int>(size));
    result = static_cast<DWORD>(module->path.size());
  }
  LogCall("GetModuleFileNameW(" + text + ", " + std::to_string(size) +
          ") = " + std::to_string(result));
  return result;
}

// Looks up without raising the load count; a null name gives the process pseudo-handle.
HMODULE GetModuleHandleW(LPCWSTR name) {
  auto& state = vel::platform::GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  HMODULE result = nullptr;
  if (ShouldFail("GetModuleHandleW")) {
    SetLastError(ERROR_GEN_FAILURE);
  } else if (name == nullptr) {
    result = reinterpret_cast<HMODULE>(&state.process);
  } else if (vel::platform::Module* module = vel::platform::FindLoaded(state, name)) {
    result = reinterpret_cast<HMODULE>(module);
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  LogCall("GetModuleHandleW(" + LogText(name) + ") = " + ModuleLogText(result));
  return result;
}
