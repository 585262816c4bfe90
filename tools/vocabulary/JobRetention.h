// The job retention modes by their names in velpdf's options and in a PPD.
#pragma once

#include <string_view>
#include <vector>

namespace vel::vocabulary {

struct RetentionModeName {
  std::string_view name;     // velpdf's job-retention value
  std::string_view keyword;  // the PPD's JobRetention keyword
  std::string_view text;     // the PPD's text of the choice
};

// The modes that keep a job on the printer's disk, in the Job Retention dialog's order (without
// "off", which keeps nothing).
[[nodiscard]] const std::vector<RetentionModeName>& RetentionModes();

}  // namespace vel::vocabulary
