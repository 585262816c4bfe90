// The render device: the job's document and page commands, copies, media and the sending of
// commands down the chain.
#include "framework/core/GRenderDevice.h"

#include <memory>
#include <new>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GDeviceExtension.h"
#include "framework/core/GIterator.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GState.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/SettingRead.h"
#include "framework/output/GOutputPort.h"
#include "framework/output/fonts/GFontDatabase.h"
#include "framework/pipeline/GCommandRef.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GJobAbort.h"
#include "framework/pipeline/GPageCommand.h"
#include "framework/pipeline/GTransformAttribute.h"

namespace {

namespace key = vel::key;

// True only when the setting can be read and equals `wanted`. A missing or unreadable object gives
// false, so `ValueIs(x, 0)` is false for an absent setting rather than true.
bool ValueIs(const GBaseObject* object, std::int32_t wanted) {
  std::int32_t value = 0;
  return vel::ReadSetting(object, value) && value == wanted;
}

// Writes into either attribute kind, truncated to 16 bits: unsigned for value attributes and
// signed for range attributes. Any other object type is left unchanged without notice. For
// example, 70000 written to a value attribute is stored as 4464.
void WriteValue(GBaseObject* object, std::int32_t value) {
  if (auto* v = dynamic_cast<GValueAttribute*>(object)) {
    v->SetValue(static_cast<std::uint16_t>(value));
  } else if (auto* r = dynamic_cast<GRangeAttribute*>(object)) {
    r->SetValue(static_cast<std::int16_t>(value));
  }
}

// Writes a copy count into `part`, adding the value when the part holds none yet: the settings
// of a model need not carry the counts, and a count that is not there would not reach the job.
void SetCount(GAttributeComposite* part, std::uint32_t k, std::int32_t count) {
  if (part == nullptr) {
    return;
  }
  // An existing count keeps its attribute type and only has its value overwritten.
  if (GBaseObject* held = part->FindByKey(k); held != nullptr) {
    WriteValue(held, count);
    return;
  }
  // If the allocation fails, the count is simply not added and the part stays without it.
  if (auto* value = new (std::nothrow) GValueAttribute(static_cast<std::uint16_t>(count), k)) {
    part->Add(value);
  }
}

// Points into the string held by the attribute, so the pointer is valid only while that attribute
// lives. It is null for null or any non-string object.
const RWCString* TextOf(const GBaseObject* object) {
  const auto* s = dynamic_cast<const GStringAttribute*>(object);
  return s != nullptr ? &s->GetValue() : nullptr;
}

// Adds a deep copy of `object` (when there is one) to `to`, keyed `new_key` when not 0.
void AddCopy(GAttributeComposite& to, const GBaseObject* object, std::uint32_t new_key = 0) {
  if (object == nullptr) {
    return;
  }
  // After `Add`, the copy belongs to `to`. A failed deep copy adds nothing.
  GBaseObject* copy = object->DeepCopy();
  if (copy == nullptr) {
    return;
  }
  // Key 0 keeps the copied key. A non-zero key lets a setting be filed under another name, as the
  // later-pages tray selection is in MakePageStart.
  if (new_key != 0) {
    copy->SetKey(new_key);
  }
  to.Add(copy);
}

// A new group of `group_key` holding deep copies of the children of `part` (none without one).
GState* CopyOfPart(const GBaseObject* part, std::uint32_t group_key) {
  // A null `part` still yields an empty group, so callers get a bundle even without settings. The
  // result is null only when the allocation fails.
  auto* bundle = new (std::nothrow) GState(group_key);
  if (bundle == nullptr || part == nullptr) {
    return bundle;
  }
  const std::unique_ptr<GIterator> it(part->CreateIterator());
  while (it && it->Advance() != 0) {
    AddCopy(*bundle, it->Current());
  }
  return bundle;
}

// The error commands of a result: the result itself, or those inside command composites.
void CollectErrors(GBaseObject* object, std::uint16_t& first_status, bool& found) {
  if (object == nullptr) {
    return;
  }
  // Only the first error's status is kept, and later errors just set `found`. An error whose
  // status is 0 leaves `first_status` at 0, so a later error's nonzero status can still fill it.
  if (object->IsA() == vel::classid::kGErrorCommand) {
    found = true;
    const std::uint16_t status = static_cast<GErrorCommand*>(object)->GetStatus();
    if (first_status == 0) {
      first_status = status;
    }
    return;
  }
  // Recursion descends only into command composites (in memory or on disk). Every other kind of
  // result ends the search without effect.
  if (!object->IsKindOf(vel::classid::kGCommandComposite) &&
      !object->IsKindOf(vel::classid::kGCommandCompositeOnDisk)) {
    return;
  }
  const std::unique_ptr<GIterator> it(object->CreateIterator());
  while (it && it->Advance() != 0) {
    CollectErrors(it->Current(), first_status, found);
  }
}

// Disposal goes through the destructor of a `GCommandRef` that goes out of scope at once, rather
// than through a plain `delete`.
void DeleteCommand(GCommand* command) {
  GCommandRef dropped(command);
}

}  // namespace

