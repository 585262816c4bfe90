// How a print job, or a step of it, ends, and what it tells its user on the way: one family of
// statuses for every layer (the sheets, the job's settings, the whole run) and the job's
// messages as typed entries, which each front end shows in its own form (velpdf's command line
// after "velpdf: ", a print system's filter after its ERROR:, WARNING: and INFO: prefixes).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vel::velpdf {

// How a job, or a step of it, ends. The values are velpdf's exit statuses.
enum class [[nodiscard]] JobStatus : int {
  kDone = 0,      // printed (a step: done)
  kDamaged = 1,   // a damaged document printed in part or whole (the pages left out are named)
  kRefused = 2,   // usage, a refused option or a document that cannot print: nothing is written
  kNoDriver = 3,  // the driver, or the modules and the printer store it needs, cannot be set up
};

// velpdf's exit status for a job that ends so.
[[nodiscard]] constexpr int ExitStatus(JobStatus status) { return static_cast<int>(status); }

// What a message of the job says.
enum class EntryKind {
  kError,    // a page, or the whole job, could not print
  kWarning,  // printed otherwise than asked, or damage read past
  kLeftOut,  // what a page or the document holds that does not print, the rest printing
  kNote,     // how something printed
};

// A message of the job.
struct JobEntry {
  std::optional<int> page;  // the document's page (from 1) it is about; none: the job's
  EntryKind kind = EntryKind::kNote;
  std::string text;  // in the user's words, without the program's name

  bool operator==(const JobEntry& other) const {
    return page == other.page && kind == other.kind && text == other.text;
  }
};

// What a job did, for a caller that must tell a printed job from a failed one.
struct JobReport {
  std::vector<JobEntry> entries;  // the job's messages, in the order they were told
  int pages = 0;                  // the pages the job prints (after page ranges, one copy)
  std::vector<int> failed;        // the numbers of the document's pages that could not print
  bool repaired = false;          // the document was damaged and read by a rebuilt table
  // How the driver was asked to print the job's copies (by its DEVMODE): collated, each copy
  // starting on a new sheet, and on both sides of the sheet.
  int copies = 1;
  bool collated = false;
  bool two_sided = false;
};

// How a job ended, and what it did.
struct [[nodiscard]] JobResult {
  JobStatus status = JobStatus::kDone;
  JobReport report;
};

}  // namespace vel::velpdf
