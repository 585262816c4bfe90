// Data modules (files mapped into memory) and the built-in system image of the stand-in engine.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineLedger.h"
#include "platform/engine/EngineNative.h"
#include "platform/engine/winddi.h"

namespace detail = vel::platform::engine::detail;
using vel::platform::LogCall;
using vel::platform::ShouldFail;

namespace {

// The view of a 0-byte file: a valid address of which no byte may be used.
unsigned char g_empty_view[1];

// A view holds the file's bytes as they were loaded: what a writable module's view gets reaches the
// file when the module is freed, and other views of the file do not see it before.
// A writable module holds the file's bytes in memory of its own, read in whole when it is loaded,
// beside a copy of them as read; freeing it writes back the blocks of kBlock bytes that differ
// from the copy. A read-only module holds a copy of a file of up to kCopiedReadOnly bytes, and
// maps a larger one (of which it may use a little). (A mapping of the file would cost a page fault
// for every page touched and a flush of the address space when it goes: a module loaded, used
// and freed again and again, as record files are, would spend its time there.)
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kCopiedReadOnly = std::size_t{1} << 20;

struct Module {
  int fd = -1;
  void* view = nullptr;
  std::size_t size = 0;
  std::uint32_t generation = 0;
  bool writable = false;
  std::unique_ptr<unsigned char[]> bytes;     // the view, when it is a copy
  std::unique_ptr<unsigned char[]> as_read;   // a writable view's bytes as read, to find changes
  std::size_t bytes_capacity = 0;             // of both buffers
};

// Buffers of writable modules that have gone, kept for the next ones: fresh memory costs a page
// fault a page. A few, of a bounded total; made once, never destroyed (modules may go during
// exit).
class SpareBuffers {
 public:
  static SpareBuffers& Instance() {
    static auto* spares = new SpareBuffers;
    return *spares;
  }
  // A buffer of at least `size` bytes (its capacity in *capacity), or null.
  std::unique_ptr<unsigned char[]> Take(std::size_t size, std::size_t* capacity) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::size_t best = kMaxSpares;
      for (std::size_t i = 0; i < count_; ++i) {
        if (spares_[i].capacity >= size &&
            (best == kMaxSpares || spares_[i].capacity < spares_[best].capacity)) {
          best = i;
        }
      }
      if (best != kMaxSpares) {
        Spare taken = std::move(spares_[best]);
        spares_[best] = std::move(spares_[--count_]);
        total_ -= taken.capacity;
        *capacity = taken.capacity;
        return std::move(taken.bytes);
      }
    }
    // Whole blocks, so that a file that grows a little finds its buffer again.
    const std::size_t rounded = (size + kBlock - 1) / kBlock * kBlock;
    *capacity = rounded;
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[rounded]);
  }
  void Give(std::unique_ptr<unsigned char[]> bytes, std::size_t capacity) {
    if (bytes == nullptr || capacity > kMaxTotal) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The smallest spares make room for a larger one.
    while (count_ > 0 && (count_ == kMaxSpares || total_ + capacity > kMaxTotal)) {
      std::size_t smallest = 0;
      for (std::size_t i = 1; i < count_; ++i) {
        if (spares_[i].capacity < spares_[smallest].capacity) {
          smallest = i;
        }
      }
      if (spares_[smallest].capacity >= capacity) {
        return;
      }
      total_ -= spares_[smallest].capacity;
      spares_[smallest] = std::move(spares_[--count_]);
    }
    spares_[count_].bytes = std::move(bytes);
    spares_[count_].capacity = capacity;
    total_ += capacity;
    ++count_;
  }

 private:
  static constexpr std::size_t kMaxSpares = 16;
  static constexpr std::size_t kMaxTotal = std::size_t{32} << 20;
  struct Spare {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity = 0;
  };
  std::mutex mutex_;
  Spare spares_[kMaxSpares];
  std::size_t count_ = 0;
  std::size_t total_ = 0;
};