// `font_table_` is null if its allocation fails. An extension is created only when OS services are
// available.
GRenderDevice::GRenderDevice() : font_table_(new (std::nothrow) GFontDatabase(this)) {
  if (GOSServices* services = GetOSServices()) {
    extension_ = services->CreateDeviceExtension(this);
  }
}

GRenderDevice::~GRenderDevice() {
  delete font_table_;
  delete extension_;
}

// The child of the job attribute group stored under `k`, or null when it is absent or is not an
// attribute composite.
GAttributeComposite* GRenderDevice::Part(std::uint32_t k) {
  return dynamic_cast<GAttributeComposite*>(vel::FindSetting(EnsureJobAttributeGroup(), k));
}

// ---------------------------------------------------------------------------------------------
// Job state

void GRenderDevice::ResetJob() {
  // The TrueType-as-bitmaps flag is re-read from the job options on each reset, so a changed
  // option takes effect for the next job. `aborted_` is not cleared here.
  state_ = 0;
  document_pending_ = 0;
  document_started_ = 0;
  current_ = defaults_;
  truetype_as_bitmaps_ =
      ValueIs(vel::FindSetting(Part(key::kJobOptions), key::kTrueTypeAsBitmaps), 1) ? 1 : 0;
}

std::uint32_t GRenderDevice::PrepareWatermark(const GWatermarkDescription& /*description*/,
                                              std::int16_t /*paper_width*/,
                                              std::int16_t /*paper_height*/) {
  return 0;
}

void GRenderDevice::ReleaseWatermark(std::uint32_t* /*handle*/) {}

GCommand* GRenderDevice::MakeWatermark(const RWWString& /*text*/,
                                       std::uint32_t /*handle*/,
                                       const GRGBColor& /*colour*/,
                                       const GMedia& /*media*/,
                                       std::int16_t /*char_set*/) {
  return nullptr;
}

std::int32_t GRenderDevice::IsAborted() {
  return aborted_;
}

void GRenderDevice::SetAborted() {
  aborted_ = 1;
}

// If an earlier job used the chain, its head is reset before the new printer is used, so no
// earlier state carries over. Job and page flags and the job names are then cleared.
void GRenderDevice::Reopen(const GPrinterKey& printer_key) {
  GDeviceSession::Reopen(printer_key);
  if (GetChainUsed() != 0) {
    if (GPeripheral* head = GetConfiguration()) {
      head->Reset();
    }
    SetChainUsed(0);
  }
  ResetJob();
  page_started_ = 0;
  page_pending_ = 0;
  job_name_ = RWWString();
  job_printer_name_ = RWWString();
  // The new printer's fonts start from an empty table.
  delete font_table_;
  // May leave `font_table_` null if the allocation fails.
  font_table_ = new (std::nothrow) GFontDatabase(this);
}

// Each held reference is released by assigning an empty pointer. Nulling `font_table_` makes the
// later `delete` in the destructor a no-op.
void GRenderDevice::Close() {
  for (GCountedPtr& reference : references_) {
    reference = GCountedPtr();
  }
  // Its font files are deleted with it.
  delete font_table_;
  font_table_ = nullptr;
  if (extension_ != nullptr) {
    extension_->DeviceCloses();
  }
}

// ---------------------------------------------------------------------------------------------
// Commands

