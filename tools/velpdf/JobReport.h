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
  kDone = 0,      // every page printed (a step: done); warnings say what printed otherwise
  kDamaged = 1,   // some pages printed, others were left out (each named): a damaged document,
                  // or output that could not be written to the end
  kRefused = 2,   // nothing printed: usage, a refused option, a document that cannot print, or
                  // output that could not be written from the start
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
  kDetail,   // the PDF reader's own words behind an error or a warning, for a closer look (a
             // print system's DEBUG: line; velpdf does not show them)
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
  // Why not every byte could be written ("" when every byte left): a write that fails ends the
  // job, and only what left counts as printed.
  std::string write_error;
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
