// GPeripheralProxy: making, forwarding to and giving back the add-on stage of a library.
#include "framework/core/GPeripheralProxy.h"

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"
#include "framework/core/StringWidth.h"
#include "framework/pipeline/CommandParts.h"
#include "framework/pipeline/GCommand.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

// The create and destroy entry names one add-on kind exports; SetEntryNames uses kind_ as the
// index into kEntryNames, so the table order must follow the kind values from kAddOnGeneric to
// kAddOnPJL.
struct EntryNames {
  const char16_t* create;
  const char16_t* destroy;
};

// By add-on kind, 0 to 4.
constexpr EntryNames kEntryNames[] = {
    {u"_C_GENERIC_ADDON", u"_D_GENERIC_ADDON"},
    {u"_C_PCLXL_ADDON", u"_D_PCLXL_ADDON"},
    {u"_C_PCL_ADDON", u"_D_PCL_ADDON"},
    {u"_C_PS_ADDON", u"_D_PS_ADDON"},
    {u"_C_PJL_ADDON", u"_D_PJL_ADDON"},
};

// The 8-bit form of an entry name, as the platform looks entries up.
RWCString EntryName(const RWWString& name) {
  RWCString narrow;
  (void)NarrowString(name, narrow);
  return narrow;
}

}  // namespace

GPeripheralProxy::GPeripheralProxy() = default;

GPeripheralProxy::GPeripheralProxy(GPeripheral* add_on) : add_on_(add_on) {}

// In kLoadOnce mode the add-on is made at construction and held until DestroyAddOn. Other modes
// make nothing here; kLoadPerCommand makes one for each command in ProcessCommand.
GPeripheralProxy::GPeripheralProxy(const RWWString& library, std::int32_t kind, std::int32_t mode)
    : kind_(kind), mode_(mode), library_(library) {
  SetEntryNames();
  if (mode_ == kLoadOnce) {
    HoldMade(MakeAddOn());
  }
}

// The copy shares the add-on through the counted reference and copies library_made_. Whichever
// holder's DestroyAddOn finds no other reference hands the stage back to the library.
GPeripheralProxy::GPeripheralProxy(const GPeripheralProxy& other)
    : GPeripheral(other),
      add_on_(other.add_on_),
      library_made_(other.library_made_),
      create_name_(other.create_name_),
      destroy_name_(other.destroy_name_),
      kind_(other.kind_),
      mode_(other.mode_),
      library_(other.library_) {}

GPeripheralProxy::~GPeripheralProxy() {
  DestroyAddOn();
}

VEL_DEFINE_CLASS(GPeripheralProxy, GPeripheral)

bool GPeripheralProxy::IsSameKey(const GBaseObject* other) const {
  // Two proxies match on library, kind, mode and entry names. For the add-on, only whether each
  // proxy holds one is compared, not the stage itself.
  if (other == this) {
    return true;
  }
  const auto* proxy = dynamic_cast<const GPeripheralProxy*>(other);
  return proxy != nullptr && GPeripheral::IsSameKey(other) &&
         library_.IsSameKey(&proxy->library_) && kind_ == proxy->kind_ &&
         mode_ == proxy->mode_ && create_name_ == proxy->create_name_ &&
         destroy_name_ == proxy->destroy_name_ && !add_on_ == !proxy->add_on_;
}

void GPeripheralProxy::SetEntryNames() {
  // A kind outside kAddOnGeneric to kAddOnPJL leaves both entry names empty.
  if (kind_ >= kAddOnGeneric && kind_ <= kAddOnPJL) {
    create_name_ = RWWString(kEntryNames[kind_].create);
    destroy_name_ = RWWString(kEntryNames[kind_].destroy);
  } else {
    create_name_ = RWWString();
    destroy_name_ = RWWString();
  }
}

// Loads the library, then calls its create entry with two zero arguments. The address it returns
// is taken as the stage; a zero address gives null.
GPeripheral* GPeripheralProxy::MakeAddOn() {
  library_.Load();
  const std::uintptr_t address = library_.Call(EntryName(create_name_).Data(), 0, 0);
  return reinterpret_cast<GPeripheral*>(address);
}

void GPeripheralProxy::HoldMade(GPeripheral* add_on) {
  // library_made_ records that the library made this stage, so DestroyAddOn returns it through the
  // destroy entry rather than just dropping a reference.
  add_on_ = GCountedPtr(add_on);
  library_made_ = add_on != nullptr;
}

void GPeripheralProxy::DestroyAddOn() {
  if (add_on_) {
    // The stage goes back to the library only when the library made it and no other holder
    // references it. Otherwise Reset below only lets go of this proxy's reference.
    if (library_made_ && add_on_->References() == 0) {
      // The last holder: the library takes back the very object it made.
      GBaseObject* add_on = add_on_.Release();
      const RWCString destroy = EntryName(destroy_name_);
      if (library_.HasEntry(destroy.Data())) {
        (void)library_.Call(destroy.Data(), static_cast<GPeripheral*>(add_on));
      } else {
        // No destroy entry: the stage shares the host's framework and is deleted here, while its
        // library is still loaded.
        delete add_on;
      }
    } else {
      add_on_.Reset();
    }
  }
  // The library is unloaded on every call, including when no add-on was held.
  library_made_ = false;
  library_.Unload();
}