GCommand* GRenderDevice::MakeDocumentStart(const RWWString& job, const RWWString& printer) {
  // The counter is reset so the first MakePageStart yields 1. While it is 0, AttachTrayMedia picks
  // the first-page media type and adds no translation.
  page_counter_ = 0;
  GAttributeComposite* options = Part(key::kJobOptions);
  GAttributeComposite* document_part = Part(key::kDocumentBundleSettings);
  // Copies are distributed before the document settings are copied, so the bundle carries the
  // current counts.
  ApplyCopies(options, document_part, Part(key::kPageBundleSettings),
              Part(key::kDetectedConfiguration));

  auto* command = new (std::nothrow) GDocumentStart(job, printer, this, 0);
  GState* bundle = CopyOfPart(document_part, key::kDocumentGroup);
  // On partial failure both objects are freed; deleting a null pointer does nothing.
  if (command == nullptr || bundle == nullptr) {
    delete command;
    delete bundle;
    return nullptr;
  }
  // The tray media replaces the paper id first, and then the optional second and third media
  // requests are resolved within the same bundle.
  AttachTrayMedia(*bundle, options);
  AttachRequestedMedia(*bundle, key::kSecondMediaRequest, 1, key::kSecondMediaPaperId,
                       key::kSecondMedia);
  AttachRequestedMedia(*bundle, key::kThirdMediaRequest, 2, key::kThirdMediaPaperId,
                       key::kThirdMedia);
  AddCopy(*bundle, vel::FindSetting(options, key::kTrueTypeAsBitmaps));
  AddCopy(*bundle, vel::FindSetting(options, key::kGreyPictures));
  AddCopy(*bundle, vel::FindSetting(options, key::kImageCompression));
  // The bundle takes the job options group, and the command then takes the bundle.
  bundle->Add(MakeJobOptions());
  command->SetGraphicBundle(bundle);
  return command;
}

// The request must read 1..`last_request`: the second media accepts only 1 and the third accepts 1
// or 2. The paper-id setting is removed and freed by the `unique_ptr` whatever the outcome. When
// no media is found, the request is written back as 0 so it no longer asks for media that was not
// attached.
void GRenderDevice::AttachRequestedMedia(GAttributeComposite& bundle,
                                         std::uint32_t request_key,
                                         std::int32_t last_request,
                                         std::uint32_t paper_key,
                                         std::uint32_t media_key) {
  GBaseObject* request = bundle.FindByKey(request_key);
  std::int32_t asked = 0;
  if (!vel::ReadSetting(request, asked) || asked < 1 || asked > last_request) {
    return;
  }
  std::unique_ptr<GBaseObject> paper(bundle.RemoveByKey(paper_key));
  std::int32_t paper_id = 0;
  GMedia* media = vel::ReadSetting(paper.get(), paper_id)
                      ? SelectMedia(static_cast<std::uint16_t>(paper_id))
                      : nullptr;
  if (media == nullptr) {
    WriteValue(request, 0);
    return;
  }
  media->SetKey(media_key);
  bundle.Add(media);
}

// Replaces the paper-id setting with a selected `GMedia`. If the setting is not a value attribute,
// or no media matches, the removed setting is put back unchanged.
void GRenderDevice::AttachTrayMedia(GAttributeComposite& bundle, GAttributeComposite* options) {
  GBaseObject* removed = bundle.RemoveByKey(key::kPaperId);
  if (removed == nullptr) {
    return;
  }
  GMedia* media = nullptr;
  if (removed->IsA() == vel::classid::kGValueAttribute) {
    media = SelectMedia(static_cast<GValueAttribute*>(removed)->GetValue());
  }
  if (media == nullptr) {
    bundle.Add(removed);
    return;
  }
  delete removed;
  media->SetKey(key::kSelectedMedia);
  // A counter of 0 (document start) or 1 (first page) uses the first-page media type; pages 2 and
  // later use the later-pages type.
  const std::uint32_t type_key =
      page_counter_ < 2 ? key::kFirstPageMediaType : key::kLaterPagesMediaType;
  if (const RWCString* type = TextOf(vel::FindSetting(options, type_key))) {
    media->SetMediaType(type->Data());
  }
  // Only page bundles, never the document start, get a translation to the media's printable
  // origin.
  if (page_counter_ != 0) {
    const std::int16_t* origin = media->GetPrintableOrigin();
    if (auto* transform = new (std::nothrow) GTransformAttribute) {
      transform->SetTranslation(GPoint{origin[0], origin[1]});
      bundle.Add(transform);
    }
  }
  bundle.Add(media);
}

GCommand* GRenderDevice::MakeDocumentEnd() {
  return new (std::nothrow) GDocumentEnd;
}

