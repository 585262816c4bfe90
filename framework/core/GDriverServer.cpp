// The driver server (source unit drvrsrvr): the two cookie tables, their spares, the driver data
// read once per file, and the steps the out-of-memory handler takes.
#include "framework/core/GDriverServer.h"

#include <atomic>
#include <memory>
#include <new>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GPrinterKey.h"
#include "framework/core/GRenderDevice.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GSemaphore.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/SettingRead.h"
#include "rw/RWCollectable.h"
#include "rw/RWVirtualStream.h"

namespace {

// Unit name that every lock and error report in this file passes along with its line number.
constexpr const char* kUnit = "drvrsrvr";
// The table marks are separate bits in t_inside, so one thread can be inside both tables at once,
// and Render() tells the two tables apart by this value.
constexpr unsigned kUIMark = 1;
constexpr unsigned kRenderMark = 2;

// The one current server. The constructor replaces and deletes any earlier one. The destructor
// clears it only while it still points at the server being destroyed.
std::atomic<GDriverServer*> g_current{nullptr};

// The tables the calling thread is inside (or entering): their locks must not be waited for again.
thread_local unsigned t_inside = 0;

// Every drawing call looks its device up by cookie: the calling thread keeps its last answer, good
// while no render table of any server has changed since (a change bumps the generation under the
// table's lock, before a closed device goes). A device is not used by one thread while another
// closes it, so the thread that next asks has seen the change that concerns it.
std::atomic<std::uint64_t> g_render_generation{1};

// One thread's last FindRenderDriver answer. It is reused only when the server, the cookie and the
// generation all match and the device is not null.
struct LastRenderDevice {
  const GDriverServer* server;
  std::uint64_t generation;
  std::uint32_t cookie;
  GRenderDevice* device;
};
// Zero-initialised for each thread, so a thread's first look-up sees a null device and goes to the
// table.
constinit thread_local LastRenderDevice t_last_render{};

// Only render tables feed the cache, so a change to a UI table leaves the generation as it is.
// Every caller bumps it while it still holds the table lock.
void TableChanged(bool render) {
  if (render) {
    g_render_generation.fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace

bool GDriverServer::Table::Render() const {
  return mark == kRenderMark;
}

bool GDriverServer::Table::Contains(std::uint32_t cookie) {
  for (Entry* e = Bucket(cookie); e != nullptr; e = e->next) {
    if (e->cookie == cookie) {
      return true;
    }
  }
  return false;
}

// Walks the links through a pointer to each link, so removing a bucket's first entry and removing
// a later one take the same path. The count drops only when an entry is found.
GDriverServer::Entry* GDriverServer::Table::Unlink(std::uint32_t cookie) {
  for (Entry** link = &Bucket(cookie); *link != nullptr; link = &(*link)->next) {
    if ((*link)->cookie == cookie) {
      Entry* found = *link;
      *link = found->next;
      --count;
      return found;
    }
  }
  return nullptr;
}

// Moves every entry of every bucket onto one list, reversed within each bucket, and leaves all
// buckets empty with a count of 0. The caller deletes the entries after it releases the lock.
GDriverServer::Entry* GDriverServer::Table::UnlinkAll() {
  Entry* all = nullptr;
  for (Entry*& bucket : buckets) {
    while (bucket != nullptr) {
      Entry* e = bucket;
      bucket = e->next;
      e->next = all;
      all = e;
    }
  }
  count = 0;
  return all;
}

// The data read from one driver data file.
struct GDriverServer::DataFile {
  RWWString name;
  GBaseObject* data = nullptr;
  DataFile* next = nullptr;
};

// Holds a table's lock for a scope and marks the thread as inside the table. The mark is set
// before the wait, so that a report of a failing lock does not come back for the same lock.
class GDriverServer::TableLock {
 public:
  // The mark is set before the wait. If AcquireOrReport reports a failure and that path reaches
  // FreeMemory, RemoveAll or TakeSpare, they see Inside and skip this table instead of waiting on
  // the lock again.
  TableLock(Table& table, std::int32_t line) : table_(table), line_(line) {
    t_inside |= table_.mark;
    vel::AcquireOrReport(table_.lock, kUnit, line_);
  }
  ~TableLock() {
    vel::ReleaseOrReport(table_.lock, kUnit, line_);
    t_inside &= ~table_.mark;
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // True when the calling thread is inside the table already.
  static bool Inside(const Table& table) { return (t_inside & table.mark) != 0; }

 private:
  Table& table_;
  std::int32_t line_;
};

namespace {

// The data lock is a plain lock of the services; no table lock is taken while it is held.
class DataLock {
 public:
  DataLock(GSemaphore* lock, std::int32_t line) : lock_(lock), line_(line) {
    vel::AcquireOrReport(lock_, kUnit, line_);
  }
  ~DataLock() { vel::ReleaseOrReport(lock_, kUnit, line_); }
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

 private:
  GSemaphore* lock_;
  std::int32_t line_;
};

// Gives a session its own deep copy of one part of the kept driver data, so the kept data is
// untouched when the session later deletes its parts. A missing key answers null, and so does a
// part of another type, whose copy is deleted first.
template <typename T>
T* CopyOfPart(const GBaseObject* data, std::uint32_t key) {
  const GBaseObject* part = vel::FindSetting(data, key);
  if (part == nullptr) {
    return nullptr;
  }
  GBaseObject* copy = part->DeepCopy();
  auto* typed = dynamic_cast<T*>(copy);
  if (typed == nullptr) {
    delete copy;
  }
  return typed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

GDriverServer::GDriverServer()
    : ui_(kUIMark), render_(kRenderMark) {
  // An earlier current server is deleted. Its destructor does not clear g_current because it no
  // longer points at that server, and this server is then stored again.
  if (GDriverServer* previous = g_current.exchange(this)) {
    delete previous;
    g_current.store(this);
  }
  // CreateLockOnce gets the addresses of the lock fields. Without services they stay as the
  // members were made.
  if (GOSServices* services = GetOSServices()) {
    services->CreateLockOnce(&ui_.lock);
    services->CreateLockOnce(&render_.lock);
    services->CreateLockOnce(&data_lock_);
  }
  vel::SetDriverServerSteps(this);
}

// Entries, spares and data each take a lock to be removed, so the locks themselves are deleted
// last.
GDriverServer::~GDriverServer() {
  RemoveAll();
  ReleaseSpares();
  ForgetData();
  if (vel::DriverServerSteps() == this) {
    vel::SetDriverServerSteps(nullptr);
  }
  GDriverServer* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  delete ui_.lock;
  delete render_.lock;
  delete data_lock_;
}

// Answers the current server when there is one. Otherwise it answers a new one, which makes itself
// current in its constructor, or null when allocation fails.
GDriverServer* CreateDriverServer() {
  if (GDriverServer* current = g_current.load()) {
    return current;
  }
  return new (std::nothrow) GDriverServer;
}

GDriverServer* GetDriverServer() {
  return g_current.load();
}

namespace vel {
void DeleteDriverServer() {
  delete g_current.load();
}
}  // namespace vel

// ---------------------------------------------------------------------------------------------
// Opening and filling

std::uint32_t GDriverServer::StartCookie(const GDeviceSession* object) const {
  // A fold set at run time replaces the address hash as the start. A cookie of 0 is never handed
  // out, since 0 is what callers get when nothing opened. For example, a fold answering 0 gives 1,
  // and 0x1234 stays 0x1234.
  const CookieFold fold = cookie_fold_.load();
  const std::uint32_t cookie = fold != nullptr ? fold(object) : object->SessionHash();
  return cookie != 0 ? cookie : 1;
}

GDeviceSession* GDriverServer::Open(Table& table, GPrinterKey* key, std::uint32_t* cookie) {
  // Open owns the key from here on every path. It is deleted once the object exists or has failed
  // to appear, before the driver data is read.
  std::unique_ptr<GPrinterKey> owned_key(key);
  if (cookie != nullptr) {
    *cookie = 0;
  }
  if (key == nullptr) {
    return nullptr;
  }
  GDeviceSession* object = nullptr;
  {
    TableLock hold(table, __LINE__);
    // The spare is reused only for the same driver. The key that the spare hands out is checked
    // and then deleted at the end of this scope.
    if (table.spare != nullptr) {
      const std::unique_ptr<GPrinterKey> spare_key(table.spare->GetPrinterKey());
      if (spare_key != nullptr && spare_key->IsSameDriver(*key) != 0) {
        object = table.spare;
        table.spare = nullptr;
        // Nothing of the previous printer's job settings, nor what was kept for it (its
        // installed fonts), carries over.
        object->SetJobAttributeGroup(nullptr);
        object->DeleteOwnedObjects();
        object->Reopen(*key);
      }
    }
  }
  const bool reused = object != nullptr;
  // A new object of the table's kind is made outside the table lock.
  if (!reused) {
    if (GOSServices* services = GetOSServices()) {
      object = table.Render() ? services->CreateRenderDevice(*key)
                              : services->CreateUIDriverObject(*key);
    }
  }
  owned_key.reset();
  if (object == nullptr) {
    return nullptr;
  }
  // Filled before any entry exists, so no look-up by cookie can reach the object before its chain
  // and mappings are set.
  Fill(*object);

  auto* entry = new (std::nothrow) Entry;
  if (entry == nullptr) {
    delete object;
    return nullptr;
  }
  entry->object = object;
  entry->cookie = StartCookie(object);
  {
    TableLock hold(table, __LINE__);
    // Collisions are resolved by counting upwards. 0xFFFFFFFF wraps to 1, so 0 is skipped. For
    // example, a start of 0xA0 that is taken and a free 0xA1 give 0xA1.
    while (table.Contains(entry->cookie)) {
      entry->cookie = entry->cookie == 0xFFFFFFFFu ? 1 : entry->cookie + 1;
    }
    entry->next = table.Bucket(entry->cookie);
    table.Bucket(entry->cookie) = entry;
    ++table.count;
    TableChanged(table.Render());
    // The session learns its cookie while the lock is still held, before the caller can use it.
    object->SetCookie(entry->cookie);
    if (cookie != nullptr) {
      *cookie = entry->cookie;
    }
  }
  return object;
}

// All three parts are set even when missing, so a reused spare is left holding no part of the
// previous printer's chain or mappings. Missing data leaves them null.
void GDriverServer::Fill(GDeviceSession& object) {
  GPeripheral* head = nullptr;
  GResourceMappingList* media = nullptr;
  GResourceMappingList* trays = nullptr;
  if (GOSServices* services = GetOSServices()) {
    RWWString name;
    services->GetDriverDataFileName(name, &object);
    // Only the data lock is held here, never a table lock. DataOf may read the file and add it to
    // the kept list under this lock.
    DataLock hold(data_lock_, __LINE__);
    if (const GBaseObject* data = DataOf(name)) {
      head = CopyOfPart<GPeripheral>(data, vel::key::kHeadPeripheral);
      media = CopyOfPart<GResourceMappingList>(data, vel::key::kMediaMappingList);
      trays = CopyOfPart<GResourceMappingList>(data, vel::key::kTrayMappingList);
    }
  }
  object.SetConfiguration(head);
  object.SetMediaMappingList(media);
  object.SetTrayMappingList(trays);
}

const GBaseObject* GDriverServer::KeptDataOf(const RWWString& name) const {
  for (const DataFile* file = data_files_; file != nullptr; file = file->next) {
    if (file->name == name) {
      return file->data;
    }
  }
  return nullptr;
}

// The caller holds the data lock. The first request for a name reads the file and keeps the result
// at the front of data_files_ until ForgetData, and later requests get the kept object. These
// cases answer null and keep nothing: an empty name, no services, a stream that is not good, or an
// object that is not a GBaseObject.
const GBaseObject* GDriverServer::DataOf(const RWWString& name) {
  if (const GBaseObject* kept = KeptDataOf(name)) {
    return kept;
  }
  GOSServices* services = GetOSServices();
  if (services == nullptr || name.Length() == 0) {
    return nullptr;
  }
  const std::unique_ptr<GStreamReaderBase> holder(services->CreateFileReader(name, 1));
  RWVirtualInStream* stream = holder != nullptr ? holder->Stream() : nullptr;
  if (stream == nullptr || stream->Good() == 0) {
    return nullptr;
  }
  RWCollectable* object = nullptr;
  *stream >> object;
  auto* data = dynamic_cast<GBaseObject*>(object);
  if (data == nullptr) {
    delete object;
    return nullptr;
  }
  auto* file = new (std::nothrow) DataFile;
  if (file == nullptr) {
    delete data;
    return nullptr;
  }
  file->name = name;
  file->data = data;
  file->next = data_files_;
  data_files_ = file;
  return data;
}

// Looks only at data already kept and never reads a file.
const GBaseObject* GDriverServer::CachedDriverData(const RWWString& name) {
  DataLock hold(data_lock_, __LINE__);
  return KeptDataOf(name);
}

// The list is detached under the lock and deleted outside it, so the data lock is not held while
// the data objects are destroyed.
void GDriverServer::ForgetData() {
  DataFile* files = nullptr;
  {
    DataLock hold(data_lock_, __LINE__);
    files = data_files_;
    data_files_ = nullptr;
  }
  while (files != nullptr) {
    DataFile* file = files;
    files = file->next;
    delete file->data;
    delete file;
  }
}

// Both modules' objects are sessions. Only the table and the interface getter differ between the
// two open calls.
GUIDriverInterface* GDriverServer::OpenUIDriver(GPrinterKey* key, std::uint32_t* cookie) {
  GDeviceSession* object = Open(ui_, key, cookie);
  return object != nullptr ? object->GetUIInterface() : nullptr;
}

GRenderDevice* GDriverServer::OpenRenderDriver(GPrinterKey* key, std::uint32_t* cookie) {
  GDeviceSession* object = Open(render_, key, cookie);
  return object != nullptr ? object->GetRenderInterface() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Finding and closing

GDeviceSession* GDriverServer::Find(Table& table, std::uint32_t cookie) {
  TableLock hold(table, __LINE__);
  for (Entry* e = table.Bucket(cookie); e != nullptr; e = e->next) {
    if (e->cookie == cookie) {
      return e->object;
    }
  }
  return nullptr;
}

GUIDriverInterface* GDriverServer::FindUIDriver(std::uint32_t cookie) {
  GDeviceSession* object = Find(ui_, cookie);
  return object != nullptr ? object->GetUIInterface() : nullptr;
}

// The generation is read before Find, so a table change during the look-up leaves this stamp
// behind the counter and the next call looks again. A null answer is stored but never served from
// the cache.
GRenderDevice* GDriverServer::FindRenderDriver(std::uint32_t cookie) {
  LastRenderDevice& last = t_last_render;
  const std::uint64_t now = g_render_generation.load(std::memory_order_acquire);
  if (last.device != nullptr && last.server == this && last.cookie == cookie &&
      last.generation == now) {
    return last.device;
  }
  GDeviceSession* object = Find(render_, cookie);
  GRenderDevice* device = object != nullptr ? object->GetRenderInterface() : nullptr;
  // Stamped with the generation read before the look-up: a change in between makes it stale.
  last = LastRenderDevice{this, now, cookie, device};
  return device;
}

// The cookie is unknown here, so every bucket is searched for the object. Answers 1 with its
// cookie, else 0 and the cookie is left as it was.
std::int32_t GDriverServer::FindCookie(Table& table,
                                       const GDeviceSession* object,
                                       std::uint32_t* cookie) {
  TableLock hold(table, __LINE__);
  for (Entry* bucket : table.buckets) {
    for (Entry* e = bucket; e != nullptr; e = e->next) {
      if (e->object == object) {
        if (cookie != nullptr) {
          *cookie = e->cookie;
        }
        return 1;
      }
    }
  }
  return 0;
}

std::int32_t GDriverServer::FindUICookie(const GDeviceSession* object, std::uint32_t* cookie) {
  return FindCookie(ui_, object, cookie);
}

std::int32_t GDriverServer::FindRenderCookie(const GDeviceSession* object,
                                             std::uint32_t* cookie) {
  return FindCookie(render_, object, cookie);
}

// While spares are on, the closed object gets Close() and becomes the table's spare, and the spare
// it displaces is deleted. While spares are off, the object itself is deleted. Either deletion
// runs after the lock is released. An unknown cookie is reported only while spares are on.
bool GDriverServer::Close(Table& table, std::uint32_t cookie, std::int32_t line) {
  GDeviceSession* to_delete = nullptr;
  bool found = false;
  {
    TableLock hold(table, __LINE__);
    if (Entry* entry = table.Unlink(cookie)) {
      TableChanged(table.Render());
      found = true;
      GDeviceSession* object = entry->object;
      delete entry;
      if (spares_off_.load() == 0) {
        object->Close();
        to_delete = table.spare;
        table.spare = object;
      } else {
        to_delete = object;
      }
      // The close that empties the render table (and only that one) resets what the render
      // module keeps for all its devices, and switches spares on again.
      if (table.Render() && table.count == 0) {
        if (TableEmptyHook hook = render_empty_hook_.load()) {
          hook();
        }
        // Clears the flag that DisableSpares set, so later closes keep spares again.
        spares_off_.store(0);
      }
    }
  }
  delete to_delete;
  if (!found && spares_off_.load() == 0) {
    ReportDriverError(1, kUnknownCookie, kUnit, line, "");
  }
  return found;
}

void GDriverServer::CloseUIDriver(std::uint32_t cookie) {
  Close(ui_, cookie, __LINE__);
}

void GDriverServer::CloseRenderDriver(std::uint32_t cookie) {
  Close(render_, cookie, __LINE__);
}

// ---------------------------------------------------------------------------------------------
// Spares and memory

GDeviceSession* GDriverServer::TakeSpare(Table& table) {
  // Answers null instead of waiting when this thread already holds this table's lock.
  if (TableLock::Inside(table)) {
    return nullptr;
  }
  TableLock hold(table, __LINE__);
  GDeviceSession* spare = table.spare;
  table.spare = nullptr;
  return spare;
}

// True when at least one spare was deleted, which FreeMemory counts as memory freed.
bool GDriverServer::ReleaseSpares() {
  GDeviceSession* ui = TakeSpare(ui_);
  GDeviceSession* render = TakeSpare(render_);
  delete ui;
  delete render;
  return ui != nullptr || render != nullptr;
}

// Each table this thread is inside is skipped whole. Other tables are emptied under their lock,
// and their objects are deleted after it. The kept driver data goes as well.
void GDriverServer::RemoveAll() {
  for (Table* table : {&ui_, &render_}) {
    if (TableLock::Inside(*table)) {
      continue;
    }
    Entry* all = nullptr;
    {
      TableLock hold(*table, __LINE__);
      all = table->UnlinkAll();
      TableChanged(table->Render());
    }
    while (all != nullptr) {
      Entry* e = all;
      all = e->next;
      delete e->object;
      delete e;
    }
  }
  ForgetData();
}

// The flag is set first, so closes from now on delete their objects instead of keeping them. It
// stays set until a close empties the render table.
void GDriverServer::DisableSpares() {
  spares_off_.store(1);
  ReleaseSpares();
}

// Stops at the first step that frees something and answers 1. The spares come first, then each
// session's own FreeMemory in table order. Tables this thread is inside are skipped.
std::int32_t GDriverServer::FreeMemory() {
  if (ReleaseSpares()) {
    return 1;
  }
  for (Table* table : {&ui_, &render_}) {
    if (TableLock::Inside(*table)) {
      continue;
    }
    TableLock hold(*table, __LINE__);
    for (Entry* bucket : table->buckets) {
      for (Entry* e = bucket; e != nullptr; e = e->next) {
        if (e->object->FreeMemory() != 0) {
          return 1;
        }
      }
    }
  }
  return 0;
}

// Replaces the caller's pointer with what the services substitute, or with null when there are no
// services.
void GDriverServer::SubstituteDevice(GDeviceSession*& device) {
  GOSServices* services = GetOSServices();
  device = services != nullptr ? services->CreateSubstituteDevice(device) : nullptr;
}

// The count is read under the lock, but it may change as soon as the lock is released.
std::uint32_t GDriverServer::Count(Table& table) {
  TableLock hold(table, __LINE__);
  return table.count;
}

bool GDriverServer::HasSpare(Table& table) {
  TableLock hold(table, __LINE__);
  return table.spare != nullptr;
}

std::uint32_t GDriverServer::UICount() {
  return Count(ui_);
}

std::uint32_t GDriverServer::RenderCount() {
  return Count(render_);
}

bool GDriverServer::HasUISpare() {
  return HasSpare(ui_);
}

bool GDriverServer::HasRenderSpare() {
  return HasSpare(render_);
}
