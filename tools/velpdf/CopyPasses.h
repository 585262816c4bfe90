// The passes a job's copies print in: a printer takes at most so many copies a job (its limit,
// which the driver asks of the printer's configuration), so a job of more prints its pages
// again, each pass a document of its own, until every copy asked has printed.
#pragma once

#include <algorithm>
#include <vector>

namespace vel::velpdf {

// The copies of each pass: the limit's worth while more remain, then the rest (1,500 copies at a
// limit of 999: 999 and 501). A limit below 1 (a driver that tells none) prints every copy in
// one pass, as it was asked.
inline std::vector<int> CopyPasses(int copies, int limit) {
  std::vector<int> passes;
  if (copies < 1) copies = 1;
  if (limit < 1) limit = copies;
  for (int left = copies; left > 0; left -= std::min(left, limit)) {
    passes.push_back(std::min(left, limit));
  }
  return passes;
}

}  // namespace vel::velpdf