GCommand* GRenderDevice::MakePageStart() {
  // Incremented first, so pages are numbered from 1.
  ++page_counter_;
  GAttributeComposite* options = Part(key::kJobOptions);
  GAttributeComposite* document_part = Part(key::kDocumentBundleSettings);
  // Page settings are joined by the document's orientation, paper id and page-start group.
  GState* bundle = CopyOfPart(Part(key::kPageBundleSettings), key::kPageGroup);
  if (bundle == nullptr) {
    return nullptr;
  }
  AddCopy(*bundle, vel::FindSetting(document_part, key::kOrientation));
  AddCopy(*bundle, vel::FindSetting(document_part, key::kPaperId));
  AddCopy(*bundle, vel::FindSetting(document_part, key::kPageStartGroup));
  // From the second page on, when the later-pages tray flag is exactly 1, that selection is copied
  // under the ordinary tray key, so the page bundle holds a single tray selection either way.
  if (page_counter_ >= 2 && ValueIs(vel::FindSetting(options, key::kUseLaterPagesTray), 1)) {
    AddCopy(*bundle, vel::FindSetting(options, key::kLaterPagesTraySelection), key::kTraySelection);
  } else {
    AddCopy(*bundle, vel::FindSetting(options, key::kTraySelection));
  }
  AttachTrayMedia(*bundle, options);
  auto* command = new (std::nothrow) GPageStart(bundle, 0);
  // The bundle is deleted only when no command was built; otherwise the command holds it.
  if (command == nullptr) {
    delete bundle;
  }
  return command;
}

GCommand* GRenderDevice::MakePageEnd() {
  auto* bundle = new (std::nothrow) GState(key::kPageGroup);
  if (bundle == nullptr) {
    return nullptr;
  }
  // The page end carries only the page copy count, when one is set.
  AddCopy(*bundle, vel::FindSetting(Part(key::kPageBundleSettings), key::kPageCopies));
  auto* command = new (std::nothrow) GPageEnd(bundle, 0);
  if (command == nullptr) {
    delete bundle;
  }
  return command;
}

GMedia* GRenderDevice::SelectMedia(std::uint16_t paper_id) {
  GAttributeComposite* group = EnsureJobAttributeGroup();
  // For custom ids, the custom size whose media id (cast to 16 bits) equals `paper_id` is built
  // into media. The result is always stamped with `kFirstCustomPaperId`, so a match on
  // `kFirstCustomPaperId + 3` leaves as `kFirstCustomPaperId`.
  if (paper_id >= kFirstCustomPaperId && paper_id <= kLastCustomSizeId) {
    const GBaseObject* sizes = vel::FindSetting(group, key::kCustomMediaSizes);
    const GConfiguration* configuration = GetPrinterConfiguration();
    if (sizes == nullptr || group == nullptr || configuration == nullptr) {
      return nullptr;
    }
    const std::unique_ptr<GIterator> it(sizes->CreateIterator());
    while (it && it->Advance() != 0) {
      const auto* size = dynamic_cast<const GCustomMediaSize*>(it->Current());
      if (size == nullptr || static_cast<std::uint16_t>(size->GetMediaId()) != paper_id) {
        continue;
      }
      GMedia* media = MakeCustomMedia(*size, *group, *configuration);
      if (media != nullptr) {
        media->SetPaperId(static_cast<std::int16_t>(kFirstCustomPaperId));
      }
      return media;
    }
    return nullptr;
  }
  std::int32_t orientation = 0;
  std::int32_t resolution_x = 0;
  std::int32_t resolution_y = 0;
  const GMediaPool* pool = GetMediaPool();
  // Standard ids need a media pool and readable orientation and X and Y resolutions. If any is
  // missing, the result is null.
  if (pool == nullptr ||
      !vel::ReadSetting(vel::FindSetting(group, key::kOrientation), orientation) ||
      !vel::ReadSetting(vel::FindSetting(group, key::kResolutionX), resolution_x) ||
      !vel::ReadSetting(vel::FindSetting(group, key::kResolutionY), resolution_y)) {
    return nullptr;
  }
  const GMedia* found = pool->FindByPaperId(static_cast<std::int16_t>(paper_id), orientation,
                                            static_cast<std::uint16_t>(resolution_x),
                                            static_cast<std::uint16_t>(resolution_y));
  // The caller gets a new copy to own; the pool's entry is not handed out.
  return found != nullptr ? new (std::nothrow) GMedia(*found) : nullptr;
}

