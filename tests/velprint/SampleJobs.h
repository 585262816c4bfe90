// What the velprint tests share: reading a file whole, the sample jobs in name order and the
// folders of the faces they name.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"

namespace vel::velprint {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders of the TrueType faces the samples name by file name (velprint --fonts).
inline std::vector<std::string> SampleFontFolders() {
  std::vector<std::string> folders;
  std::string path = VEL_SAMPLE_FONT_PATH;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    if (end > start) {
      folders.push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return folders;
}

inline std::vector<std::filesystem::path> SampleJobs() {
  std::vector<std::filesystem::path> samples;
  for (const auto& entry : std::filesystem::directory_iterator(VEL_SAMPLES_DIR)) {
    if (entry.path().extension() == ".vjob") {
      samples.push_back(entry.path());
    }
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

}  // namespace vel::velprint
