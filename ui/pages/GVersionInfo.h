// GVersionInfo: the version block of a module file, read through the platform's version calls:
// its translations (language id and code page pairs), the fixed file information and the
// string-file-info values, with the names of languages and code pages.
//
// Every query on an object without a block answers 0 and an empty string.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/PlatformTypes.h"
#include "platform/win32/winver.h"
#include "rw/RWWString.h"

class GVersionInfo {
 public:
  // The layout of the block, which places the fixed file information.
  enum BlockKind : std::int32_t { kNoBlock = 0, kLayout16 = 1, kLayout32 = 2 };

  struct Translation {
    std::uint16_t language = 0;
    std::uint16_t code_page = 0;
  };

  // The twelve string values in their order.
  struct Strings {
    RWWString comments;
    RWWString company_name;
    RWWString file_description;
    RWWString file_version;
    RWWString internal_name;
    RWWString legal_copyright;
    RWWString legal_trademarks;
    RWWString original_filename;
    RWWString private_build;
    RWWString product_name;
    RWWString product_version;
    RWWString special_build;
  };

  GVersionInfo() = default;
  // The file of a loaded module (GetModuleFileNameW into 260 characters).
  explicit GVersionInfo(HMODULE module);
  explicit GVersionInfo(const char16_t* file_name);
  explicit GVersionInfo(const RWWString& file_name);
  GVersionInfo(const GVersionInfo& other);
  GVersionInfo& operator=(const GVersionInfo& other);
  ~GVersionInfo();

  // Empties the object and reads the file's block: 1 when a block with translations is held.
  std::int32_t Load(const RWWString& file_name);

  std::int32_t TranslationCount() const { return count_; }
  std::int32_t CurrentIndex() const { return index_; }
  BlockKind Kind() const { return kind_; }
  std::uint32_t BlockSize() const { return size_; }
  const RWWString& FileName() const { return file_name_; }

  // Makes pair `index` the current one: 1, or 0 (and no change) outside 0 .. count - 1.
  std::int32_t SelectTranslation(std::int32_t index);
  // Pair `index`, or the current pair for a negative index: 1, or 0 outside the table.
  std::int32_t GetTranslation(Translation& out, std::int32_t index = -1) const;

  // "\StringFileInfo\<language><code page>\<key>" of the current pair: 1 when found (also when
  // the value is empty), else 0 with an empty string.
  std::int32_t GetStringValue(RWWString& out, const char16_t* key) const;
  // Selects pair `index` and reads the twelve keys: 1 when the pair exists.
  std::int32_t GetAllStrings(Strings& out, std::int32_t index);
  std::int32_t GetComments(RWWString& out) const { return GetStringValue(out, u"Comments"); }
  std::int32_t GetCompanyName(RWWString& out) const {
    return GetStringValue(out, u"CompanyName");
  }
  std::int32_t GetFileDescription(RWWString& out) const {
    return GetStringValue(out, u"FileDescription");
  }
  std::int32_t GetFileVersion(RWWString& out) const {
    return GetStringValue(out, u"FileVersion");
  }
  std::int32_t GetInternalName(RWWString& out) const {
    return GetStringValue(out, u"InternalName");
  }
  std::int32_t GetLegalCopyright(RWWString& out) const {
    return GetStringValue(out, u"LegalCopyright");
  }
  std::int32_t GetLegalTrademarks(RWWString& out) const {
    return GetStringValue(out, u"LegalTrademarks");
  }
  std::int32_t GetOriginalFilename(RWWString& out) const {
    return GetStringValue(out, u"OriginalFilename");
  }
  std::int32_t GetPrivateBuild(RWWString& out) const {
    return GetStringValue(out, u"PrivateBuild");
  }
  std::int32_t GetProductName(RWWString& out) const {
    return GetStringValue(out, u"ProductName");
  }
  std::int32_t GetProductVersion(RWWString& out) const {
    return GetStringValue(out, u"ProductVersion");
  }
  std::int32_t GetSpecialBuild(RWWString& out) const {
    return GetStringValue(out, u"SpecialBuild");
  }

  // The 52-byte fixed file information: 1, or 0 (out untouched) without a block.
  std::int32_t GetFixedInfo(VS_FIXEDFILEINFO& out) const;
  // Inside the held block, or null.
  const VS_FIXEDFILEINFO* FixedInfo() const;
  bool Is32BitLayout() const { return kind_ == kLayout32; }

  // VerLanguageNameW's name of the language (cut at 255 characters): 1, or 0 with an empty
  // string when the platform knows no name.
  static std::int32_t GetLanguageName(RWWString& out, std::uint16_t language);
  // The name of one of the code pages the driver's texts come in: 1, or 0 with an empty string.
  static std::int32_t GetCodePageName(RWWString& out, std::uint16_t code_page);

 private:
  void Clear();
  // Finds the translation table in the held block and sets the count, pair and kind; empties the
  // object when the block has none.
  bool Attach();

  const std::uint16_t* translations_ = nullptr;
  std::unique_ptr<std::uint8_t[]> block_;
  RWWString file_name_;
  std::int32_t count_ = 0;
  std::int32_t index_ = 0;
  Translation current_;
  BlockKind kind_ = kNoBlock;
  std::uint32_t size_ = 0;
};
