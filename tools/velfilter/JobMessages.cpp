// The job's messages and its end, as the print system's lines.
#include "tools/velfilter/JobMessages.h"

#include <algorithm>


namespace vel::velfilter {

std::string PrintSystemLine(const velpdf::JobEntry& entry, const std::string& folder) {
  // What was left out and how something printed are for the user's information: the rest of
  // the page printed as asked.
  const char* prefix = "INFO: ";
  if (entry.kind == velpdf::EntryKind::kError) prefix = "ERROR: ";
  if (entry.kind == velpdf::EntryKind::kWarning) prefix = "WARNING: ";
  if (entry.kind == velpdf::EntryKind::kDetail) prefix = "DEBUG: ";
  std::string text = entry.text;
  const std::string in_folder = folder + "/";
  for (std::size_t at = text.find(in_folder); !folder.empty() && at != std::string::npos;
       at = text.find(in_folder)) {
    text.erase(at, in_folder.size());
  }
  return prefix + text;
}

JobEnd EndOfJob(const velpdf::JobResult& result) {
  const velpdf::JobReport& report = result.report;
  JobEnd end;
  // A job that printed nothing was refused, or could not be set up, saying why (its ERROR:
  // line): nothing more is said.
  if (result.status != velpdf::JobStatus::kDone && result.status != velpdf::JobStatus::kDamaged &&
      report.write_error.empty()) {
    const bool told = std::any_of(report.entries.begin(), report.entries.end(),
                                  [](const velpdf::JobEntry& entry) {
                                    return entry.kind == velpdf::EntryKind::kError;
                                  });
    if (!told) end.error = "the job cannot print";
    end.exit_status = 1;
    return end;
  }
  // A write that failed was told (its ERROR: line); the job fails.
  if (!report.write_error.empty()) {
    end.exit_status = 1;
    return end;
  }
  if (result.status == velpdf::JobStatus::kDamaged && !report.failed.empty()) {
    std::string pages;
    for (std::size_t k = 0; k < report.failed.size() && k < 20; ++k) {
      pages += (k == 0 ? "" : ", ") + std::to_string(report.failed[k]);
    }
    if (report.failed.size() > 20) {
      pages += " and " + std::to_string(report.failed.size() - 20) + " more";
    }
    end.error = "page" + std::string(report.failed.size() == 1 ? " " : "s ") + pages +
                " of the document could not print";
    end.exit_status = 1;
  }
  return end;
}

}  // namespace vel::velfilter