// The page start is sent only with the first graphic of a page. The flags are switched even when
// sending fails, so a failed page start is not sent again.
std::uint16_t GRenderDevice::SendPendingPageStart() {
  if (page_pending_ == 0) {
    return 0;
  }
  const std::uint16_t status = SendCommand(MakePageStart());
  page_pending_ = 0;
  page_started_ = 1;
  return status;
}

std::uint16_t GRenderDevice::SendGraphic(GCommand* graphic) {
  // A failed document start or page start discards the graphic and returns that status unsent.
  std::uint16_t status = EnsureDocumentStarted();
  if (status == 0) {
    status = SendPendingPageStart();
  }
  if (status != 0) {
    DeleteCommand(graphic);
    return status;
  }
  return SendCommand(graphic);
}

// The command is given up on every path: disposed when there is no head, otherwise passed to the
// head. When the result holds any error command, a job abort is sent and the device enters the
// error state. The return value is the first error's status, or 0 when there is none.
std::uint16_t GRenderDevice::SendCommand(GCommand* command) {
  GPeripheral* head = GetConfiguration();
  if (head == nullptr) {
    DeleteCommand(command);
    state_ = kErrorState;
    return kOutputNoChannel;
  }
  GCommandRef result(head->ProcessCommand(command));
  std::uint16_t status = 0;
  bool found = false;
  CollectErrors(result.Get(), status, found);
  if (found) {
    // The abort's result is released at the end of this scope and is not examined.
    GCommandRef abort_result(head->ProcessCommand(new (std::nothrow) GJobAbort));
    state_ = kErrorState;
  }
  return status;
}

// ---------------------------------------------------------------------------------------------
// Copies and job options

std::int16_t GRenderDevice::SetCopyCount(std::int16_t requested, std::int16_t* granted) {
  // Returns the previous count, which is 1 when unset. Requests below 1 become 1, and counts above
  // the printer's copies limit are clamped: with a limit of 50, a request of 0 grants 1 and a
  // request of 99 grants 50. The new count is then redistributed.
  GAttributeComposite* options = Part(key::kJobOptions);
  GBaseObject* copies = vel::FindSetting(options, key::kRequestedCopies);
  std::int32_t previous = 1;
  // The read's result is ignored; an unreadable setting leaves `previous` at 1.
  vel::ReadSetting(copies, previous);

  std::int32_t count = requested < 1 ? 1 : requested;
  if (const auto* limit = dynamic_cast<const GRangeAttribute*>(
          vel::FindSetting(GetPrinterConfiguration(), key::kCopiesLimit));
      limit != nullptr && count > limit->GetMax()) {
    count = limit->GetMax();
  }
  if (copies != nullptr) {
    WriteValue(copies, count);
  } else if (options != nullptr) {
    options->Add(new (std::nothrow)
                     GValueAttribute(static_cast<std::uint16_t>(count), key::kRequestedCopies));
  }
  ApplyCopies(options, Part(key::kDocumentBundleSettings), Part(key::kPageBundleSettings),
              Part(key::kDetectedConfiguration));
  if (granted != nullptr) {
    *granted = static_cast<std::int16_t>(count);
  }
  return static_cast<std::int16_t>(previous);
}

// Splits the requested count between the document and the page. When the device makes copies and
// collation is on (both exactly 1), the document gets the count and each page gets 1. Otherwise
// pages repeat. For example, 3 collated copies on such a device give document 3 and page 1;
// uncollated they give document 1 and page 3.
void GRenderDevice::ApplyCopies(GAttributeComposite* options,
                                GAttributeComposite* document_part,
                                GAttributeComposite* page_part,
                                GAttributeComposite* detected) {
  const GBaseObject* copies = vel::FindSetting(options, key::kRequestedCopies);
  std::int32_t count = 1;
  vel::ReadSetting(copies, count);
  if (document_part != nullptr && copies != nullptr) {
    // One copy of the count in the document settings, not one more per job.
    delete document_part->RemoveByKey(key::kRequestedCopies);
    AddCopy(*document_part, copies);
  }
  const bool printer_repeats_document =
      ValueIs(vel::FindSetting(detected, key::kDeviceMakesCopies), 1) &&
      ValueIs(vel::FindSetting(options, key::kCollate), 1);
  SetCount(document_part, key::kDocumentCopies, printer_repeats_document ? count : 1);
  SetCount(page_part, key::kPageCopies, printer_repeats_document ? 1 : count);
}

