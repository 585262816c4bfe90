// The statements of a job file and the options each takes: looked up by name, and the options
// of a line checked and read into a statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/velprint/JobFile.h"
#include "tools/velprint/JobTokens.h"

namespace vel::velprint::syntax {

struct OptionSpec;

// A verb's options side by side in memory, looked up by a walk that mostly compares lengths.
struct OptionEntry {
  std::string_view name;
  const OptionSpec* spec;
};
using OptionList = std::vector<OptionEntry>;

// Every verb with its options (null for a verb of positional operands only), side by side in
// memory: a small standard hash table walks a list of nodes and compares every key in full.
struct VerbEntry {
  std::string_view name;
  const OptionList* options;
};

// The verb's entry, or null for an unknown statement.
const VerbEntry* FindVerb(std::string_view verb);

// Splits tokens into positional operands and options; options are checked against `table`.
void TakeOptions(std::vector<Token>& tokens, const OptionList& table, Statement& statement,
                 std::vector<Token>& positional);

// Reads `dpi=X[xY]` into numbers {X, Y}, spelt in decimal.
void CheckDpi(Statement& statement);

// The parts of `text` between separators (one part when there is none).
std::vector<std::string> Split(const std::string& text, char separator);

// A list option of integers separated by commas: exactly `count` of them, each within
// [low, high].
void IntegerList(Value& value, const std::string& key, std::size_t count, std::int64_t low,
                 std::int64_t high);

// A list option of lengths: groups of `group` lengths separated by commas, the groups by
// semicolons (0 for a group of any size, at least one).
void LengthList(Value& value, const std::string& key, std::size_t group, bool several_groups);

}  // namespace vel::velprint::syntax
