// Call log and failure switches of the stand-in platform.
#include "platform/CallLog.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace vel::platform {
namespace {

// One switch per function name: how many calls to let through first, then how many to fail, where
// a negative count never runs out.
struct Failure {
  int skip = 0;
  int count = 0;
};

struct State {
  std::mutex mutex;
  std::deque<std::string> lines;
  std::map<std::string, Failure, std::less<>> failures;
  // Lets ShouldFail skip the mutex while no switch is set; it is written only under the mutex.
  std::atomic<bool> any_failures{false};
};

// Never destroyed: stand-ins may be called from static destructors and exit handlers.
State& GetState() {
  static State* state = new State;
  return *state;
}

}  // namespace

void LogCall(std::string line) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Drops the oldest line before appending, so the log never holds more than kCallLogLines lines.
  if (state.lines.size() >= kCallLogLines) {
    state.lines.pop_front();
  }
  state.lines.push_back(std::move(line));
}

std::vector<std::string> CallLogSnapshot() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return {state.lines.begin(), state.lines.end()};
}

void ClearCallLog() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Gives the memory back too: a cleared log holds nothing of what it held.
  std::deque<std::string>().swap(state.lines);
}

void FailCalls(const std::string& function, int skip, int count) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Setting a name again replaces its skip and count rather than adding to them.
  state.failures[function] = Failure{skip, count};
  state.any_failures.store(true, std::memory_order_release);
}

void ClearFailures() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.failures.clear();
  state.any_failures.store(false, std::memory_order_release);
}

bool ShouldFail(std::string_view function) {
  State& state = GetState();
  if (!state.any_failures.load(std::memory_order_acquire)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.failures.find(function);
  if (it == state.failures.end()) {
    return false;
  }
  Failure& failure = it->second;
  // Example: FailCalls("TlsAlloc", 2, 1) gives false, false, true, then false for every later
  // call.
  if (failure.skip > 0) {
    --failure.skip;
    return false;
  }
  // A spent switch, or one set with count 0, lets every call through.
  if (failure.count == 0) {
    return false;
  }
  // A negative count is never decremented, so every call after the skipped ones fails.
  if (failure.count > 0) {
    --failure.count;
  }
  return true;
}

}  // namespace vel::platform
