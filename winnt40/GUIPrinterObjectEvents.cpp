// The UI printer object's document events: the DC's record, the page watermark and the per-job
// hook.
#include <memory>
#include <new>
#include <string_view>

#include "common/SettingsAccess.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/SettingRead.h"
#include "framework/output/GDeviceFontListComposite.h"
#include "platform/win32/winddiui.h"
#include "platform/win32/winspool.h"
#include "winnt40/GUIPrinterObject.h"
#include "winnt40/PageUtilities.h"
#include "winnt40/SheetPages.h"

INT GUIPrinterObject::DocumentEvent(HANDLE /*printer*/, void* dc, INT event, ULONG /*in_size*/,
                                    PVOID input, ULONG /*out_size*/, PVOID output) {
  // Only the low 16 bits choose the event, so bits set above them do not keep a known event from
  // matching; unknown codes fall to the default and return 0.
  switch (event & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
      // The application's DEVMODE pointer is handed back unchanged as the one the DC is made with;
      // without both buffers nothing is written, but the event still returns 1.
      if (input != nullptr && output != nullptr) {
        *static_cast<DEVMODEW**>(output) = static_cast<DOCEVENT_CREATEDCPRE*>(input)->pdm;
      }
      return 1;
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      // Input holds a pointer to the record the new or reset DC uses; a null input reaches
      // ApplyDcRecord as a null record.
      return ApplyDcRecord(input != nullptr ? *static_cast<DEVMODEW**>(input) : nullptr);
    case DOCUMENTEVENT_RESETDCPRE:
      if (input != nullptr && output != nullptr) {
        *static_cast<DEVMODEW**>(output) = *static_cast<DEVMODEW**>(input);
      }
      return 1;
    case DOCUMENTEVENT_STARTDOC:
      StartDocument(input != nullptr ? *static_cast<DOCINFOW**>(input) : nullptr);
      return 1;
    case DOCUMENTEVENT_STARTPAGE:
      // STARTDOCPOST sets the counter to 0, so the first STARTPAGE makes it 1 and
      // DrawPageWatermark gets 1-based page numbers.
      ++page_counter_;
      return 1;
    case DOCUMENTEVENT_ENDPAGE: {
      // The watermark is drawn before the hook's EndPage, and the hook is told even when drawing
      // returned 0, which makes this event return -1.
      const std::int32_t drawn = DrawPageWatermark(dc);
      if (job_hook_ != nullptr) {
        job_hook_->EndPage();
      }
      return drawn != 0 ? 1 : -1;
    }
    case DOCUMENTEVENT_ABORTDOC:
      // Aborted passes 1 so the hook can tell an aborted job from a finished one; both paths free
      // the hook.
      EndHookJob(1);
      return 0;
    case DOCUMENTEVENT_ENDDOCPOST:
      EndHookJob(0);
      return 0;
    case DOCUMENTEVENT_STARTDOCPOST:
      PrepareWatermark();
      page_counter_ = 0;
      return 0;
    default:  // ENDDOC, DELETEDC, ESCAPE and unknown events
      return 0;
  }
}

INT GUIPrinterObject::ApplyDcRecord(const DEVMODEW* record) {
  // A failed merge returns -1 before the group is rebuilt, so AddDocumentParts only ever adds to a
  // group made from the newly merged record.
  if (Initialise(record) == 0) {
    return -1;
  }
  if (!RebuildAttributeGroup()) {
    return -1;
  }
  AddDocumentParts(GetJobAttributeGroup());
  return 1;
}

