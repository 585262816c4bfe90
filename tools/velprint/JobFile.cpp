// The job's values, options and statements, and the conversion of lengths to device pixels.
#include "tools/velprint/JobFile.h"

#include <cmath>

namespace vel::velprint {

// When no list was made, the result is one shared static empty vector, so asking for it never
// allocates.
const std::vector<std::int64_t>& Value::Numbers() const {
  static const std::vector<std::int64_t> kNone;
  return lists_.Get() != nullptr ? lists_.Get()->numbers : kNone;
}

const std::vector<Length>& Value::Lengths() const {
  static const std::vector<Length> kNone;
  return lists_.Get() != nullptr ? lists_.Get()->lengths : kNone;
}

// memory_ stays null here, so the copy's map lives in default memory whatever pool the other map
// used.
Options::Options(const Options& other) {
  if (other.map_ != nullptr) {
    map_ = std::pmr::polymorphic_allocator<Map>(Memory()).new_object<Map>(*other.map_);
  }
}

Options& Options::operator=(const Options& other) {
  if (this != &other) {
    // Drop frees the old map through Memory(), so it must run before memory_ is reset; the other
    // order would free pool memory through the default resource.
    Drop();
    memory_ = nullptr;
    if (other.map_ != nullptr) {
      map_ = std::pmr::polymorphic_allocator<Map>(Memory()).new_object<Map>(*other.map_);
    }
  }
  return *this;
}

Options& Options::operator=(Options&& other) noexcept {
  if (this != &other) {
    Drop();
    // The map moves with the resource it was allocated from, so this object's later Drop frees it
    // in the right memory.
    map_ = std::exchange(other.map_, nullptr);
    memory_ = other.memory_;
  }
  return *this;
}

void Options::Drop() noexcept {
  if (map_ != nullptr) {
    std::pmr::polymorphic_allocator<Map>(Memory()).delete_object(map_);
    map_ = nullptr;
  }
}

Options::Map& Options::Make() {
  if (map_ == nullptr) {
    map_ = std::pmr::polymorphic_allocator<Map>(Memory()).new_object<Map>();
  }
  return *map_;
}

const Options::Map& Options::Read() const {
  static const Map kNone;
  return map_ != nullptr ? *map_ : kNone;
}

Options::iterator Options::find(std::string_view key) {
  return map_ != nullptr ? map_->find(key) : end();
}

Options::iterator Options::end() {
  // Without a map, the end of an empty map that nothing ever changes.
  static Map none;
  return map_ != nullptr ? map_->end() : none.end();
}

// As with std::map, a missing key is inserted with a default Value (kWord, empty text), and the
// map is made first if there is none.
Value& Options::operator[](std::string_view key) {
  Map& map = Make();
  auto it = map.find(key);
  if (it == map.end()) {
    it = map.emplace(std::string(key), Value()).first;
  }
  return it->second;
}

const std::vector<PathElement>& Statement::Path() const {
  static const std::vector<PathElement> kNone;
  return shapes_.Get() != nullptr ? shapes_.Get()->path : kNone;
}

const std::vector<std::vector<Length>>& Statement::Rects() const {
  static const std::vector<std::vector<Length>> kNone;
  return shapes_.Get() != nullptr ? shapes_.Get()->rects : kNone;
}

// For example, 1pt at 600 dpi is 8.333 pixels and becomes 8; 2.5 pixels becomes 3 and -2.5 becomes
// -3.
std::optional<std::int32_t> ToPixels(const Length& length, std::uint32_t dpi) {
  double pixels = length.value;
  switch (length.unit) {
    case Unit::kPixels: break;
    case Unit::kInch: pixels = length.value * dpi; break;
    case Unit::kMm: pixels = length.value * dpi / 25.4; break;
    case Unit::kPoint: pixels = length.value * dpi / 72.0; break;
  }
  // Half away from zero; a tiny tolerance keeps 25.4mm at exactly one inch.
  double rounded = std::round(pixels * 1e6) / 1e6;
  rounded = std::round(rounded);
  // The negated test also refuses NaN and infinity, because NaN compares false with everything.
  if (!(std::fabs(rounded) <= kMaxCoordinate)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace vel::velprint
