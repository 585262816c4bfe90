// GDocumentCommand, GDocumentStart and GDocumentEnd.
#include "framework/pipeline/GDocumentCommand.h"

#include <type_traits>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GDeviceSession.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GRenderDevice.h"
#include "framework/core/GState.h"
#include "framework/core/GTypedHandlers.h"
#include "framework/core/StoredFields.h"
#include "framework/core/StoredStrings.h"
#include "framework/pipeline/CommandParts.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"

namespace {

using vel::ReadString;
using vel::WriteString;

}  // namespace

// ---- GDocumentCommand

GDocumentCommand::GDocumentCommand(std::uint32_t key)
    : GDocumentCommand(RWWString(), RWWString(), nullptr, key) {}

// Every constructor delegates to the four-argument one, with empty names and no bundle where none
// is given.
GDocumentCommand::GDocumentCommand(GState* bundle, std::uint32_t key)
    : GDocumentCommand(RWWString(), RWWString(), bundle, key) {}

GDocumentCommand::GDocumentCommand(const RWWString& job_name,
                                   const RWWString& printer_name,
                                   std::uint32_t key)
    : GDocumentCommand(job_name, printer_name, nullptr, key) {}

// The bundle reaches the command part through vel::LevelBundle with the document group key, the
// same key that SetGraphicBundle uses.
GDocumentCommand::GDocumentCommand(const RWWString& job_name,
                                   const RWWString& printer_name,
                                   GState* bundle,
                                   std::uint32_t key)
    : GCommand(vel::LevelBundle(bundle, vel::key::kDocumentGroup), key),
      job_name_(job_name),
      printer_name_(printer_name) {}

VEL_DEFINE_ABSTRACT_CLASS(GDocumentCommand, GCommand)

bool GDocumentCommand::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  // The class and the command part are checked first; the names are compared only after both pass.
  if (!SameClass(other) || !GCommand::IsSameKey(other)) {
    return false;
  }
  // The dynamic_cast guards the downcast: a null result fails the comparison.
  const auto* command = dynamic_cast<const GDocumentCommand*>(other);
  return command != nullptr && command->printer_name_ == printer_name_ &&
         command->job_name_ == job_name_;
}

void GDocumentCommand::SetGraphicBundle(GBaseObject* bundle) {
  vel::SetLevelBundle(*this, bundle, vel::key::kDocumentGroup);
}

// Hands the channel to the caller and clears the member, so a second call returns null.
GOutputPort* GDocumentCommand::ReleaseOutputChannel() {
  GOutputPort* channel = channel_;
  channel_ = nullptr;
  return channel;
}

std::uint32_t GDocumentCommand::StoredByteCount() const {
  const vel::StoredSizeScope scope(this);
  // The sizes follow Save's order: the command part, the version, the job name, then the printer
  // name.
  return GCommand::StoredByteCount() + vel::kClassVersionSize + vel::StoredWideSize(job_name_) +
         vel::StoredWideSize(printer_name_);
}

template <typename Carrier>
void GDocumentCommand::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GCommand::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  WriteString(carrier, job_name_);
  WriteString(carrier, printer_name_);
}

void GDocumentCommand::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GDocumentCommand::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GDocumentCommand::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GCommand::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  RWWString job_name;
  RWWString printer_name;
  // Both names are read into locals and committed together, so a failure on the second read keeps
  // the old pair intact.
  if (ReadString(carrier, job_name) && ReadString(carrier, printer_name)) {
    job_name_ = job_name;
    printer_name_ = printer_name;
  }
}

void GDocumentCommand::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GDocumentCommand::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// ---- GDocumentStart

GDocumentStart::GDocumentStart(std::uint32_t key) : GDocumentCommand(key) {}

GDocumentStart::GDocumentStart(const RWWString& job_name,
                               const RWWString& printer_name,
                               GDeviceSession* printer_handle,
                               std::uint32_t key)
    : GDocumentCommand(job_name, printer_name, key), printer_handle_(printer_handle) {}

GDocumentStart::GDocumentStart(const RWWString& job_name,
                               const RWWString& printer_name,
                               GDeviceSession* printer_handle,
                               GState* bundle,
                               std::uint32_t key)
    : GDocumentCommand(job_name, printer_name, bundle, key), printer_handle_(printer_handle) {}