void GUIPrinterObject::AddDocumentParts(GAttributeComposite* group) {
  const std::unique_ptr<GAttributeComposite> settings(DelegateToOwner());
  if (group == nullptr || settings == nullptr) {
    return;
  }
  // The record's job options are the job's: none of the configuration's parts stands before them.
  if (GBaseObject* options = settings->RemoveByKey(vel::key::kJobOptions)) {
    while (GBaseObject* other = group->RemoveByKey(vel::key::kJobOptions)) {
      delete other;
    }
    group->Add(options);
  }
  // The record's own list, else the printer's, else the configuration's kFurtherSettings keeps its
  // own; only without any the default list (what the sheet showed then).
  GBaseObject* list = RestoreWatermarkList(settings.get());
  // With no list from the settings or the printer, a list the group already holds stays as it is.
  if (list == nullptr && group->FindByKey(vel::key::kNamedJobOptions) != nullptr) {
    return;
  }
  std::unique_ptr<GAttributeComposite> defaults;
  if (list == nullptr) {
    // The default watermarks take their texts from the resource module, held while they are made.
    RWWString module_name;
    // The resource module is loaded only while the defaults are built and freed straight after;
    // when it cannot be loaded, no list is added.
    GetResourceModuleName(module_name);
    if (vel::LoadResourceModule(std::u16string_view(module_name.Data(), module_name.Length())) ==
        nullptr) {
      return;
    }
    const GConfiguration* configuration = GetPrinterConfiguration();
    defaults = vel::pages::BuildDefaultWatermarkList(
        vel::FindSetting(configuration, vel::key::kWatermarkSizeRange));
    vel::FreeResourceModule();
    list = defaults.get();
  }
  // The group gets a copy of its own; the default list is freed with `defaults` at return.
  std::unique_ptr<GBaseObject> copy(list != nullptr ? list->DeepCopy() : nullptr);
  if (copy == nullptr) {
    return;
  }
  GAttributeComposite* further = FurtherSettingsOf(*group);
  if (further == nullptr) {
    return;
  }
  // Any list already under further settings is deleted, so the new copy replaces it rather than
  // sitting beside it.
  delete further->RemoveByKey(vel::key::kNamedJobOptions);
  further->Add(copy.release());
}

void GUIPrinterObject::StartDocument(const DOCINFOW* info) {
  if (QueryPrinterInfo(0) == 0) {
    (void)CanWritePrinterData();
  }
  // The font lists that are returned are not kept.
  delete LoadInstalledFontLists();
  if (GetAdminHandle() != nullptr) {
    // Admin mode is cleared before the admin handle is closed, and both happen before the job hook
    // starts.
    SetAdminMode(0);
    CloseAdminHandle();
  }
  BeginHookJob(info);
}

void GUIPrinterObject::BeginHookJob(const DOCINFOW* info) {
  // With std::nothrow a failed allocation leaves the pointer null and the job runs without a hook;
  // every later use checks for null.
  job_hook_.reset(new (std::nothrow) GJobHookLibrary);
  if (job_hook_ == nullptr) {
    return;
  }
  JobHookRecord record;
  const GBaseObject* group = GetJobAttributeGroup();
  const GBaseObject* options = vel::FindSetting(group, vel::key::kJobOptions);
  // Copies default to 1 and the parameter to 2 when the setting is missing; both are cut to 16
  // bits.
  record.copies =
      static_cast<std::uint16_t>(vel::SettingOr(options, vel::key::kRequestedCopies, 1));
  record.parameter = static_cast<std::uint16_t>(
      vel::SettingOr(GetPrinterConfiguration(), vel::key::kJobHookParameter, 2));
  // Without an output file from the application, the port name is the output; it is passed for
  // both output arguments.
  const char16_t* output = info != nullptr && info->lpszOutput != nullptr
                               ? info->lpszOutput
                               : GetPortName().Data();
  const char16_t* document = info != nullptr ? info->lpszDocName : nullptr;
  if (job_hook_->BeginJob(u"Application", document, GetPrinterName().Data(), output, output,
                          &record) == 0) {
    // A hook whose BeginJob returns 0 is dropped, so EndPage and EndJob are never called on it.
    job_hook_.reset();
  }
}

void GUIPrinterObject::EndHookJob(std::int32_t aborted) {
  if (job_hook_ == nullptr) {
    return;
  }
  job_hook_->EndJob(aborted);
  // Resetting after EndJob makes a later end event, such as ENDDOCPOST after ABORTDOC, find no
  // hook and do nothing.
  job_hook_.reset();
}

std::int32_t GUIPrinterObject::PrepareWatermark() {
  return watermark_.Prepare(GetJobAttributeGroup());
}

std::int32_t GUIPrinterObject::DrawPageWatermark(void* dc) {
  // The page number is the count of STARTPAGE events since the document started.
  return watermark_.DrawPage(dc, page_counter_);
}

std::int32_t GUIPrinterObject::BuildWatermarkText(const GBaseObject* watermark) {
  return watermark_.BuildText(watermark);
}

std::int32_t GUIPrinterObject::DrawWatermarkText(void* dc) { return watermark_.DrawText(dc); }