// All `size` bytes of the file from its start; false on a read error or a short file.
bool ReadWhole(int fd, unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteWhole(int fd, const unsigned char* bytes, std::size_t size, std::size_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Writes the blocks of a writable module that differ from what was read, joined into runs.
void WriteBack(const Module& module) {
  const unsigned char* view = module.bytes.get();
  const unsigned char* read = module.as_read.get();
  std::size_t run = 0;  // start of the run of changed blocks being gathered
  bool in_run = false;
  for (std::size_t at = 0; at < module.size; at += kBlock) {
    const std::size_t length = std::min(kBlock, module.size - at);
    const bool changed = std::memcmp(view + at, read + at, length) != 0;
    if (changed && !in_run) {
      run = at;
      in_run = true;
    } else if (!changed && in_run) {
      (void)WriteWhole(module.fd, view + run, at - run, run);
      in_run = false;
    }
  }
  if (in_run) {
    (void)WriteWhole(module.fd, view + run, module.size - run, run);
  }
}

struct Image {
  std::uint32_t generation = 0;
};

// Live modules and images, so that a stale or foreign handle is refused rather than used.
struct Registry {
  std::mutex mutex;
  std::set<void*> modules;
  std::set<void*> images;
  std::set<std::string> omitted_names;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::string NameText(LPCWSTR name) {
  return name == nullptr ? std::string("null")
                         : vel::platform::ToUtf8(std::u16string_view(
                               name, vel::platform::WideLength(name)));
}

HANDLE Open(LPWSTR name, bool writable, ULONG cj) {
  if (name == nullptr) {
    return nullptr;
  }
  std::string path =
      vel::platform::MapPlatformPath(std::u16string_view(name, vel::platform::WideLength(name)));
  if (path.empty()) {
    return nullptr;
  }
  int fd = ::open(path.c_str(), writable ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC),
                  0644);
  if (fd < 0) {
    return nullptr;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      (writable && cj > 0 && ::ftruncate(fd, static_cast<off_t>(cj)) != 0) ||
      (writable && cj > 0 && ::fstat(fd, &info) != 0) ||
      static_cast<std::uint64_t>(info.st_size) > 0xFFFFFFFFu) {
    ::close(fd);
    return nullptr;
  }
  auto size = static_cast<std::size_t>(info.st_size);
  auto* module = new (std::nothrow) Module;
  if (module == nullptr) {
    ::close(fd);
    return nullptr;
  }
  void* view = g_empty_view;
  module->writable = writable;
  if (size > 0 && (writable || size <= kCopiedReadOnly)) {
    SpareBuffers& spares = SpareBuffers::Instance();
    std::size_t capacity = 0;
    std::size_t copy_capacity = 0;
    module->bytes = spares.Take(size, &capacity);
    if (writable) {
      module->as_read = spares.Take(size, &copy_capacity);
    }
    module->bytes_capacity = writable ? std::min(capacity, copy_capacity) : capacity;
    if (module->bytes == nullptr || (writable && module->as_read == nullptr) ||
        !ReadWhole(fd, module->bytes.get(), size)) {
      spares.Give(std::move(module->bytes), capacity);
      spares.Give(std::move(module->as_read), copy_capacity);
      delete module;
      ::close(fd);
      return nullptr;
    }
    if (writable) {
      std::memcpy(module->as_read.get(), module->bytes.get(), size);
    }
    view = module->bytes.get();
  } else if (size > 0) {
    view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      delete module;
      ::close(fd);
      return nullptr;
    }
  }
  module->fd = fd;
  module->view = view;
  module->size = size;
  module->generation = detail::CountCreated(detail::Kind::kModule);
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.modules.insert(module);
  return module;
}

bool IsModule(HANDLE handle) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.modules.count(handle) != 0;
}

bool IsSystemImageName(std::string_view name) {
  std::size_t slash = name.find_last_of("\\/");
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return vel::platform::EqualsIgnoringCase(vel::platform::ToUtf16(base), u"ntdll.dll");
}

}  // namespace