VEL_DEFINE_CLASS(GDocumentStart, GDocumentCommand)

bool GDocumentStart::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  const auto* start = dynamic_cast<const GDocumentStart*>(other);
  // Sessions are compared by pointer identity, not by their cookies.
  return SameClass(other) && start != nullptr && start->printer_handle_ == printer_handle_ &&
         GDocumentCommand::IsSameKey(other);
}

std::uint16_t GDocumentStart::Accept(GTypedHandlers& handlers) {
  return handlers.HandleDocumentStart(*this);
}

// A start without a session yields cookie 0.
std::uint32_t GDocumentStart::CookieOfHandle() const {
  return printer_handle_ != nullptr ? printer_handle_->GetCookie() : 0;
}

// Looks the cookie up among the driver server's render drivers; the result is null when there is
// no server or no driver has that cookie.
GDeviceSession* GDocumentStart::SessionOfCookie(std::uint32_t cookie) {
  GDriverServer* server = GetDriverServer();
  GRenderDevice* device = server != nullptr ? server->FindRenderDriver(cookie) : nullptr;
  return device;
}

std::uint32_t GDocumentStart::StoredByteCount() const {
  // After the version come a 4-byte flag and, only when a session is held, a 4-byte cookie.
  return GDocumentCommand::StoredByteCount() + vel::kClassVersionSize + 4 +
         (printer_handle_ != nullptr ? 4 : 0);
}

template <typename Carrier>
void GDocumentStart::Save(Carrier& carrier) const {
  const vel::SaveScope scope(this);
  GDocumentCommand::SaveContents(carrier);
  vel::WriteClassVersion(carrier);
  // Flag 1 means a cookie follows; Restore accepts only 0 and 1.
  vel::WriteField(carrier, std::int32_t{printer_handle_ != nullptr ? 1 : 0});
  if (printer_handle_ != nullptr) {
    vel::WriteField(carrier, CookieOfHandle());
  }
}

void GDocumentStart::SaveContents(RWVirtualOutStream& stream) const {
  Save(stream);
}

void GDocumentStart::SaveContents(RWBinaryFile& file) const {
  Save(file);
}

template <typename Carrier>
void GDocumentStart::Restore(Carrier& carrier) {
  const vel::RestoreScope scope(this, carrier);
  GDocumentCommand::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  std::int32_t flag = 0;
  if (!vel::ReadField(carrier, flag)) {
    vel::FailCarrier(carrier);
    return;
  }
  // Flag 0 carries no session, and printer_handle_ is left unchanged.
  if (flag == 0) {
    return;
  }
  std::uint32_t cookie = 0;
  if (flag != 1 || !vel::ReadField(carrier, cookie)) {
    // Only 0 and 1 are written; anything else is damaged data.
    vel::FailCarrier(carrier);
    return;
  }
  // The session is resolved from the cookie against the running server, so it is null when no
  // current driver has that cookie.
  printer_handle_ = SessionOfCookie(cookie);
}

void GDocumentStart::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GDocumentStart::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// ---- GDocumentEnd

VEL_DEFINE_CLASS(GDocumentEnd, GDocumentCommand)

bool GDocumentEnd::IsSameKey(const GBaseObject* other) const {
  return GDocumentCommand::IsSameKey(other);
}

std::uint16_t GDocumentEnd::Accept(GTypedHandlers& handlers) {
  return handlers.HandleDocumentEnd(*this);
}

std::uint32_t GDocumentEnd::StoredByteCount() const {
  // The end command adds only its own version word after the document part.
  return GDocumentCommand::StoredByteCount() + vel::kClassVersionSize;
}

void GDocumentEnd::SaveContents(RWVirtualOutStream& stream) const {
  // The document part is written first, followed by this class's version word; RestoreContents
  // reads them in the same order.
  vel::SaveVersionAfter<GDocumentCommand>(*this, stream);
}

void GDocumentEnd::SaveContents(RWBinaryFile& file) const {
  vel::SaveVersionAfter<GDocumentCommand>(*this, file);
}

void GDocumentEnd::RestoreContents(RWVirtualInStream& stream) {
  vel::RestoreVersionAfter<GDocumentCommand>(*this, stream);
}

void GDocumentEnd::RestoreContents(RWBinaryFile& file) {
  vel::RestoreVersionAfter<GDocumentCommand>(*this, file);
}
