// Reading a module's version block.
#include "ui/pages/GVersionInfo.h"

#include <cstring>
#include <new>

#include "platform/win32/loader.h"
#include "platform/win32/text.h"

namespace {

// The translation table is an array of 4-byte pairs (language, then code page). That is why Attach
// divides the length by 4.
constexpr char16_t kTranslationQuery[] = u"\\VarFileInfo\\Translation";
// A path that fills the buffer is truncated: the length reaches 260, and the module constructor
// then loads nothing.
constexpr DWORD kPathCapacity = 260;
constexpr DWORD kLanguageNameCapacity = 256;
// Where the fixed file information starts in each layout.
constexpr std::uint32_t kFixedOffset16 = 20;
// FixedInfo also needs the block to hold this offset plus the structure size.
constexpr std::uint32_t kFixedOffset32 = 40;

struct CodePageName {
  std::uint16_t code_page;
  const char16_t* name;
};

// GetCodePageName searches this table in order; a code page that is not listed has no name.
constexpr CodePageName kCodePageNames[] = {
    {0, u"7-bit ASCII"},
    {932, u"Windows, Japan (Shift - JIS X-0208)"},
    {949, u"Windows, Korea (Shift - KSC 5601)"},
    {950, u"Windows, Taiwan (GB5)"},
    {1200, u"Unicode"},
    {1250, u"Windows, Latin-2 (Eastern European)"},
    {1251, u"Windows, Cyrillic (Latin-6?)"},
    {1252, u"Windows, Multilingual"},
    {1253, u"Windows, Greek"},
    {1254, u"Windows, Turkish (Latin-5?)"},
    {1255, u"Windows, Hebrew"},
    {1256, u"Windows, Arabic"},
};

}  // namespace

// A failed or truncated file name leaves the object without a block.
GVersionInfo::GVersionInfo(HMODULE module) {
  char16_t path[kPathCapacity] = {};
  const DWORD length = GetModuleFileNameW(module, path, kPathCapacity);
  if (length != 0 && length < kPathCapacity) {
    Load(RWWString(path, length));
  }
}

GVersionInfo::GVersionInfo(const char16_t* file_name) {
  if (file_name != nullptr) {
    Load(RWWString(file_name));
  }
}

GVersionInfo::GVersionInfo(const RWWString& file_name) { Load(file_name); }

// The members start at their defaults, so the assignment's Clear runs on an empty object.
GVersionInfo::GVersionInfo(const GVersionInfo& other) { *this = other; }

// The block is copied byte for byte, and Attach runs again on the copy, because translations_ must
// point into this object's own block. If the allocation fails, the object keeps only the file
// name.
GVersionInfo& GVersionInfo::operator=(const GVersionInfo& other) {
  if (this == &other) {
    return *this;
  }
  Clear();
  file_name_ = other.file_name_;
  if (other.block_ == nullptr) {
    return *this;
  }
  block_.reset(new (std::nothrow) std::uint8_t[other.size_]);
  if (block_ == nullptr) {
    return *this;
  }
  std::memcpy(block_.get(), other.block_.get(), other.size_);
  size_ = other.size_;
  if (!Attach()) {
    return *this;
  }
  // The same pair as the other object.
  SelectTranslation(other.index_);
  return *this;
}

GVersionInfo::~GVersionInfo() = default;

// translations_ is reset together with block_ because it points into the block. file_name_ is
// kept.
void GVersionInfo::Clear() {
  translations_ = nullptr;
  block_.reset();
  count_ = 0;
  index_ = 0;
  current_ = Translation{};
  kind_ = kNoBlock;
  size_ = 0;
}

// The steps run in order: size, allocation, read, Attach, then the layout. Any failure empties the
// object. kind_ is decided last, replacing the default that Attach set.
std::int32_t GVersionInfo::Load(const RWWString& file_name) {
  Clear();
  file_name_ = file_name;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file_name_.Data(), &handle);
  if (size == 0) {
    return 0;
  }
  block_.reset(new (std::nothrow) std::uint8_t[size]);
  if (block_ == nullptr) {
    return 0;
  }
  if (GetFileVersionInfoW(file_name_.Data(), handle, size, block_.get()) == FALSE) {
    Clear();
    return 0;
  }
  size_ = size;
  if (!Attach()) {
    return 0;
  }
  DWORD binary_type = 0;
  // A file the platform can classify gives the 32-bit layout only for a 32-bit image; every other
  // binary type gives the 16-bit layout.
  if (GetBinaryTypeW(file_name_.Data(), &binary_type) != FALSE) {
    kind_ = binary_type == SCS_32BIT_BINARY ? kLayout32 : kLayout16;
  } else {
    // The block's own type word: 0 (binary) or 1 (text) belongs to the 32-bit layout.
    const std::uint16_t type = size_ >= 6 ? static_cast<std::uint16_t>(block_[4] | block_[5] << 8)
                                          : 0xFFFF;
    kind_ = type <= 1 ? kLayout32 : kLayout16;
  }
  return 1;
}

