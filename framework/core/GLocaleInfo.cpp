// GLocaleInfo.
#include "framework/core/GLocaleInfo.h"

#include <type_traits>

#include "framework/core/ClassIdentity.h"
#include "framework/core/ClassVersion.h"
#include "framework/core/FrameworkIds.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace {

// A stored key name paired with the value a new locale starts with. The entries are looked up by
// the Number and Text enumerators, and SetDefaults uses them by index, so the array order decides
// which field gets which default.
struct NumberField {
  const char* key;
  std::int32_t dflt;
};
struct TextField {
  const char* key;
  const char* dflt;
};

// The size is fixed at kNumberCount, so an extra entry fails to compile, while a missing one is
// zero-filled (a null key and a default of 0).
constexpr NumberField kNumbers[GLocaleInfo::kNumberCount] = {
    {"iCountry", 1}, {"iCurrDigits", 2}, {"iCurrency", 0}, {"iDate", 0},
    {"iDigits", 2},  {"iLZero", 1},      {"iMeasure", 1},  {"iNegCurr", 1},
    {"iTime", 0},    {"iTLZero", 0},     {"Locale", 409},
};

// The order must follow the Text enumeration, as with kNumbers; texts_[i] takes kTexts[i].dflt.
constexpr TextField kTexts[GLocaleInfo::kTextCount] = {
    {"s1159", "AM"},        {"s2359", "PM"},
    {"sCountry", "United States"}, {"sCurrency", "$"},
    {"sDate", "/"},         {"sDecimal", "."},
    {"sLanguage", "ENU"},   {"sList", ","},
    {"sLongDate", "dddd, MMMM dd, yyyy"}, {"sShortDate", "M/d/yy"},
    {"sThousand", ","},     {"sTime", ":"},
};

// The stream carries the number as an unsigned long, which is cut to 32 bits and read back as
// signed, so a saved -1 (written as 0xFFFFFFFF) comes back as -1. Success is judged from the
// stream's state after the Get, so any earlier failure on the stream also answers false.
bool ReadNumber(RWVirtualInStream& stream, std::int32_t& value) {
  unsigned long stored = 0;
  stream.Get(stored);
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(stored));
  return stream.Good() != 0;
}

// Only the file's own Read result decides success; on failure the value is left untouched.
bool ReadNumber(RWBinaryFile& file, std::int32_t& value) {
  unsigned int stored = 0;
  if (!file.Read(stored)) {
    return false;
  }
  value = static_cast<std::int32_t>(stored);
  return true;
}

// The text may be partly changed when the read fails; Restore only passes locals here, so the
// object's own texts are never touched.
bool ReadText(RWVirtualInStream& stream, RWCString& text) {
  text.RestoreFrom(stream);
  return stream.Good() != 0;
}

bool ReadText(RWBinaryFile& file, RWCString& text) {
  return text.RestoreFrom(file);
}

}  // namespace

// Both constructors fill every field from the tables, so an object that is never restored still
// has the defaults.
GLocaleInfo::GLocaleInfo() {
  SetDefaults();
}

GLocaleInfo::GLocaleInfo(std::uint32_t key) : GBaseObject(key) {
  SetDefaults();
}

void GLocaleInfo::SetDefaults() {
  for (int i = 0; i < kNumberCount; ++i) {
    numbers_[i] = kNumbers[i].dflt;
  }
  for (int i = 0; i < kTextCount; ++i) {
    texts_[i] = kTexts[i].dflt;
  }
}

// A null text is stored as the empty string, so texts_ never holds null.
void GLocaleInfo::SetText(Text which, const char* text) {
  texts_[which] = text != nullptr ? text : "";
}

// These static lookups do not check their range: `which` must be below kNumberCount, respectively
// kTextCount.
const char* GLocaleInfo::NumberKey(Number which) {
  return kNumbers[which].key;
}

std::int32_t GLocaleInfo::NumberDefault(Number which) {
  return kNumbers[which].dflt;
}

const char* GLocaleInfo::TextKey(Text which) {
  return kTexts[which].key;
}

const char* GLocaleInfo::TextDefault(Text which) {
  return kTexts[which].dflt;
}

VEL_DEFINE_CLASS(GLocaleInfo, GBaseObject)

std::uint32_t GLocaleInfo::StoredByteCount() const {
  // Each number adds 4 bytes and each text adds a 4-byte length plus its bytes. For example, the
  // default "AM" adds 6.
  std::uint32_t count = GBaseObject::StoredByteCount() + vel::kClassVersionSize + 4 * kNumberCount;
  for (const RWCString& text : texts_) {
    count += 4 + static_cast<std::uint32_t>(text.Length());
  }
  return count;
}

// Equal when both have the same class, the base parts are equal, and every number and every text
// matches in turn.
bool GLocaleInfo::IsSameKey(const GBaseObject* other) const {
  if (other == this) {
    return true;
  }
  if (other == nullptr || other->IsA() != IsA() || !GBaseObject::IsSameKey(other)) {
    return false;
  }
  const auto* locale = static_cast<const GLocaleInfo*>(other);
  for (int i = 0; i < kNumberCount; ++i) {
    if (numbers_[i] != locale->numbers_[i]) {
      return false;
    }
  }
  for (int i = 0; i < kTextCount; ++i) {
    if (!(texts_[i] == locale->texts_[i])) {
      return false;
    }
  }
  return true;
}

// The fields are taken only when the whole record was read, so a cut restore leaves the object as
// it was.
template <typename Carrier>
void GLocaleInfo::Restore(Carrier& carrier) {
  GBaseObject::RestoreContents(carrier);
  if (!vel::CarrierGood(carrier) || !vel::ReadClassVersion(carrier)) {
    return;
  }
  // The record is read into locals first; the members are assigned only once every number and text
  // has been read.
  std::int32_t numbers[kNumberCount];
  RWCString texts[kTextCount];
  for (std::int32_t& number : numbers) {
    if (!ReadNumber(carrier, number)) {
      vel::FailCarrier(carrier);
      return;
    }
  }
  for (RWCString& text : texts) {
    if (!ReadText(carrier, text)) {
      vel::FailCarrier(carrier);
      return;
    }
  }
  for (int i = 0; i < kNumberCount; ++i) {
    numbers_[i] = numbers[i];
  }
  for (int i = 0; i < kTextCount; ++i) {
    texts_[i] = texts[i];
  }
}

void GLocaleInfo::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void GLocaleInfo::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Each number is written as an unsigned long of its 32-bit pattern, which is the form ReadNumber
// undoes.
void GLocaleInfo::SaveContents(RWVirtualOutStream& stream) const {
  GBaseObject::SaveContents(stream);
  vel::WriteClassVersion(stream);
  for (const std::int32_t number : numbers_) {
    stream.Put(static_cast<unsigned long>(static_cast<std::uint32_t>(number)));
  }
  for (const RWCString& text : texts_) {
    text.SaveOn(stream);
  }
}

// The binary save stops at the first write that fails, so later fields are not written.
void GLocaleInfo::SaveContents(RWBinaryFile& file) const {
  GBaseObject::SaveContents(file);
  vel::WriteClassVersion(file);
  for (const std::int32_t number : numbers_) {
    if (!file.Write(static_cast<unsigned int>(number))) {
      return;
    }
  }
  for (const RWCString& text : texts_) {
    if (!text.SaveOn(file)) {
      return;
    }
  }
}