GCommand* GPeripheralProxy::ProcessCommand(GCommand* command) {
  // A null command, or a disabled proxy, passes the command through unchanged.
  if (command == nullptr || !IsEnabled()) {
    return command;
  }
  // A held add-on is used only while its library is loaded.
  if (add_on_ && library_.IsLoaded()) {
    // Held while it runs: a copy of this proxy may let go of it meanwhile.
    const GCountedPtr add_on = add_on_;
    return static_cast<GPeripheral*>(add_on.Get())->ProcessCommand(command);
  }
  // With no usable add-on and a mode other than kLoadPerCommand, the command passes through
  // unchanged.
  if (mode_ != kLoadPerCommand) {
    return command;
  }
  // Per-command mode: any earlier stage is released first, a fresh one is made and run, and it is
  // destroyed before the result is returned. For example, three commands in a row make and destroy
  // three stages.
  DestroyAddOn();
  GPeripheral* made = MakeAddOn();
  // MakeAddOn loaded the library before failing, so it is unloaded here.
  if (made == nullptr) {
    library_.Unload();
    return command;
  }
  HoldMade(made);
  GCommand* result = made->ProcessCommand(command);
  DestroyAddOn();
  return result;
}

// ---------------------------------------------------------------------------------------------
// Stored form

std::uint32_t GPeripheralProxy::StoredByteCount() const {
  // Same order as Save: the base part, the version word, the library record, the two wide names, 8
  // bytes for the mode and kind fields, and the add-on record.
  const vel::StoredSizeScope scope(this);
  return GPeripheral::StoredByteCount() + vel::kClassVersionSize + RWTotalStoredSize(&library_) +
         vel::StoredWideSize(create_name_) + vel::StoredWideSize(destroy_name_) + 8 +
         add_on_.StoredByteCount();
}

template <typename Carrier>
void GPeripheralProxy::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GPeripheral::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  library_.SaveObject(carrier);
  vel::WriteString(carrier, create_name_);
  vel::WriteString(carrier, destroy_name_);
  // Mode is written before kind, and Restore reads them in that order.
  vel::WriteField(carrier, mode_);
  vel::WriteField(carrier, kind_);
  add_on_.SaveContents(carrier);
}

void GPeripheralProxy::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GPeripheralProxy::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GPeripheralProxy::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GPeripheral::RestoreContents(carrier);
  // A failed carrier or an unreadable version word returns early and leaves the proxy as it was.
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The current add-on is released before the library it came from is overwritten by the restored
  // one.
  DestroyAddOn();
  RWCollectable* restored = carrier >> static_cast<RWCollectable&>(library_);
  // Restoring in place must give back library_ itself; any other object means the record named a
  // different object, and the carrier is failed.
  if (restored != &library_ || !vel::CarrierGood(carrier)) {
    vel::FailCarrier(carrier);
    return;
  }
  RWWString create_name;
  RWWString destroy_name;
  std::int32_t mode = 0;
  std::int32_t kind = 0;
  if (!vel::ReadString(carrier, create_name) || !vel::ReadString(carrier, destroy_name) ||
      !vel::ReadField(carrier, mode) || !vel::ReadField(carrier, kind)) {
    vel::FailCarrier(carrier);
    return;
  }
  // Mode and kind are applied only after all four fields have been read.
  mode_ = mode;
  kind_ = kind;
  SetEntryNames();
  // As in the constructor, kLoadOnce makes the add-on from the restored library before the stored
  // stage is read.
  if (mode_ == kLoadOnce) {
    HoldMade(MakeAddOn());
  }
  // The stored stage: kept by its reference word (as a counted pointer keeps what it restores),
  // unless a library stage is held already, which stays.
  RWRestoredMember member(carrier, nullptr);
  if (!vel::CarrierGood(carrier)) {
    member.Keep(RWHold::kRefuses);
    return;
  }
  RWCollectable* object = member.Object();
  auto* stage = dynamic_cast<GPeripheral*>(object);
  // A stored object that is not a stage, or a record that is still open (being restored), fails
  // the carrier.
  if (object != nullptr && (stage == nullptr || member.NamesOpenRecord())) {
    member.Keep(RWHold::kRefuses);
    vel::FailCarrier(carrier);
    return;
  }
  // With no stored stage, or with a library-made add-on already held, the stored stage is not
  // adopted.
  if (stage == nullptr || add_on_) {
    member.Keep(stage == nullptr ? RWHold::kHolds : RWHold::kRefuses);
    return;
  }
  // A newly restored stage is owned, and one restored earlier is only held. library_made_ is
  // false, so DestroyAddOn never calls the destroy entry for it.
  member.Keep(member.IsNew() ? RWHold::kOwns : RWHold::kHolds);
  add_on_ = GCountedPtr(stage);
  library_made_ = false;
}

void GPeripheralProxy::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GPeripheralProxy::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}
