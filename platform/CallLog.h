// Call log and failure switches shared by every stand-in of the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::platform {

// Appends one line to the process-wide log of stand-in calls. Tests read it to see what the
// system asked of the platform (a message box's caption and text, a debug print, ...). The log
// keeps the latest kCallLogLines lines only, dropping the oldest: a long job (a booklet maps
// dozens of files a page) or a fuzzing run would otherwise keep every call it ever made.
void LogCall(std::string line);

inline constexpr std::size_t kCallLogLines = 16384;

// A copy of the lines logged since the last ClearCallLog (the latest kCallLogLines of them),
// oldest first.
std::vector<std::string> CallLogSnapshot();

void ClearCallLog();

// Failure switches, keyed by the stand-in function's name ("TlsAlloc", "EngCreateSemaphore").
// FailCalls(name, skip, count) lets `skip` calls through and then fails the next `count` calls
// (count -1: every later call). ShouldFail is what a stand-in asks before doing its work.
// While no switch is set, ShouldFail answers without taking a lock.
void FailCalls(const std::string& function, int skip, int count);
void ClearFailures();
bool ShouldFail(std::string_view function);

}  // namespace vel::platform