bool GVersionInfo::Attach() {
  LPVOID value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block_.get(), kTranslationQuery, &value, &length) == FALSE ||
      value == nullptr) {
    Clear();
    return false;
  }
  translations_ = static_cast<const std::uint16_t*>(value);
  // A table of 8 bytes gives two pairs. A zero-length table leaves the count at 0 and the pair
  // zeroed, yet still counts as attached.
  count_ = static_cast<std::int32_t>(length / 4);
  index_ = 0;
  current_ = Translation{};
  if (count_ > 0) {
    GetTranslation(current_, 0);
  }
  // Only a block not yet classified gets this default. Load classifies it afterwards.
  if (kind_ == kNoBlock) {
    kind_ = kLayout32;
  }
  return true;
}

// The pair is fetched before anything changes, so a failure leaves index_ and current_ as they
// were.
std::int32_t GVersionInfo::SelectTranslation(std::int32_t index) {
  Translation pair;
  if (index < 0 || index >= count_ || GetTranslation(pair, index) == 0) {
    return 0;
  }
  index_ = index;
  current_ = pair;
  return 1;
}

// A negative index returns the current pair whenever a block exists, even when the table is empty.
std::int32_t GVersionInfo::GetTranslation(Translation& out, std::int32_t index) const {
  if (index < 0) {
    if (block_ == nullptr) {
      return 0;
    }
    out = current_;
    return 1;
  }
  if (translations_ == nullptr || index >= count_) {
    return 0;
  }
  // The table need not be aligned inside the block.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(translations_) + 4 * index;
  out.language = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  out.code_page = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
  return 1;
}

std::int32_t GVersionInfo::GetStringValue(RWWString& out, const char16_t* key) const {
  out = RWWString();
  if (block_ == nullptr || key == nullptr) {
    return 0;
  }
  // Each half is printed as four hex digits: language 0x0007 with code page 0x0001 gives the
  // segment 00070001. wnsprintfW cuts the query at 300 characters, including the terminator.
  char16_t query[300] = {};
  wnsprintfW(query, 300, u"\\StringFileInfo\\%04X%04X\\%s", current_.language,
             current_.code_page, key);
  LPVOID value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block_.get(), query, &value, &length) == FALSE || value == nullptr) {
    return 0;
  }
  // The length counts the terminating NUL; the value may be unaligned.
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  // Copying stops at the first NUL. A value holding only the terminator therefore gives an empty
  // string with result 1.
  for (UINT i = 0; i < length; ++i) {
    const auto c = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (c == 0) {
      break;
    }
    out.Append(c);
  }
  return 1;
}

// The getters' results are ignored. A missing key leaves its member empty, and the call still
// answers 1.
std::int32_t GVersionInfo::GetAllStrings(Strings& out, std::int32_t index) {
  out = Strings{};
  if (SelectTranslation(index) == 0) {
    return 0;
  }
  GetComments(out.comments);
  GetCompanyName(out.company_name);
  GetFileDescription(out.file_description);
  GetFileVersion(out.file_version);
  GetInternalName(out.internal_name);
  GetLegalCopyright(out.legal_copyright);
  GetLegalTrademarks(out.legal_trademarks);
  GetOriginalFilename(out.original_filename);
  GetPrivateBuild(out.private_build);
  GetProductName(out.product_name);
  GetProductVersion(out.product_version);
  GetSpecialBuild(out.special_build);
  return 1;
}

// The offset depends on the layout. For kLayout32 the block must hold at least 40 + 52 = 92 bytes,
// or the answer is null.
const VS_FIXEDFILEINFO* GVersionInfo::FixedInfo() const {
  std::uint32_t offset = 0;
  if (kind_ == kLayout16) {
    offset = kFixedOffset16;
  } else if (kind_ == kLayout32) {
    offset = kFixedOffset32;
  } else {
    return nullptr;
  }
  if (block_ == nullptr || size_ < offset + sizeof(VS_FIXEDFILEINFO)) {
    return nullptr;
  }
  return reinterpret_cast<const VS_FIXEDFILEINFO*>(block_.get() + offset);
}

// Copies the structure out, so the caller's copy outlives later changes to the block.
std::int32_t GVersionInfo::GetFixedInfo(VS_FIXEDFILEINFO& out) const {
  const VS_FIXEDFILEINFO* info = FixedInfo();
  if (info == nullptr) {
    return 0;
  }
  std::memcpy(&out, info, sizeof(out));
  return 1;
}

std::int32_t GVersionInfo::GetLanguageName(RWWString& out, std::uint16_t language) {
  out = RWWString();
  char16_t buffer[kLanguageNameCapacity] = {};
  // The returned length excludes the terminator. The clamp to 255 keeps the copy inside the
  // buffer.
  const DWORD length = VerLanguageNameW(language, buffer, kLanguageNameCapacity);
  if (length == 0) {
    return 0;
  }
  out = RWWString(buffer, std::min<DWORD>(length, kLanguageNameCapacity - 1));
  return 1;
}

std::int32_t GVersionInfo::GetCodePageName(RWWString& out, std::uint16_t code_page) {
  for (const CodePageName& entry : kCodePageNames) {
    if (entry.code_page == code_page) {
      out = RWWString(entry.name);
      return 1;
    }
  }
  out = RWWString();
  return 0;
}
