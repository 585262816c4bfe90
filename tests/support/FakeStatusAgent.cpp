// The window of the stand-in status agent.
#include "tests/support/FakeStatusAgent.h"

#include "platform/spooler/PrinterStore.h"
#include "platform/win32/user/winuser.h"

namespace vel::test {
namespace {

constexpr char16_t kClass[] = u"orbag";

FakeAgentOptions g_options;
std::vector<LPARAM> g_requests;
HWND g_window = nullptr;

LRESULT CALLBACK AgentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Registered once, on the first message the window receives.
  static const UINT request_message = RegisterWindowMessageW(u"ORBAG_CLIENT_REQUEST");
  // Only requests with wparam 3 are handled; every other message goes to the default procedure.
  if (message != request_message || wparam != 3) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Every request is recorded, including ones that are then refused.
  g_requests.push_back(lparam);
  // Because 0 means "refuse none", a request with lparam 0 can never be refused.
  if (g_options.refuse != 0 && lparam == g_options.refuse) {
    return 1;
  }
  // Only the update request writes the answers, in the order given, each with its own type.
  if (lparam == 1) {
    for (const FakeAgentAnswer& answer : g_options.answers) {
      vel::platform::spooler::SetPrinterDataValue(g_options.printer, answer.name, answer.type,
                                                  answer.bytes.data(), answer.bytes.size());
    }
  }
  return 0;
}

}  // namespace

// Little-endian with type 4; for example, 0x01020304 becomes 04 03 02 01.
FakeAgentAnswer AnswerNumber(const std::u16string& name, std::uint32_t value) {
  return {name, 4,
          {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
           static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

// Each UTF-16 unit is stored low byte first with type 1, and no terminator is appended.
FakeAgentAnswer AnswerText(const std::u16string& name, const std::u16string& text) {
  FakeAgentAnswer answer{name, 1, {}};
  for (char16_t c : text) {
    answer.bytes.push_back(static_cast<std::uint8_t>(c));
    answer.bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return answer;
}

// The bytes are stored unchanged with type 3.
FakeAgentAnswer AnswerBytes(const std::u16string& name, const std::vector<std::uint8_t>& bytes) {
  return {name, 3, bytes};
}

void StartFakeStatusAgent(const FakeAgentOptions& options) {
  StopFakeStatusAgent();
  // The class is registered once per process, and the result is ignored. A failed registration
  // shows only as CreateWindowExW returning null.
  static const bool registered = [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &AgentProc;
    window_class.lpszClassName = kClass;
    return RegisterClassW(&window_class) != 0;
  }();
  (void)registered;
  g_options = options;
  g_requests.clear();
  // The window is created on the calling thread, so the agent's messages are handled on that
  // thread.
  g_window = CreateWindowExW(0, kClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                             nullptr);
}

// Does nothing when no window exists. The recorded requests are kept, so tests can still read
// them.
void StopFakeStatusAgent() {
  if (g_window != nullptr) {
    DestroyWindow(g_window);
    g_window = nullptr;
  }
}

// Returns a copy of the list. The list has no lock, so it is meant to be read on the agent's
// thread.
std::vector<LPARAM> FakeAgentRequests() { return g_requests; }

}  // namespace vel::test