// Sends the stored count back through SetCopyCount so it is clamped to the current printer's
// limit.
void GRenderDevice::ClampCopies() {
  std::int32_t count = 1;
  vel::ReadSetting(vel::FindSetting(Part(key::kJobOptions), key::kRequestedCopies), count);
  SetCopyCount(static_cast<std::int16_t>(count), nullptr);
}

void GRenderDevice::RefreshCopies() {
  ApplyCopies(Part(key::kJobOptions), Part(key::kDocumentBundleSettings),
              Part(key::kPageBundleSettings), Part(key::kDetectedConfiguration));
}

// Drops the document, page and job-option parts, then merges the settings returned by
// `DelegateToOwner`. Copies are redistributed because the fresh parts may lack the counts.
void GRenderDevice::ReloadJobSettings() {
  GAttributeComposite* group = EnsureJobAttributeGroup();
  if (group != nullptr) {
    for (const std::uint32_t part :
         {key::kDocumentBundleSettings, key::kPageBundleSettings, key::kJobOptions}) {
      delete group->RemoveByKey(part);
    }
  }
  // The returned settings are owned here and freed after the merge.
  std::unique_ptr<GAttributeComposite> settings(DelegateToOwner());
  if (group != nullptr && settings != nullptr) {
    group->UpdateFrom(settings.get());
  }
  settings.reset();
  RefreshCopies();
}

std::uint16_t GRenderDevice::StartDocument() {
  // A document can start only after one was made pending; otherwise the device enters the error
  // state.
  if (document_pending_ == 0) {
    state_ = kErrorState;
    return kNoDocumentPending;
  }
  if (GetChainUsed() != 0) {
    if (GPeripheral* head = GetConfiguration()) {
      head->Reset();
    }
  }
  const std::uint16_t status = SendCommand(MakeDocumentStart(job_name_, job_printer_name_));
  // The chain is marked used and the document started even when sending fails; the failure only
  // sets the error state.
  SetChainUsed(1);
  if (status != 0) {
    state_ = kErrorState;
  }
  document_started_ = 1;
  document_pending_ = 0;
  return status;
}

GAttributeComposite* GRenderDevice::FindJobOptions() {
  const GBaseObject* options = vel::FindSetting(Part(key::kJobOptions), key::kJobOptionsGroup);
  const GBaseObject* mode = vel::FindSetting(options, key::kJobOptionsMode);
  const GBaseObject* take_named = vel::FindSetting(options, key::kJobOptionsTakeNamed);
  const RWCString* name = TextOf(vel::FindSetting(options, key::kJobOptionsName));
  std::int32_t mode_value = 0;
  // A named set is used only when the mode is readable and not 2, the take-named flag is exactly
  // 0, and the name is non-empty.
  if (!vel::ReadSetting(mode, mode_value) || mode_value == 2 || !ValueIs(take_named, 0) ||
      name == nullptr || name->Length() == 0) {
    return nullptr;
  }
  // The first entry with a matching name is deep-copied. The current mode and take-named settings
  // are added to the copy, which the caller owns.
  const GBaseObject* list = vel::FindSetting(Part(key::kFurtherSettings), key::kNamedJobOptions);
  if (list == nullptr) {
    return nullptr;
  }
  const std::unique_ptr<GIterator> it(list->CreateIterator());
  while (it && it->Advance() != 0) {
    const GBaseObject* entry = it->Current();
    const RWCString* entry_name = TextOf(vel::FindSetting(entry, key::kJobOptionsEntryName));
    if (entry_name == nullptr || !(*entry_name == *name)) {
      continue;
    }
    GBaseObject* copy = entry->DeepCopy();
    auto* group = dynamic_cast<GAttributeComposite*>(copy);
    if (group == nullptr) {
      delete copy;
      return nullptr;
    }
    AddCopy(*group, mode);
    AddCopy(*group, take_named);
    return group;
  }
  return nullptr;
}

GAttributeComposite* GRenderDevice::MakeJobOptions() {
  // When no named set applies, a new group is made holding only mode 2, a mode that FindJobOptions
  // itself treats as "no named set".
  GAttributeComposite* group = FindJobOptions();
  if (group == nullptr) {
    group = new (std::nothrow) GAttributeComposite(key::kJobOptionsGroup);
    if (group == nullptr) {
      return nullptr;
    }
    group->Add(new (std::nothrow) GValueAttribute(2, key::kJobOptionsMode));
  }
  // The key is forced to the job options group whether the group was found or newly made.
  group->SetKey(key::kJobOptionsGroup);
  return group;
}
