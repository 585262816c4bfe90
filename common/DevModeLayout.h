// The driver's DEVMODE record: offsets, sizes and fixed words of its public and private parts.
//
// The record is 2884 bytes, little-endian, wide characters UTF-16:
//
//   OFFSET  SIZE  DESCRIPTION
//        0   220  public part: the platform's DEVMODEW of spec version 0x401 (dmSize 220,
//                 dmDriverVersion 14, dmDriverExtra 2664)
//      220     4  total size, 2884
//      224     4  header size, 80
//      228    64  model name, 32 wide characters, terminated at character 31
//      292     4  private format word, 4
//      296     4  private revision word, 46
//      300     4  blob size, 2560
//      304  2560  settings blob: the document settings as a portable-format persistence stream;
//                 first byte 0 means empty
//     2864     4  tail size, 16
//     2868    16  tail: one small object as a portable-format stream; first byte 0 means empty
//
// The header is the 80 bytes from 220 to 299; the blob with its size word is the 2564 bytes from
// 300; the tail with its size word the 20 bytes from 2864.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/PlatformTypes.h"

namespace vel::devmode {

inline constexpr std::uint32_t kRecordSize = 2884;
inline constexpr std::uint32_t kPublicSize = 220;
inline constexpr std::uint32_t kHeaderSize = 80;
inline constexpr std::uint32_t kBlobFieldSize = 2564;
inline constexpr std::uint32_t kTailFieldSize = 20;
inline constexpr std::uint32_t kDriverExtra = kHeaderSize + kBlobFieldSize + kTailFieldSize;

inline constexpr std::uint16_t kSpecVersion = 0x401;
inline constexpr std::uint16_t kDriverVersion = 14;
// Records older than this, or shorter than kMinimumSize, are neither validated nor merged.
inline constexpr std::uint16_t kOldestSpecVersion = 0x30A;
inline constexpr std::uint16_t kMinimumSize = 68;
// Spec versions whose records carry dmCollate and dmFormName.
inline constexpr std::uint16_t kSpecVersion400 = 0x400;

// The private part.
inline constexpr std::uint32_t kTotalSizeOffset = 220;
inline constexpr std::uint32_t kHeaderSizeOffset = 224;
inline constexpr std::uint32_t kModelNameOffset = 228;
inline constexpr std::uint32_t kModelNameChars = 32;
inline constexpr std::uint32_t kFormatWordOffset = 292;
inline constexpr std::uint32_t kRevisionWordOffset = 296;
inline constexpr std::uint32_t kBlobSizeOffset = 300;
inline constexpr std::uint32_t kBlobOffset = 304;
inline constexpr std::uint32_t kBlobSize = 2560;
inline constexpr std::uint32_t kTailSizeOffset = 2864;
inline constexpr std::uint32_t kTailOffset = 2868;
inline constexpr std::uint32_t kTailSize = 16;
inline constexpr std::uint32_t kFormatWord = 4;
inline constexpr std::uint32_t kRevisionWord = 46;
// A record holding fewer bytes than this has no room for the blob.
inline constexpr std::uint32_t kSizeWithBlob = kTailSizeOffset;

// Names in the public part: 32 wide characters, the last one the terminator.
inline constexpr std::uint32_t kNameChars = 32;
// dmDefaultSource 15 (the form source) is never a tray.
inline constexpr std::int16_t kFormSource = 15;

// Public fields read from records of any size, by offset and width.
inline constexpr std::uint32_t kDeviceNameOffset = 0;
inline constexpr std::uint32_t kSpecVersionOffset = 64;
inline constexpr std::uint32_t kDriverVersionOffset = 66;
inline constexpr std::uint32_t kSizeOffset = 68;
inline constexpr std::uint32_t kDriverExtraOffset = 70;
inline constexpr std::uint32_t kFieldsOffset = 72;
inline constexpr std::uint32_t kOrientationOffset = 76;
inline constexpr std::uint32_t kPaperSizeOffset = 78;
inline constexpr std::uint32_t kPaperLengthOffset = 80;  // tenths of a millimetre
inline constexpr std::uint32_t kPaperWidthOffset = 82;
inline constexpr std::uint32_t kCopiesOffset = 86;
inline constexpr std::uint32_t kDefaultSourceOffset = 88;
inline constexpr std::uint32_t kPrintQualityOffset = 90;
inline constexpr std::uint32_t kColorOffset = 92;
inline constexpr std::uint32_t kDuplexOffset = 94;
inline constexpr std::uint32_t kYResolutionOffset = 96;
inline constexpr std::uint32_t kCollateOffset = 100;
inline constexpr std::uint32_t kFormNameOffset = 102;
// Every record starts with the device name and the four size and version words.
inline constexpr std::uint32_t kFixedPrefix = 72;

static_assert(kRecordSize == kPublicSize + kDriverExtra);
static_assert(kDriverExtra == 2664);
static_assert(sizeof(DEVMODEW) == kPublicSize);
static_assert(offsetof(DEVMODEW, dmDeviceName) == kDeviceNameOffset);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == kSpecVersionOffset);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == kDriverVersionOffset);
static_assert(offsetof(DEVMODEW, dmSize) == kSizeOffset);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == kDriverExtraOffset);
static_assert(offsetof(DEVMODEW, dmFields) == kFieldsOffset);
static_assert(offsetof(DEVMODEW, dmOrientation) == kOrientationOffset);
static_assert(offsetof(DEVMODEW, dmPaperSize) == kPaperSizeOffset);
static_assert(offsetof(DEVMODEW, dmPaperLength) == kPaperLengthOffset);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == kPaperWidthOffset);
static_assert(offsetof(DEVMODEW, dmCopies) == kCopiesOffset);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == kDefaultSourceOffset);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == kPrintQualityOffset);
static_assert(offsetof(DEVMODEW, dmColor) == kColorOffset);
static_assert(offsetof(DEVMODEW, dmDuplex) == kDuplexOffset);
static_assert(offsetof(DEVMODEW, dmYResolution) == kYResolutionOffset);
static_assert(offsetof(DEVMODEW, dmCollate) == kCollateOffset);
static_assert(offsetof(DEVMODEW, dmFormName) == kFormNameOffset);
static_assert(sizeof(DEVMODEW::dmDeviceName) == kNameChars * 2);
static_assert(sizeof(DEVMODEW::dmFormName) == kNameChars * 2);
static_assert(kHeaderSizeOffset == kTotalSizeOffset + 4);
static_assert(kModelNameOffset == kHeaderSizeOffset + 4);
static_assert(kFormatWordOffset == kModelNameOffset + kModelNameChars * 2);
static_assert(kRevisionWordOffset == kFormatWordOffset + 4);
static_assert(kBlobSizeOffset == kPublicSize + kHeaderSize);
static_assert(kBlobOffset == kBlobSizeOffset + 4);
static_assert(kTailSizeOffset == kBlobSizeOffset + kBlobFieldSize);
static_assert(kTailOffset == kTailSizeOffset + 4);
static_assert(kRecordSize == kTailSizeOffset + kTailFieldSize);
static_assert(kBlobFieldSize == kBlobSize + 4 && kTailFieldSize == kTailSize + 4);

}  // namespace vel::devmode
