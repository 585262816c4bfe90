// Loading and calling the per-job hook module.
#include "winnt40/GJobHookLibrary.h"

#include "framework/core/StringWidth.h"
#include "platform/win32/files.h"
#include "platform/win32/loader.h"

// Binds the hook module by name and drives its job calls. Load checks that the file exists, loads
// it and resolves the four entry points, and it keeps the module only when a job start variant,
// ksEndPage and ksEndJob are all present. BeginJob loads the module again and starts a job.
// EndPage reports a page against the job handle, and EndJob closes the job and unloads. Calls must
// come in that order, since EndPage and EndJob do nothing but fail without a nonzero job handle.
std::int32_t GJobHookLibrary::Load() {
  // Loading again first frees any earlier module, so each BeginJob starts from a fresh load.
  if (module_ != nullptr) {
    Unload();
  }
  RWCString narrow;
  NarrowString(name_, narrow);
  OFSTRUCT found{};
  if (narrow.Length() == 0 || OpenFile(narrow.Data(), &found, OF_EXIST) == HFILE_ERROR) {
    return 0;
  }
  module_ = LoadLibraryW(name_.Data());
  if (module_ == nullptr) {
    return 0;
  }
  begin_job_ = reinterpret_cast<KsBeginJobFunction>(GetProcAddress(module_, "ksBeginJob"));
  begin_job_ex_ = reinterpret_cast<KsBeginJobExFunction>(GetProcAddress(module_, "ksBeginJobEx"));
  end_page_ = reinterpret_cast<KsEndPageFunction>(GetProcAddress(module_, "ksEndPage"));
  end_job_ = reinterpret_cast<KsEndJobFunction>(GetProcAddress(module_, "ksEndJob"));
  if ((begin_job_ != nullptr || begin_job_ex_ != nullptr) && end_page_ != nullptr &&
      end_job_ != nullptr) {
    return 1;
  }
  Unload();
  return 0;
}

std::int32_t GJobHookLibrary::BeginJob(const char16_t* application, const char16_t* document,
                                       const char16_t* printer, const char16_t* output,
                                       const char16_t* output_again, JobHookRecord* record) {
  if (Load() == 0) {
    return 0;
  }
  job_ = 0;
  // The extended start is used only when a record is given; otherwise the plain start is tried,
  // and a handle of 0 from either counts as failure.
  if (begin_job_ex_ != nullptr && record != nullptr) {
    job_ = begin_job_ex_(application, document, printer, output, output_again, record);
  } else if (begin_job_ != nullptr) {
    job_ = begin_job_(document, output, output_again, record);
  }
  if (job_ == 0) {
    Unload();
    return 0;
  }
  return 1;
}

std::int32_t GJobHookLibrary::EndPage() {
  if (job_ == 0 || end_page_ == nullptr) {
    return 0;
  }
  PageHookRecord record;
  end_page_(job_, &record);
  return 1;
}

std::int32_t GJobHookLibrary::EndJob(std::int32_t aborted) {
  if (job_ == 0 || end_job_ == nullptr) {
    Unload();
    return 0;
  }
  // Only exactly 1 passes as aborted; for example 2 is passed as 0.
  end_job_(job_, aborted == 1 ? 1 : 0);
  job_ = 0;
  Unload();
  return 1;
}

std::int32_t GJobHookLibrary::Unload() {
  if (module_ != nullptr) {
    FreeLibrary(module_);
  }
  // Unload also clears the entry points, so a second Unload finds nothing to free.
  module_ = nullptr;
  begin_job_ = nullptr;
  begin_job_ex_ = nullptr;
  end_page_ = nullptr;
  end_job_ = nullptr;
  return 1;
}
