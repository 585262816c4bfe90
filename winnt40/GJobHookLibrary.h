// GJobHookLibrary: the binding of the optional per-job hook module ("qzkeys32.dll"), which the UI
// module calls at the start of a job, at each page end and at the job's end or abort. The module
// lies outside the driver; only its entry points and the two records below are fixed. A missing
// module, a missing entry point or a job handle of 0 disables the hook for the job.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"
#include "rw/RWWString.h"

// The job record handed to the hook's job start, 32 bytes in memory:
//   OFFSET SIZE DESCRIPTION
//   0      4    0 (not defined)
//   4      4    4
//   8      2    4, the high half of the driver's first version word 0x00040001
//   10     2    copies (attribute 291 of kJobOptions of the configuration, default 1)
//   12     2    attribute 434 of the printer configuration (default 2)
//   14     2    0
//   16     12   0
//   28     4    0x00010005, the driver's second version word
struct JobHookRecord {
  std::uint32_t reserved = 0;
  std::uint32_t four = 4;
  std::uint16_t version_high = 4;
  std::uint16_t copies = 1;
  std::uint16_t parameter = 2;
  std::uint16_t zero14 = 0;
  std::uint32_t zero16 = 0;
  std::uint32_t zero20 = 0;
  std::uint32_t zero24 = 0;
  std::uint32_t version_word = 0x00010005;
};
static_assert(sizeof(JobHookRecord) == 32);

// The page record handed to each page end, 16 bytes: u16 16 (its size), u16 0 (not defined), three
// u32 of 0.
struct PageHookRecord {
  std::uint16_t size = 16;
  std::uint16_t reserved = 0;
  std::uint32_t zero[3] = {0, 0, 0};
};
static_assert(sizeof(PageHookRecord) == 16);

// The hook's entry points (all strings wide and NUL-terminated).
using KsBeginJobExFunction = DWORD (*)(const char16_t* application, const char16_t* document,
                                       const char16_t* printer, const char16_t* output,
                                       const char16_t* output_again, JobHookRecord* record);
using KsBeginJobFunction = DWORD (*)(const char16_t* document, const char16_t* output,
                                     const char16_t* output_again, JobHookRecord* record);
using KsEndPageFunction = DWORD (*)(DWORD job, PageHookRecord* record);
using KsEndJobFunction = DWORD (*)(DWORD job, DWORD aborted);

class GJobHookLibrary {
 public:
  static constexpr char16_t kDefaultName[] = u"qzkeys32.dll";

  GJobHookLibrary() : name_(kDefaultName) {}
  explicit GJobHookLibrary(const RWWString& name) : name_(name) {}
  // A new binding of the other's module name (not loaded).
  GJobHookLibrary(const GJobHookLibrary& other) : name_(other.name_) {}
  GJobHookLibrary& operator=(const GJobHookLibrary&) = delete;
  ~GJobHookLibrary() { Unload(); }

  // The module names compare exactly.
  bool operator==(const GJobHookLibrary& other) const { return name_ == other.name_; }

  // Loads the module when its file exists and it has a job start, ksEndPage and ksEndJob: 1,
  // else 0 with nothing loaded.
  std::int32_t Load();
  // Loads and starts the job (ksBeginJobEx when present, else ksBeginJob): 1 with a job handle,
  // else 0 with the module unloaded.
  std::int32_t BeginJob(const char16_t* application, const char16_t* document,
                        const char16_t* printer, const char16_t* output,
                        const char16_t* output_again, JobHookRecord* record);
  // ksEndPage with a fresh page record: 1, or 0 without a job.
  std::int32_t EndPage();
  // ksEndJob(job, aborted == 1) and unloads: 1, or 0 (still unloading) without a job.
  std::int32_t EndJob(std::int32_t aborted);
  // Frees the module and forgets the entry points: 1.
  std::int32_t Unload();

  const RWWString& Name() const { return name_; }
  HMODULE Module() const { return module_; }
  DWORD JobHandle() const { return job_; }

 private:
  HMODULE module_ = nullptr;
  DWORD job_ = 0;
  RWWString name_;
  KsBeginJobFunction begin_job_ = nullptr;
  KsBeginJobExFunction begin_job_ex_ = nullptr;
  KsEndPageFunction end_page_ = nullptr;
  KsEndJobFunction end_job_ = nullptr;
};
