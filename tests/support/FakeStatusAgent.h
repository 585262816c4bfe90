// A stand-in for the printer maker's status agent: a window of class "orbag" that takes the
// registered message "ORBAG_CLIENT_REQUEST" and, on the update request (lparam 1), writes its
// table of answers into the printer's data, as the agent does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace vel::test {

struct FakeAgentAnswer {
  std::u16string name;
  DWORD type = 4;  // REG_DWORD
  std::vector<std::uint8_t> bytes;
};

FakeAgentAnswer AnswerNumber(const std::u16string& name, std::uint32_t value);
FakeAgentAnswer AnswerText(const std::u16string& name, const std::u16string& text);
FakeAgentAnswer AnswerBytes(const std::u16string& name, const std::vector<std::uint8_t>& bytes);

struct FakeAgentOptions {
  std::u16string printer;
  std::vector<FakeAgentAnswer> answers;
  // A request (lparam) the agent refuses with a non-zero answer; 0 refuses none.
  LPARAM refuse = 0;
};

// Creates the agent's window on the calling thread (replacing an earlier one).
void StartFakeStatusAgent(const FakeAgentOptions& options);
// Destroys the window.
void StopFakeStatusAgent();
// The requests (lparam) the agent received since it started.
std::vector<LPARAM> FakeAgentRequests();

}  // namespace vel::test
