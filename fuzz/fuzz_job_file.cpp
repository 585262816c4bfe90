// Fuzz target: the job-file reader. Every input either parses or gives one positioned error;
// what parses must give the same job again from its canonical form. Read statement by statement,
// the input gives the same statements, or the same error; read whole by lines, the same job.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "tools/velprint/JobFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto job = vel::velprint::ParseJob(text, "fuzz.vjob", &error);
  std::istringstream in(text);
  vel::velprint::JobReader reader(in, "fuzz.vjob");
  vel::velprint::Job streamed;
  while (const vel::velprint::Statement* statement = reader.Next()) {
    streamed.statements.push_back(*statement);
  }
  if (job ? !reader.Error().empty() ||
                vel::velprint::CanonicalText(streamed) != vel::velprint::CanonicalText(*job)
          : reader.Error() != error) {
    std::abort();
  }
  // Read whole through the bounded line reader, the text parses as it does from memory.
  std::istringstream whole(text);
  std::string read_error;
  const std::optional<std::string> read = vel::velprint::ReadJobText(whole, "fuzz.vjob", &read_error);
  std::string whole_error;
  const auto read_job =
      read ? vel::velprint::ParseJob(*read, "fuzz.vjob", &whole_error) : std::nullopt;
  if (read_job.has_value() != job.has_value() ||
      (job && vel::velprint::CanonicalText(*read_job) != vel::velprint::CanonicalText(*job))) {
    std::abort();
  }
  if (!job) {
    if (error.rfind("fuzz.vjob:", 0) != 0) {
      std::abort();
    }
    return 0;
  }
  std::string canonical = vel::velprint::CanonicalText(*job);
  auto again = vel::velprint::ParseJob(canonical, "fuzz.vjob", &error);
  if (!again || vel::velprint::CanonicalText(*again) != canonical) {
    std::abort();
  }
  return 0;
}