HANDLE EngLoadModule(LPWSTR name) {
  HANDLE module = ShouldFail("EngLoadModule") ? nullptr : Open(name, false, 0);
  LogCall("EngLoadModule(" + NameText(name) + ")" + (module == nullptr ? " = 0" : ""));
  return module;
}

HANDLE EngLoadModuleForWrite(LPWSTR name, ULONG cj) {
  HANDLE module = ShouldFail("EngLoadModuleForWrite") ? nullptr : Open(name, true, cj);
  LogCall("EngLoadModuleForWrite(" + NameText(name) + ", " + std::to_string(cj) + ")" +
          (module == nullptr ? " = 0" : ""));
  return module;
}

PVOID EngMapModule(HANDLE handle, PULONG size) {
  if (ShouldFail("EngMapModule") || !IsModule(handle)) {
    LogCall("EngMapModule = null");
    return nullptr;
  }
  auto* module = static_cast<Module*>(handle);
  if (size != nullptr) {
    *size = static_cast<ULONG>(module->size);
  }
  LogCall("EngMapModule = " + std::to_string(module->size) + " bytes");
  return module->view;
}

void EngFreeModule(HANDLE handle) {
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.modules.erase(handle) == 0) {
      LogCall("EngFreeModule(unknown handle)");
      detail::AddProblem("EngFreeModule of a handle that is no open module");
      return;
    }
  }
  auto* module = static_cast<Module*>(handle);
  if (module->bytes != nullptr) {
    if (module->writable) {
      WriteBack(*module);
    }
    SpareBuffers& spares = SpareBuffers::Instance();
    spares.Give(std::move(module->bytes), module->bytes_capacity);
    spares.Give(std::move(module->as_read), module->bytes_capacity);
  } else if (module->size > 0) {
    ::munmap(module->view, module->size);
  }
  ::close(module->fd);
  detail::CountDeleted(detail::Kind::kModule, module->generation);
  delete module;
  LogCall("EngFreeModule");
}

HANDLE EngLoadImage(LPWSTR name) {
  std::string text = NameText(name);
  Image* image = nullptr;
  if (!ShouldFail("EngLoadImage") && name != nullptr && IsSystemImageName(text)) {
    image = new (std::nothrow) Image;
    if (image != nullptr) {
      image->generation = detail::CountCreated(detail::Kind::kImage);
      Registry& registry = GetRegistry();
      std::lock_guard<std::mutex> lock(registry.mutex);
      registry.images.insert(image);
    }
  }
  LogCall("EngLoadImage(" + text + ")" + (image == nullptr ? " = 0" : ""));
  return image;
}

PVOID EngFindImageProcAddress(HANDLE image, LPSTR name) {
  std::string text = name == nullptr ? std::string("null") : std::string(name);
  PVOID address = nullptr;
  if (!ShouldFail("EngFindImageProcAddress") && name != nullptr) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.images.count(image) != 0 && registry.omitted_names.count(text) == 0) {
      address = vel::platform::engine::native::FindFunction(text);
    }
  }
  LogCall("EngFindImageProcAddress(" + text + ")" + (address == nullptr ? " = null" : ""));
  return address;
}

void EngUnloadImage(HANDLE handle) {
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.images.erase(handle) == 0) {
      LogCall("EngUnloadImage(unknown handle)");
      detail::AddProblem("EngUnloadImage of a handle that is no loaded image");
      return;
    }
  }
  auto* image = static_cast<Image*>(handle);
  detail::CountDeleted(detail::Kind::kImage, image->generation);
  delete image;
  LogCall("EngUnloadImage");
}

namespace vel::platform::engine {

void OmitImageName(const std::string& name) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (name.empty()) {
    registry.omitted_names.clear();
  } else {
    registry.omitted_names.insert(name);
  }
}

}  // namespace vel::platform::engine
