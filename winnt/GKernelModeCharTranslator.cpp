// GKernelModeCharTranslator.
#include "winnt/GKernelModeCharTranslator.h"

#include "platform/engine/winddi.h"

// Numbers without a case, including those between listed ones such as 10, 11, 13 and 16, fall to
// 0, and callers pass that 0 to the engine as the code page.
std::uint32_t CodePageForCharSet(std::uint32_t char_set) {
  switch (char_set) {
    case 4:
      return 1252;
    case 5:
      return 1250;
    case 6:
      return 1254;
    case 7:
      return 1253;
    case 8:
      return 1255;
    case 9:
      return 1256;
    case 12:
      return 1257;
    case 14:
      return 1251;
    case 15:
      return 874;
    case 17:
      return 932;
    case 18:
    case 19:
      return 936;
    case 20:
    case 21:
      return 949;
    case 22:
      return 1361;
    case 23:
      return 950;
    default:
      return 0;
  }
}

char16_t GKernelModeCharTranslator::ToWide(std::uint16_t code, std::uint32_t char_set) {
  char bytes[2] = {};
  INT length = 1;
  // The split is at 0xFF: 0x41 goes as the single byte 0x41, while 0x0100 already becomes two
  // bytes, lead 0x01 and trail 0x00, and 0x82A0 becomes lead 0x82 and trail 0xA0.
  if (code > 0xFF) {
    bytes[0] = static_cast<char>(code >> 8);
    bytes[1] = static_cast<char>(code & 0xFF);
    length = 2;
  } else {
    bytes[0] = static_cast<char>(code);
  }
  WCHAR wide = 0;
  const INT written =
      EngMultiByteToWideChar(CodePageForCharSet(char_set), &wide, sizeof wide, bytes, length);
  // The engine counts bytes written, so one converted character gives 2; any other count,
  // including 0 for a failed conversion, yields u'\0'.
  return written == static_cast<INT>(sizeof wide) ? wide : u'\0';
}

std::uint16_t GKernelModeCharTranslator::ToMultiByte(char16_t character, std::uint32_t char_set) {
  WCHAR wide = character;
  // The buffer is unsigned so that bytes[0] << 8 below cannot sign-extend a lead byte of 0x80 or
  // above.
  unsigned char bytes[2] = {};
  const INT written = EngWideCharToMultiByte(CodePageForCharSet(char_set), &wide, sizeof wide,
                                             reinterpret_cast<char*>(bytes), sizeof bytes);
  if (written == 1) {
    return bytes[0];
  }
  if (written == 2) {
    // Lead byte first: bytes 0x82 and 0xA0 give 0x82A0, the same packing that ToWide takes apart.
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  }
  return 0;
}
