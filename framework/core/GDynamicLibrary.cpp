// GDynamicLibrary: loading, sharing and calling a library.
#include "framework/core/GDynamicLibrary.h"

#include <atomic>
#include <new>

#include "framework/core/CachedCast.h"
#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredStrings.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "vel_flavour.h"

namespace {

// Unloads a module. The kept cast answers are forgotten first: a type loaded later may be given the
// address of a type_info that goes with this module.
void FreeModuleAndForgetCasts(void* handle) {
  vel::ForgetCachedCasts();
  vel::flavour::FreeModule(handle);
}

}  // namespace

// The module handle with a count of the library objects that hold it.
class GDynamicLibrary::SharedModule {
 public:
  // The count starts at 1, the hold of the library that loaded the module.
  explicit SharedModule(void* handle) : handle_(handle) {}
  SharedModule(const SharedModule&) = delete;
  SharedModule& operator=(const SharedModule&) = delete;

  static SharedModule* Hold(SharedModule* module) {
    if (module != nullptr) {
      // A relaxed increment is enough here: the caller already holds this module through another
      // library, so it cannot be freed meanwhile.
      module->holders_.fetch_add(1, std::memory_order_relaxed);
    }
    return module;
  }
  static void Drop(SharedModule* module) {
    // Only the holder that takes the count from 1 to 0 frees the module (casts forgotten first)
    // and deletes this record.
    if (module != nullptr && module->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      FreeModuleAndForgetCasts(module->handle_);
      delete module;
    }
  }
  void* Handle() const { return handle_; }

 private:
  void* handle_;
  std::atomic<int> holders_{1};
};

GDynamicLibrary::GDynamicLibrary(const RWWString& file_name) : file_name_(file_name) {}

// The copy shares the module and adds one hold; copying loaded_ keeps the copy from loading the
// file a second time.
GDynamicLibrary::GDynamicLibrary(const GDynamicLibrary& other)
    : GBaseObject(other),
      file_name_(other.file_name_),
      loaded_(other.loaded_),
      module_(SharedModule::Hold(other.module_)) {}

GDynamicLibrary& GDynamicLibrary::operator=(const GDynamicLibrary& other) {
  if (this == &other) {
    return *this;
  }
  GBaseObject::operator=(other);
  file_name_ = other.file_name_;
  loaded_ = other.loaded_;
  // The new module is held before the old one is dropped, so assigning between libraries that
  // share one module never takes its count to 0 on the way.
  SharedModule* old = module_;
  module_ = SharedModule::Hold(other.module_);
  SharedModule::Drop(old);
  return *this;
}

GDynamicLibrary::~GDynamicLibrary() {
  Unload();
}

VEL_DEFINE_CLASS(GDynamicLibrary, GBaseObject)

bool GDynamicLibrary::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* library = dynamic_cast<const GDynamicLibrary*>(other);
  // Keys match on the base key and the file name; whether either side is loaded is not compared.
  return library != nullptr && GBaseObject::IsSameKey(other) &&
         file_name_ == library->file_name_;
}

void* GDynamicLibrary::Module() const {
  return module_ != nullptr ? module_->Handle() : nullptr;
}

void GDynamicLibrary::Load() {
  if (loaded_ != 0) {
    return;
  }
  // loaded_ is set before the attempt, so a failed load is not retried on every call: module_
  // stays null and CallWith answers 0 until Unload clears loaded_.
  loaded_ = 1;
  void* handle = vel::flavour::LoadModule(file_name_.Data());
  if (handle == nullptr) {
    return;
  }
  // If the record cannot be made, the module is freed at once and the library stays marked loaded
  // with no module.
  module_ = new (std::nothrow) SharedModule(handle);
  if (module_ == nullptr) {
    FreeModuleAndForgetCasts(handle);
  }
}

void GDynamicLibrary::Unload() {
  if (loaded_ == 0) {
    return;
  }
  SharedModule::Drop(module_);
  module_ = nullptr;
  loaded_ = 0;
}

std::uintptr_t GDynamicLibrary::CallWith(const char* entry, const std::uintptr_t* words) {
  // Calling loads on demand; 0 comes back when the module, the entry name or the entry is missing.
  Load();
  if (module_ == nullptr || entry == nullptr) {
    return 0;
  }
  void (*address)() = vel::flavour::FindModuleEntry(module_->Handle(), entry);
  if (address == nullptr) {
    return 0;
  }
  using Entry = std::uintptr_t (*)(const std::uintptr_t*);
  // The entry is called as a function that takes the word array and answers one word.
  return reinterpret_cast<Entry>(address)(words);
}

// HasEntry never loads, so it answers false until something has called Load.
bool GDynamicLibrary::HasEntry(const char* entry) const {
  return module_ != nullptr && entry != nullptr &&
         vel::flavour::FindModuleEntry(module_->Handle(), entry) != nullptr;
}

std::uint32_t GDynamicLibrary::StoredByteCount() const {
  // The three terms match Save's three writes in order: base contents, class version, file name.
  return GBaseObject::StoredByteCount() + vel::kClassVersionSize + vel::StoredWideSize(file_name_);
}

template <typename Carrier>
void GDynamicLibrary::Save(Carrier& carrier) const {
  GBaseObject::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  vel::WriteString(carrier, file_name_);
}

void GDynamicLibrary::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GDynamicLibrary::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GDynamicLibrary::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  // On a failed carrier or an unaccepted version, the previous file name and module are left as
  // they were.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  RWWString name;
  if (!vel::ReadString(carrier, name)) {
    return;
  }
  file_name_ = name;
  // The module of the previous file is dropped; the next Load or CallWith opens the restored name.
  Unload();
}

void GDynamicLibrary::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GDynamicLibrary::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
