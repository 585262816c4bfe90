// What the print system hears of a job velpdf printed: each of the job's messages as the print
// system's line, and how the job ends (the ERROR: line that says which pages could not print,
// the filter's exit status).
#pragma once

#include <string>

#include "tools/velpdf/JobReport.h"

namespace vel::velfilter {

// A message of the job as the print system's line, without its newline: "ERROR: " for what could
// not print, "WARNING: " for what printed otherwise than asked, "INFO: " for what was left out
// and how something printed; the text with the paths of the job's folder `folder` taken out (the
// job's files by their own names).
std::string PrintSystemLine(const velpdf::JobEntry& entry, const std::string& folder);

// How a job ends for the print system (its sides were told as they left).
struct JobEnd {
  std::string error;    // the text of the ERROR: line that ends the job; "" for none
  int exit_status = 0;  // 0 printed; 1 pages or the whole job could not print
};

// The end of a job that velpdf ran. A damaged document that printed whole ends printed (its
// WARNING: lines were told); pages that could not print end it failed, naming the first twenty
// of them. A job whose bytes could not all be written fails.
JobEnd EndOfJob(const velpdf::JobResult& result);

}  // namespace vel::velfilter
