// The set-up the font text fuzz targets share: the input is a font file (after byte 0) read by
// the memory reader, and a one-page job prints 64-code texts in it, in character set 16 and as
// glyph ids (set 1). Byte 0 picks the face's flags: bit 0 bitmaps (else outlines), bit 1 a
// vertical face (where the target asks for it), bit 2 the whole 16-bit character range (else
// 0x20 to 0x7F).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/output/GTextEscapements.h"
#include "framework/output/GTextString.h"
#include "framework/output/fonts/GTTFontPool.h"
#include "tests/support/FwJobHarness.h"
#include "tests/support/FwMemoryFontReader.h"
#include "tests/support/FwTestTrueTypeFont.h"

namespace vel::fuzz {

// Whether bit 1 of byte 0 makes the face vertical.
enum class VerticalFaces { kNo, kFromInput };

// Calls print(font, text, escapements) with 64 codes from `first` in steps of 3, in character
// set `kind`, each advancing 20.
template <typename Print>
void PrintCodes(GFont& font, std::uint32_t kind, std::uint16_t first, const Print& print) {
  std::vector<std::uint16_t> codes(64);
  std::vector<std::int16_t> advances(64, 20);
  for (std::uint16_t i = 0; i < 64; ++i) {
    codes[i] = static_cast<std::uint16_t>(first + i * 3);
  }
  const GTextString text(GCharacterBuffer::CopyOf(GCharacterBuffer(codes.data(), 64)), 64, 2, kind);
  GTextEscapements escapements(GCharacterBuffer::CopyOf(GCharacterBuffer(advances.data(), 64)),
                               GCharacterBuffer(), 64);
  print(font, text, escapements);
}

// Runs one input (size >= 1) with a font pool of its own, so that no reader outlives it: the job
// of the harness that make_harness() gives prints the texts through print(harness, font, text,
// escapements) on a Letter page at 600 dpi. Answers the job the printer received.
template <typename MakeHarness, typename Print>
vel::test::JobOutput PrintFontTexts(const std::uint8_t* data,
                                    std::size_t size,
                                    VerticalFaces vertical,
                                    const MakeHarness& make_harness,
                                    const Print& print) {
  GTTFontPool::SetInstance(new vel::test::TestFontPool);
  const std::uint8_t mode = data[0];
  const vel::test::TestTrueType source{"input", std::vector<std::uint8_t>(data + 1, data + size)};
  GFontFaceRecord face;
  face.char_set = 16;
  face.first_char = 0x20;
  face.last_char = (mode & 4) != 0 ? 0xFFFF : 0x7F;
  face.size = 40;
  face.name = "Fuzz";
  if (vertical == VerticalFaces::kFromInput) {
    face.vertical = (mode & 2) != 0 ? 1 : 0;
  }
  GFontInstanceRecord instance;
  instance.flags = (mode & 1) != 0 ? GFontInstanceRecord::kBitmapDownload
                                   : GFontInstanceRecord::kOutlineDownload;
  vel::test::JobOutput job;
  {
    auto* implementation = new FwTestTrueTypeFontImp(source.Source(), face, instance, nullptr);
    FwTestFont font(implementation, nullptr);
    const std::unique_ptr<vel::test::JobHarness> harness = make_harness();
    const auto print_text = [&](GFont& f, const GTextString& text, GTextEscapements& escapements) {
      print(*harness, f, text, escapements);
    };
    (void)harness->StartDocument();
    (void)harness->StartPage({0, {}, {}, vel::test::MakeTestMedia(2, 5100, 6600)});
    PrintCodes(font, 16, 0x20, print_text);
    PrintCodes(font, 1, 0, print_text);
    PrintCodes(font, 16, 0x41, print_text);
    (void)harness->EndPage();
    (void)harness->EndDocument();
    job = harness->LastJob();
  }
  GTTFontPool::DestroyInstance();
  return job;
}

}  // namespace vel::fuzz
