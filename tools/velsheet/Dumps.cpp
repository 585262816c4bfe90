// Stable text of DEVMODE records, settings composites and printer data.
#include "tools/velsheet/Dumps.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "common/DevModeLayout.h"
#include "common/PrinterDataFormat.h"
#include "framework/core/ForEachChild.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GBinaryData.h"
#include "framework/core/GEnumAttribute.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GSelectionString.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/WideText.h"
#include "rw/RWCollectable.h"
#include "rw/RWError.h"
#include "rw/RWVirtualStream.h"
#include "rw/RWWString.h"

namespace vel::velsheet {

namespace spooler = vel::platform::spooler;
namespace dm = vel::devmode;

namespace {

std::string Indent(int indent) { return std::string(static_cast<std::size_t>(indent), ' '); }

// A text in double quotes with \" \\ and \xNN escapes for controls and bytes outside ASCII
// printables (the UTF-8 bytes of other characters).
std::string Quote(std::string_view text) {
  // The loop works on bytes, not characters, so the text a"é gives "a\"\xC3\xA9", with each UTF-8
  // byte of é escaped on its own.
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Eight bytes hold the four characters of \xNN and the terminating NUL.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  // The * width takes its digit count from the argument, so Hex(0x1A, 4) gives "0x001A", and a
  // value wider than that is printed in full rather than cut.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Reads of a record that may be shorter than the field: nullopt past its end.
class RecordReader {
 public:
  RecordReader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  // Comparing against size_ - offset only after offset <= size_ holds keeps offset + width from
  // overflowing for large offsets.
  bool Has(std::size_t offset, std::size_t width) const {
    return offset <= size_ && width <= size_ - offset;
  }
  std::optional<std::uint32_t> Unsigned(std::size_t offset, std::size_t width) const {
    if (!Has(offset, width)) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    // The value is little-endian and is built from the highest byte down, so the bytes 34 12 give
    // 0x1234.
    for (std::size_t i = width; i > 0; --i) {
      value = (value << 8) | bytes_[offset + i - 1];
    }
    return value;
  }
  std::optional<std::int32_t> Short(std::size_t offset) const {
    auto value = Unsigned(offset, 2);
    if (!value) {
      return std::nullopt;
    }
    // The two bytes are sign-extended, so FF FF reads as -1, not 65535.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value));
  }
  // A wide name of `chars` characters, up to its first NUL.
  std::optional<std::string> Name(std::size_t offset, std::size_t chars) const {
    // The whole fixed-width field must lie within the record, even when the name ends early at a
    // NUL.
    if (!Has(offset, chars * 2)) {
      return std::nullopt;
    }
    std::u16string name;
    for (std::size_t i = 0; i < chars; ++i) {
      // Each character is one little-endian UTF-16 code unit.
      const char16_t c = static_cast<char16_t>(bytes_[offset + 2 * i] |
                                               (bytes_[offset + 2 * i + 1] << 8));
      if (c == 0) {
        break;
      }
      name += c;
    }
    return vel::platform::ToUtf8(name);
  }
  const std::uint8_t* At(std::size_t offset) const { return bytes_ + offset; }
  std::size_t Size() const { return size_; }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
};

struct FieldBit {
  std::uint32_t bit;
  const char* name;
};
// These are the dmFields bits shown by name; any set bit outside this table is shown in hex
// instead.
constexpr FieldBit kFieldBits[] = {
    {0x1, "ORIENTATION"},     {0x2, "PAPERSIZE"},    {0x4, "PAPERLENGTH"},
    {0x8, "PAPERWIDTH"},      {0x10, "SCALE"},       {0x100, "COPIES"},
    {0x200, "DEFAULTSOURCE"}, {0x400, "PRINTQUALITY"}, {0x800, "COLOR"},
    {0x1000, "DUPLEX"},       {0x2000, "YRESOLUTION"}, {0x4000, "TTOPTION"},
    {0x8000, "COLLATE"},      {0x10000, "FORMNAME"},
};

// Names are joined by '|' and unknown bits follow as one hex number, so 0x20101 gives
// "ORIENTATION|COPIES|0x00020000".
std::string FieldNames(std::uint32_t fields) {
  std::string names;
  std::uint32_t known = 0;
  for (const FieldBit& bit : kFieldBits) {
    known |= bit.bit;
    if ((fields & bit.bit) != 0) {
      names += names.empty() ? "" : "|";
      names += bit.name;
    }
  }
  if ((fields & ~known) != 0) {
    names += names.empty() ? "" : "|";
    names += Hex(fields & ~known, 8);
  }
  return names;
}

// The public fields after the two names, in record order: offset, width (2 or 4), name, signed.
struct PublicField {
  std::uint32_t offset;
  std::uint32_t width;
  const char* name;
  bool is_signed;
};
// Offsets count bytes from the start of the record, and every entry is a two-byte signed short
// read through Short.
constexpr PublicField kPublicFields[] = {
    {76, 2, "dmOrientation", true},    {78, 2, "dmPaperSize", true},
    {80, 2, "dmPaperLength", true},    {82, 2, "dmPaperWidth", true},
    {84, 2, "dmScale", true},          {86, 2, "dmCopies", true},
    {88, 2, "dmDefaultSource", true},  {90, 2, "dmPrintQuality", true},
    {92, 2, "dmColor", true},          {94, 2, "dmDuplex", true},
    {96, 2, "dmYResolution", true},    {98, 2, "dmTTOption", true},
    {100, 2, "dmCollate", true},
};
// The display fields lie past the form name and are read unsigned, and a record whose dmSize ends
// before them simply leaves them out.
constexpr PublicField kDisplayFields[] = {
    {166, 2, "dmLogPixels", false},     {168, 4, "dmBitsPerPel", false},
    {172, 4, "dmPelsWidth", false},     {176, 4, "dmPelsHeight", false},
    {180, 4, "dmDisplayFlags", false},  {184, 4, "dmDisplayFrequency", false},
    {188, 4, "dmICMMethod", false},     {192, 4, "dmICMIntent", false},
    {196, 4, "dmMediaType", false},     {200, 4, "dmDitherType", false},
    {204, 4, "dmReserved1", false},     {208, 4, "dmReserved2", false},
    {212, 4, "dmPanningWidth", false},  {216, 4, "dmPanningHeight", false},
};

// Callers check Has first, so the dereferences hold a value; signed fields go through Short and
// ignore width, which is 2 for every signed entry.
void FieldLine(std::string& out, const RecordReader& reader, const PublicField& field) {
  out += "  " + std::string(field.name) + " = ";
  if (field.is_signed) {
    out += std::to_string(*reader.Short(field.offset));
  } else {
    out += std::to_string(*reader.Unsigned(field.offset, field.width));
  }
  out += "\n";
}

// A listing of a settings stream of `size` bytes whose first byte 0 means empty.
void StreamListing(std::string& out, const std::uint8_t* bytes, std::size_t size, int indent) {
  // A zero first byte marks an empty stream and is checked before any restore is attempted.
  if (size == 0 || bytes[0] == 0) {
    out += Indent(indent) + "(empty)\n";
    return;
  }
  // The restored object is owned here and freed once its text has been built.
  const std::unique_ptr<GBaseObject> object(RestoreSettingsObject(bytes, size));
  if (!object) {
    out += Indent(indent) + "(damaged: no whole object record)\n";
    return;
  }
  out += SettingsText(*object, indent);
}

}  // namespace

GBaseObject* RestoreSettingsObject(const std::uint8_t* bytes, std::size_t size) {
  // GStreamReader takes a 32-bit length, so larger buffers are refused instead of being truncated.
  if (bytes == nullptr || size == 0 || size > UINT32_MAX) {
    return nullptr;
  }
  GStreamReader reader(bytes, static_cast<std::uint32_t>(size), vel::kPortableFormat);
  RWVirtualInStream* stream = reader.Stream();
  if (stream == nullptr || stream->Good() == 0) {
    return nullptr;
  }
  RWCollectable* object = nullptr;
  {
    // The bytes come from a file or the store: a bad record fails soft.
    RWSoftErrorScope outside_data;
    *stream >> object;
  }
  // A restored object of any other class is deleted here, so only GBaseObject results reach the
  // caller, who then owns them.
  auto* settings = dynamic_cast<GBaseObject*>(object);
  if (settings == nullptr) {
    delete object;
  }
  return settings;
}

// Each object gives one line with its key and what its class shows, and the first matching cast
// wins; enums, groups and unknown classes then list their children two spaces deeper, while plain
// attributes end the branch.
std::string SettingsText(const GBaseObject& object, int indent) {
  std::string line = Indent(indent) + std::to_string(object.GetKey());
  bool children = false;
  if (const auto* value = dynamic_cast<const GValueAttribute*>(&object)) {
    line += " = " + std::to_string(value->GetValue());
  } else if (const auto* range = dynamic_cast<const GRangeAttribute*>(&object)) {
    line += " = " + std::to_string(range->GetValue()) + " range " +
            std::to_string(range->GetMin()) + ".." + std::to_string(range->GetMax()) + " step " +
            std::to_string(range->GetStep());
  } else if (const auto* text = dynamic_cast<const GStringAttribute*>(&object)) {
    line += " = " + Quote(std::string_view(text->GetValue().Data(), text->GetValue().Length()));
  } else if (const auto* selection = dynamic_cast<const GSelectionString*>(&object)) {
    line += " selection " + std::to_string(selection->GetId()) + " " +
            Quote(std::string_view(selection->GetString().Data(), selection->GetString().Length()));
  } else if (const auto* binary = dynamic_cast<const GBinaryData*>(&object)) {
    line += " binary " + std::to_string(binary->GetSize()) + " bytes";
  } else if (const auto* choices = dynamic_cast<const GEnumAttribute*>(&object)) {
    const GBaseObject* current = choices->GetCurrent();
    line += current != nullptr ? " enum current " + std::to_string(current->GetKey())
                               : std::string(" enum current none");
    children = true;
  } else if (dynamic_cast<const GAttributeComposite*>(&object) != nullptr) {
    line += " group";
    children = true;
  } else {
    // An object of an unlisted class shows its IsA class id, and its children are still listed.
    line += " class " + Hex(object.IsA(), 4);
    children = true;
  }
  std::string out = line + "\n";
  if (children) {
    vel::ForEachChild(&object, [&](const GBaseObject* child) {
      out += SettingsText(*child, indent + 2);
      return true;
    });
  }
  return out;
}

std::string DevModeText(const std::uint8_t* record, std::size_t size, const DumpOptions& options) {
  const RecordReader reader(record, size);
  std::string out;
  // Everything up to and including the two-byte dmDriverExtra must be there, and the unchecked
  // dereferences of the header fields below rely on this bound.
  if (!reader.Has(0, dm::kDriverExtraOffset + 2)) {
    return "  (" + std::to_string(size) + " bytes: too short for a DEVMODE)\n";
  }
  out += "  dmDeviceName = " + Quote(*reader.Name(dm::kDeviceNameOffset, dm::kNameChars)) + "\n";
  const std::uint32_t public_size = *reader.Unsigned(dm::kSizeOffset, 2);
  const std::uint32_t extra = *reader.Unsigned(dm::kDriverExtraOffset, 2);
  out += "  dmSpecVersion = " + Hex(*reader.Unsigned(dm::kSpecVersionOffset, 2), 4) + "\n";
  out += "  dmDriverVersion = " + std::to_string(*reader.Unsigned(dm::kDriverVersionOffset, 2)) +
         "\n";
  out += "  dmSize = " + std::to_string(public_size) + "\n";
  out += "  dmDriverExtra = " + std::to_string(extra) + "\n";
  // Fields are read only within both the bytes there and the public size the record claims.
  const RecordReader fields(record, std::min<std::size_t>(size, public_size));
  if (auto value = fields.Unsigned(dm::kFieldsOffset, 4)) {
    out += "  dmFields = " + Hex(*value, 8) + " " + FieldNames(*value) + "\n";
  }
  for (const PublicField& field : kPublicFields) {
    if (fields.Has(field.offset, field.width)) {
      FieldLine(out, fields, field);
    }
  }
  // The form name at offset 102 follows dmCollate and, like the other fields, is shown only when
  // the bounded record holds all of it.
  if (auto name = fields.Name(102, dm::kNameChars)) {
    out += "  dmFormName = " + Quote(*name) + "\n";
  }
  for (const PublicField& field : kDisplayFields) {
    if (fields.Has(field.offset, field.width)) {
      FieldLine(out, fields, field);
    }
  }
  // Both sizes come from two-byte fields, so their sum cannot overflow, and a shortfall is only
  // noted while the dump goes on with the bytes that are there.
  if (public_size + extra > size) {
    out += "  (the record claims " + std::to_string(public_size + extra) + " bytes; " +
           std::to_string(size) + " are there)\n";
  }
  // The private part sits after the public part of this driver's records only.
  const RecordReader whole(record, std::min<std::size_t>(size, std::size_t{public_size} + extra));
  // Only records whose dmSize matches this driver's public size and that hold the whole private
  // header get a private listing, and records of other drivers stop at their public part.
  if (public_size == dm::kPublicSize && whole.Has(dm::kTotalSizeOffset, dm::kHeaderSize)) {
    out += "private:\n";
    out += "  total size = " + std::to_string(*whole.Unsigned(dm::kTotalSizeOffset, 4)) + "\n";
    out += "  header size = " + std::to_string(*whole.Unsigned(dm::kHeaderSizeOffset, 4)) + "\n";
    out += "  model name = " + Quote(*whole.Name(dm::kModelNameOffset, dm::kModelNameChars)) +
           "\n";
    out += "  format word = " + std::to_string(*whole.Unsigned(dm::kFormatWordOffset, 4)) + "\n";
    out += "  revision word = " + std::to_string(*whole.Unsigned(dm::kRevisionWordOffset, 4)) +
           "\n";
    out += "  blob size = " + std::to_string(*whole.Unsigned(dm::kBlobSizeOffset, 4)) + "\n";
    // The tail size is shown only when the bounded record reaches it.
    if (auto tail = whole.Unsigned(dm::kTailSizeOffset, 4)) {
      out += "  tail size = " + std::to_string(*tail) + "\n";
    }
    out += "settings:\n";
    const std::uint32_t blob_size = *whole.Unsigned(dm::kBlobSizeOffset, 4);
    // These are the bytes the record actually has past the blob offset, or zero when it ends
    // before that offset.
    const std::size_t there = whole.Size() > dm::kBlobOffset ? whole.Size() - dm::kBlobOffset : 0;
    // The listing reads the smallest of the claimed blob size, the bytes present and the fixed
    // blob room, so a blob claiming 5000 bytes with 800 present reads 800 when the room is larger.
    const std::size_t blob = std::min<std::size_t>({blob_size, there, dm::kBlobSize});
    StreamListing(out, whole.At(dm::kBlobOffset), blob, 2);
  }
  if (options.hex) {
    // The hex dump covers the whole buffer that was handed in, including any bytes past the
    // claimed record.
    out += "bytes:\n" + HexText(record, size, 2);
  }
  return out;
}

// Values are listed in their input order; the chunks of a part are folded into that part's entry,
// which is reassembled through GetPrinterDataBinary over an in-memory seam.
std::string PrinterDataText(const std::vector<spooler::PrinterDataValue>& values,
                            const DumpOptions& options) {
  // The values by name, for the reassembly of parts.
  std::map<std::u16string, const spooler::PrinterDataValue*> by_name;
  for (const spooler::PrinterDataValue& value : values) {
    // When names repeat, the last value with that name is the one the seam and the part checks
    // see.
    by_name[value.name] = &value;
  }
  // The seam answers the reassembly's reads from the listed values, giving back the numeric
  // spooler error codes noted beside each return.
  class DumpSeam : public vel::PrinterDataSeam {
   public:
    explicit DumpSeam(const std::map<std::u16string, const spooler::PrinterDataValue*>& values)
        : values_(values) {}
    std::uint32_t GetValue(const char16_t* name, std::uint32_t* type, std::uint8_t* data,
                           std::uint32_t size, std::uint32_t* needed) override {
      auto it = values_.find(name);
      if (it == values_.end()) {
        return 2;  // ERROR_FILE_NOT_FOUND
      }
      const std::vector<BYTE>& bytes = it->second->bytes;
      *type = it->second->type;
      *needed = static_cast<std::uint32_t>(bytes.size());
      // A null or too small buffer still gets the type and the needed size, which is what the
      // first, sizing call of the reassembly relies on.
      if (data == nullptr || size < bytes.size()) {
        return 234;  // ERROR_MORE_DATA
      }
      std::copy(bytes.begin(), bytes.end(), data);
      return 0;
    }
    std::uint32_t SetValue(const char16_t*, std::uint32_t, const std::uint8_t*,
                           std::uint32_t) override {
      return 5;  // ERROR_ACCESS_DENIED: the dump only reads
    }

   private:
    const std::map<std::u16string, const spooler::PrinterDataValue*>& values_;
  } seam(by_name);

  // A part is a number (its chunk count) with a first chunk "name:0"; its chunks "name:i",
  // i below the count, are listed with the part, not as values of their own.
  auto part_count = [&](const std::u16string& name) -> std::optional<std::uint32_t> {
    auto it = by_name.find(name);
    if (it == by_name.end() || it->second->type != REG_DWORD || it->second->bytes.size() != 4 ||
        by_name.count(name + u":0") == 0) {
      return std::nullopt;
    }
    const std::vector<BYTE>& b = it->second->bytes;
    // The bytes are little-endian, and the top byte is widened before the 24-bit shift so that the
    // shift stays unsigned.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  };
  auto is_chunk = [&](const std::u16string& name) {
    const std::size_t colon = name.rfind(u':');
    // The length test allows at most ten digits after the colon, which a 64-bit index holds
    // without overflow.
    if (colon == std::u16string::npos || colon + 1 == name.size() || name.size() - colon > 11) {
      return false;
    }
    std::uint64_t index = 0;
    for (std::size_t i = colon + 1; i < name.size(); ++i) {
      if (name[i] < u'0' || name[i] > u'9') {
        return false;
      }
      index = index * 10 + static_cast<std::uint64_t>(name[i] - u'0');
    }
    // A name with a colon is a chunk only when the text before the colon is a part and the index
    // is below its count, so with a count of 3 a value "Prefs:3" is listed on its own.
    const auto count = part_count(name.substr(0, colon));
    return count && index < *count;
  };
  std::string out;
  // Iterating the vector rather than the map keeps the input order and lists every value,
  // duplicates included.
  for (const spooler::PrinterDataValue& value : values) {
    if (is_chunk(value.name)) {
      continue;
    }
    const std::string name = vel::platform::ToUtf8(value.name);
    std::string line = "  " + Quote(name);
    switch (value.type) {
      case REG_DWORD:
        line += " REG_DWORD";
        if (value.bytes.size() == 4) {
          const std::uint32_t number = value.bytes[0] | (value.bytes[1] << 8) |
                                       (value.bytes[2] << 16) |
                                       (static_cast<std::uint32_t>(value.bytes[3]) << 24);
          line += " " + std::to_string(number);
        } else {
          line += " (" + std::to_string(value.bytes.size()) + " bytes)";
        }
        break;
      case REG_SZ: {
        std::u16string text;
        // Only whole UTF-16 units are read, up to the first NUL, and a trailing odd byte is
        // dropped.
        for (std::size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
          const char16_t c = static_cast<char16_t>(value.bytes[i] | (value.bytes[i + 1] << 8));
          if (c == 0) {
            break;
          }
          text += c;
        }
        line += " REG_SZ " + Quote(vel::platform::ToUtf8(text));
        break;
      }
      case REG_BINARY:
        line += " REG_BINARY " + std::to_string(value.bytes.size()) + " bytes";
        break;
      default:
        line += " type " + std::to_string(value.type) + " " + std::to_string(value.bytes.size()) +
                " bytes";
        break;
    }
    out += line + "\n";
    // A part is read twice, first without a buffer to learn its size and then into a buffer of
    // that size; a result other than 1 from either call, or a read longer than the buffer, marks
    // the part as damaged.
    if (part_count(value.name)) {
      std::uint32_t size = 0;
      const RWWString part_name(value.name.c_str());
      std::vector<std::uint8_t> bytes;
      bool whole = vel::GetPrinterDataBinary(seam, part_name, nullptr, 0, &size) == 1;
      if (whole) {
        bytes.resize(size);
        std::uint32_t read = 0;
        whole = vel::GetPrinterDataBinary(seam, part_name, bytes.data(), size, &read) == 1 &&
                read <= size;
        // The buffer is shrunk to the bytes actually read, or emptied when the second read failed.
        bytes.resize(whole ? read : 0);
      }
      if (!whole) {
        out += "    (damaged part: a chunk is missing or malformed)\n";
      } else {
        out += "    part of " + std::to_string(bytes.size()) + " bytes:\n";
        StreamListing(out, bytes.data(), bytes.size(), 4);
      }
      // For a part, the hex dump shows the reassembled bytes rather than the separate chunks, and
      // only when they were read whole.
      if (options.hex && whole) {
        out += HexText(bytes.data(), bytes.size(), 4);
      }
    } else if (options.hex && value.type != REG_DWORD && value.type != REG_SZ) {
      out += HexText(value.bytes.data(), value.bytes.size(), 4);
    }
  }
  return out;
}

std::string HexText(const std::uint8_t* bytes, std::size_t size, int indent) {
  std::string out;
  // Rows of up to 16 bytes are each led by their offset in at least four hex digits, the last row
  // may be short, and an empty input gives empty text.
  for (std::size_t row = 0; row < size; row += 16) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "%04zX:", row);
    out += Indent(indent) + offset;
    for (std::size_t i = row; i < row + 16 && i < size; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
      out += byte;
    }
    out += "\n";
  }
  return out;
}

}  // namespace vel::velsheet
