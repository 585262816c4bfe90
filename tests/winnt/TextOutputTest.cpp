// Text output of the render device: what one text call sends (the opaque box, the text, the extra
// rectangles), which engine fonts it draws and refuses, how the framework fonts are kept per
// selection, the selection itself (code pages, name tables, matching printer fonts), and the
// description of engine fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/output/fonts/GFontRecords.h"
#include "platform/CallLog.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineFonts.h"
#include "platform/engine/EngineObjects.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/PclXlChecker.h"
#include "tests/support/SfntBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GBitmapFont.h"
#include "winnt/GDeviceNT40.h"
#include "winnt/GDeviceObjectCache.h"
#include "winnt/GFontConsumerRecord.h"
#include "winnt/GTTFont.h"
#include "winnt/TextEncoding.h"

namespace {

namespace engine = vel::platform::engine;
namespace spooler = vel::platform::spooler;
namespace text = vel::text;

constexpr std::uint8_t kRectanglePath = 0xA1;
constexpr std::uint8_t kText = 0xA8;

// A device of the started module in a page of a PCL XL job; its output in memory.
class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::platform::ClearFailures();
    engine::SetDebugPrintEcho(false);
    engine::ClearLedgers();
    model_ = std::make_unique<vel::test::ModelDevice>(root_.Path());
    device_ = model_->device;
    ASSERT_NE(device_, nullptr);
    block_.words[1] = model_->cookie;
    std::vector<BYTE> devmode = vel::test::Devmode(1, 600);
    std::u16string port = u"LPT1:";
    ASSERT_EQ(device_->EnablePDEV(&block_, reinterpret_cast<DEVMODEW*>(devmode.data()),
                                  port.data(), 0, nullptr, 0, nullptr, 0, nullptr, model_->Hdev(),
                                  nullptr, model_->printer),
              1);
    device_->CompletePDEV(model_->Hdev());
    ASSERT_NE(device_->EnableSurface(), nullptr);
    ASSERT_TRUE(device_->StartDoc(nullptr, 1));
    ASSERT_TRUE(device_->StartPage(nullptr));
  }

  void TearDown() override {
    if (device_ != nullptr && !finished_) {
      (void)Finish();
    }
    for (FONTOBJ* font : fonts_) {
      vel::ReleaseEngineFont(font);
      engine::DeleteFontObject(font);
    }
    model_.reset();
    vel::platform::ClearFailures();
    for (const std::string& problem : engine::LedgerProblems()) {
      if (problem.find("semaphore(s) never deleted") == std::string::npos) {
        ADD_FAILURE() << "ledger: " << problem;
      }
    }
  }

  // Ends the page and the document: the job's bytes.
  vel::test::Bytes Finish() {
    finished_ = true;
    EXPECT_TRUE(device_->SendPage());
    EXPECT_TRUE(device_->EndDoc(0));
    const std::vector<BYTE> out = spooler::OutputBytes(model_->printer);
    return vel::test::Bytes(out.begin(), out.end());
  }

  std::string WriteFont(const std::vector<std::uint8_t>& bytes) {
    const std::string path = root_.File("font" + std::to_string(fonts_.size()) + ".ttf");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  FONTOBJ* Font(engine::FontSpec spec) {
    FONTOBJ* font = engine::CreateFontObject(spec);
    EXPECT_NE(font, nullptr);
    if (font != nullptr) {
      fonts_.push_back(font);
    }
    return font;
  }
  FONTOBJ* TestFont(const std::vector<std::uint8_t>& bytes, engine::FontSpec spec = {}) {
    spec.path = WriteFont(bytes);
    return Font(spec);
  }

  // One text call, as the engine makes it: the string under the current text settings, the
  // call, then the glyph bits of the call freed.
  BOOL Text(FONTOBJ* font, const engine::TextSpec& spec, RECTL* extra = nullptr,
            RECTL* opaque = nullptr) {
    auto string = engine::detail::MakeString(font, spec, POINTL{0, 0});
    BRUSHOBJ fore{0, nullptr, 0};
    BRUSHOBJ back{0x00FFFFFF, nullptr, 0};
    POINTL origin{0, 0};
    const BOOL result = device_->TextOut(&string->so, font, nullptr, extra, opaque, &fore, &back,
                                         &origin, R2_COPYPEN);
    engine::detail::EndFontCall(font);
    return result;
  }
  BOOL Text(FONTOBJ* font, const std::u16string& characters) {
    engine::TextSpec spec;
    spec.text = characters;
    spec.origin = POINTL{600, 600};
    return Text(font, spec);
  }

  std::uint32_t Select(FONTOBJ* font, const engine::TextSpec& spec) {
    auto string = engine::detail::MakeString(font, spec, POINTL{0, 0});
    return device_->SelectTextEncoding(font, &string->so);
  }

  GDeviceObjectCache& Cache() { return *dynamic_cast<GDeviceObjectCache*>(device_->GetExtension()); }

  // The device's font for the engine font under the selection (a copy), or null.
  std::unique_ptr<GFont> KeptFont(FONTOBJ* font, std::uint32_t selection) {
    return std::unique_ptr<GFont>(
        dynamic_cast<GFont*>(Cache().FindCopyWithState(vel::FontKeyOf(font), selection)));
  }

  vel::test::TempDir root_;
  std::unique_ptr<vel::test::ModelDevice> model_;
  vel::PdevBlock block_;
  GDeviceNT40* device_ = nullptr;
  bool finished_ = false;
  std::vector<FONTOBJ*> fonts_;
};

// The operators of the job's pages that draw rectangles and text, in order.
std::vector<std::uint8_t> Drawn(const vel::test::Bytes& job) {
  const vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(job);
  EXPECT_EQ(result.ErrorCount(), 0u) << result.Report();
  std::vector<std::uint8_t> drawn;
  for (const vel::test::XlOperation& op : result.job.operations) {
    if (op.code == kRectanglePath || op.code == kText) {
      drawn.push_back(op.code);
    }
  }
  return drawn;
}

TEST_F(TextOutputTest, TheOpaqueBoxGoesBeforeTheTextAndTheExtraRectanglesAfter) {
  FONTOBJ* font = TestFont(vel::test::MakeTestFont());
  engine::TextSpec spec;
  spec.text = u"AB";
  spec.origin = POINTL{600, 600};
  RECTL opaque{650, 500, 590, 640};  // corners out of order
  RECTL extra[] = {{600, 610, 700, 612}, {600, 580, 700, 582}, {0, 0, 0, 0}, {1, 1, 2, 2}};
  ASSERT_EQ(Text(font, spec, extra, &opaque), TRUE);
  // Null extra and opaque rectangles are none.
  ASSERT_EQ(Text(font, spec), TRUE);
  const vel::test::Bytes job = Finish();
  EXPECT_EQ(Drawn(job), (std::vector<std::uint8_t>{kRectanglePath, kText, kRectanglePath,
                                                    kRectanglePath, kText}));
  const vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(job);
  const auto box = std::find_if(result.job.operations.begin(), result.job.operations.end(),
                                [](const auto& op) { return op.code == kRectanglePath; });
  ASSERT_NE(box, result.job.operations.end());
  const vel::test::XlAttribute* bounds = box->Find(0x42);  // BoundingBox, relative to the page
  ASSERT_NE(bounds, nullptr);
  ASSERT_EQ(bounds->values.size(), 4u);
  EXPECT_LT(bounds->values[0], bounds->values[2]);
  EXPECT_LT(bounds->values[1], bounds->values[3]);
}

TEST_F(TextOutputTest, OutsideAPageNothingIsMade) {
  FONTOBJ* font = TestFont(vel::test::MakeTestFont());
  ASSERT_TRUE(device_->SendPage());
  EXPECT_EQ(Text(font, u"AB"), TRUE);
  EXPECT_EQ(vel::ConsumerRecordOf(font), nullptr);
  EXPECT_EQ(Cache().Count(2), 0u);
  ASSERT_TRUE(device_->StartPage(nullptr));
}

TEST_F(TextOutputTest, DeviceFontsAreRefused) {
  engine::FontSpec spec;
  spec.device = true;
  FONTOBJ* font = Font(spec);
  EXPECT_EQ(Text(font, u"Z"), FALSE);
  EXPECT_EQ(vel::ConsumerRecordOf(font), nullptr);
}

TEST_F(TextOutputTest, OneRecordPerFontMadeAtTheFirstText) {
  FONTOBJ* font = TestFont(vel::test::MakeTestFont());
  ASSERT_EQ(Text(font, u"AB"), TRUE);
  GFontConsumerRecord* record = vel::ConsumerRecordOf(font);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->first_use, 1u);
  ULONG size = 0;
  EXPECT_EQ(record->file_view, FONTOBJ_pvTrueTypeFontFile(font, &size));
  EXPECT_EQ(record->file_size, size);
  EXPECT_EQ(record->word9, 0u);  // nothing is read past the FONTOBJ
  ASSERT_EQ(Text(font, u"BA"), TRUE);
  EXPECT_EQ(vel::ConsumerRecordOf(font), record);

  // A raster font's record has no file.
  FONTOBJ* raster = Font(engine::FontSpec{});
  ASSERT_EQ(Text(raster, u"AB"), TRUE);
  ASSERT_NE(vel::ConsumerRecordOf(raster), nullptr);
  EXPECT_EQ(vel::ConsumerRecordOf(raster)->file_view, nullptr);
}

// The engine may map a font's file elsewhere between two calls: a later text call takes the
// view again, and the font's tables are read from the view the engine answers now. The first use
// (the resident-font question) is not repeated.
TEST_F(TextOutputTest, ALaterTextTakesTheFileViewAgain) {
  FONTOBJ* font = TestFont(vel::test::MakeTestFont());
  ASSERT_EQ(Text(font, u"AB"), TRUE);
  GFontConsumerRecord* record = vel::ConsumerRecordOf(font);
  ASSERT_NE(record, nullptr);
  const std::uint8_t* first = record->file_view;
  const std::uint32_t resident = record->resident;

  ASSERT_TRUE(engine::RemapFontFile(font));
  ULONG size = 0;
  const void* now = FONTOBJ_pvTrueTypeFontFile(font, &size);
  ASSERT_NE(now, first);
  ASSERT_EQ(Text(font, u"BA"), TRUE);
  EXPECT_EQ(vel::ConsumerRecordOf(font), record);
  EXPECT_EQ(record->TrueTypeFile().view, now);
  EXPECT_EQ(record->TrueTypeFile().size, size);
  EXPECT_EQ(record->first_use, 1u);
  EXPECT_EQ(record->resident, resident);

  // A view the engine cannot give leaves the record without one, never with the old one.
  vel::platform::FailCalls("FONTOBJ_pvTrueTypeFontFile", 0, 1);
  EXPECT_EQ(Text(font, u"AB"), TRUE);
  EXPECT_EQ(record->TrueTypeFile().view, nullptr);
  EXPECT_EQ(record->TrueTypeFile().size, 0u);
  vel::platform::ClearFailures();
  ASSERT_EQ(Text(font, u"AB"), TRUE);
  EXPECT_EQ(record->TrueTypeFile().view, now);
}

// The resident-font answer is taken when the record is made, and only read afterwards.
TEST_F(TextOutputTest, APrinterFontsCharacterTableDecidesSelection17) {
  const std::uint16_t table[] = {8, 2, 2, 0, 0, 0x42, 0, 0x41};  // one segment 'A'-'B'
  struct Case {
    std::uint32_t resident, coverage;
    FLONG accel;
    std::u16string characters;
    std::uint32_t selection;
  };
  const Case cases[] = {
      {1, 1, 0, u"AB", 17},
      {1, 1, 0, u"AC", 16},
      {1, 1, SO_DO_NOT_SUBSTITUTE_DEVICE_FONT, u"AB", 16},
      {1, 0, 0, u"AC", 0},  // a matching printer font without coverage: the index
      {0, 0, 0, u"AB", 16},
  };
  for (const Case& c : cases) {
    FONTOBJ* font = TestFont(vel::test::MakeTestFont());
    ASSERT_NE(vel::MakeConsumerRecord(font,
                                      [&](GFontConsumerRecord& record) {
                                        record.first_use = 1;
                                        record.resident = c.resident;
                                        record.coverage = c.coverage;
                                        ASSERT_TRUE(record.CopyCharTable(table));
                                      }),
              nullptr);
    engine::TextSpec spec;
    spec.text = c.characters;
    spec.accel = c.accel;
    EXPECT_EQ(Select(font, spec), c.selection) << c.resident << c.coverage << c.accel;
    // TextOut keeps the record as it was made.
    ASSERT_EQ(Text(font, spec), TRUE);
    EXPECT_EQ(vel::ConsumerRecordOf(font)->resident, c.resident);
    EXPECT_TRUE(Cache().ContainsWithState(vel::FontKeyOf(font), c.selection));
  }
}

// The font's name table: this one's records are all in Japanese.
std::vector<std::uint8_t> JapaneseFont(std::uint32_t code_pages) {
  vel::test::TestFontOptions options;
  options.code_pages = code_pages;
  auto tables = vel::test::TestFontTables(options);
  std::vector<std::uint8_t>& name = vel::test::TableOf(tables, "name");
  const std::uint16_t count = static_cast<std::uint16_t>(name[2] << 8 | name[3]);
  for (std::uint16_t i = 0; i < count; ++i) {
    name[6 + 12 * i + 4] = 0x04;
    name[6 + 12 * i + 5] = 0x11;
  }
  return vel::test::BuildSfnt(tables);
}

TEST_F(TextOutputTest, CodePagesOfStringsAndNameTables) {
  constexpr std::uint32_t kLatin1 = 1, kLatin2 = 2, kJis = 1 << 17;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> font;
    DWORD code_page;
    bool glyph_index;
    std::uint32_t selection;
  } cases[] = {
      {"ANSI string on a Latin font: its position 0, yet 16", vel::test::MakeTestFont(), 1252,
       false, 16},
      {"East European string: position 1, yet 16", vel::test::MakeTestFont(), 1250, false, 16},
      {"glyph indices", vel::test::MakeTestFont(), 1252, true, 18},
      {"no code page, a Japanese name table: its position kept",
       JapaneseFont(kLatin1 | kLatin2 | kJis), 0, false, 2},
      {"no code page, a Japanese name table, no Japanese set", JapaneseFont(kLatin1), 0, false,
       16},
      {"no code page, an English name table", vel::test::MakeTestFont(), 0, false, 16},
  };
  for (Case& c : cases) {
    FONTOBJ* font = TestFont(c.font);
    engine::TextSettings settings;
    settings.code_page = c.code_page;
    engine::SetTextSettings(settings);
    engine::TextSpec spec;
    if (c.glyph_index) {
      spec.glyphs = {1, 2};
    } else {
      spec.text = u"AB";
    }
    ASSERT_EQ(Text(font, spec), TRUE) << c.what;
    EXPECT_EQ(Select(font, spec), c.selection) << c.what;
    EXPECT_TRUE(Cache().ContainsWithState(vel::FontKeyOf(font), c.selection)) << c.what;
  }
  engine::SetTextSettings(engine::TextSettings{});
}

TEST_F(TextOutputTest, GlyphIndexAndUnicodeTextKeepTheFontTwice) {
  FONTOBJ* font = TestFont(vel::test::MakeTestFont());
  engine::TextSpec glyphs;
  glyphs.glyphs = {1, 2, 3};
  ASSERT_EQ(Text(font, glyphs), TRUE);
  ASSERT_EQ(Text(font, u"AB"), TRUE);
  ASSERT_EQ(Text(font, u"BA"), TRUE);
  EXPECT_EQ(Cache().Count(2), 2u);
  const std::unique_ptr<GFont> indices = KeptFont(font, 18);
  const std::unique_ptr<GFont> unicode = KeptFont(font, 16);
  ASSERT_NE(indices, nullptr);
  ASSERT_NE(unicode, nullptr);
  EXPECT_EQ(indices->EncodingCode(), 1u);
  EXPECT_EQ(unicode->EncodingCode(), 16u);
  // Ordinary TrueType text and glyph indices go as bitmaps (bit 0).
  EXPECT_EQ(unicode->GetFlags(), GFontInstanceRecord::kBitmapDownload);
  EXPECT_EQ(indices->GetFlags(), GFontInstanceRecord::kBitmapDownload);
  EXPECT_NE(dynamic_cast<GTTFont*>(unicode.get()), nullptr);
}

TEST_F(TextOutputTest, AFontWithoutPostIsSentAsABitmapFont) {
  auto tables = vel::test::TestFontTables();
  vel::test::RemoveTable(tables, "post");
  FONTOBJ* font = TestFont(vel::test::BuildSfnt(tables));
  ASSERT_EQ(Text(font, u"AB"), TRUE);
  const std::unique_ptr<GFont> kept = KeptFont(font, 16);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(dynamic_cast<GTTFont*>(kept.get()), nullptr);
  EXPECT_NE(dynamic_cast<GBitmapFont*>(kept.get()), nullptr);
  EXPECT_EQ(kept->FontKind(), 1);
  EXPECT_EQ(kept->GetFlags() & 3u, GFontInstanceRecord::kBitmapDownload);

  // The raster font is a bitmap font too; a TrueType font with every table is a TrueType font.
  FONTOBJ* raster = Font(engine::FontSpec{});
  ASSERT_EQ(Text(raster, u"AB"), TRUE);
  const std::unique_ptr<GFont> bitmap = KeptFont(raster, 16);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->FontKind(), 1);
  EXPECT_EQ(bitmap->GetFlags(), GFontInstanceRecord::kBitmapDownload);
}

TEST_F(TextOutputTest, DescriptionsOfEngineFonts) {
  namespace tf = vel::test::test_font;
  engine::FontSpec spec;
  spec.em_pixels = 50;
  FONTOBJ* font = TestFont(vel::test::MakeTestFont(), spec);
  GFontFaceRecord face;
  device_->DescribeFont(face, font, 16);
  EXPECT_EQ(face.resolution_x, 600);
  EXPECT_EQ(face.resolution_y, 600);
  EXPECT_EQ(face.ascender, tf::kWinAscent);
  EXPECT_EQ(face.internal_leading, tf::kWinAscent + tf::kWinDescent - tf::kUnitsPerEm);
  EXPECT_EQ(face.external_leading, 0);  // the Mac gap is negative here
  EXPECT_EQ(face.weight, 400);
  EXPECT_EQ(face.size, 50);
  EXPECT_EQ(face.width_scale, 1.0F);
  EXPECT_EQ(face.height_scale, 1.0F);
  EXPECT_EQ(face.char_set, 16u);
  EXPECT_EQ(std::string(face.name.Data()), "Vel Test");
  EXPECT_EQ(face.vertical, 0u);
  EXPECT_EQ(face.fixed_pitch, 0u);
  device_->DescribeFont(face, font, 0);
  EXPECT_EQ(face.char_set, 4u);  // ANSI at position 0
  device_->DescribeFont(face, font, 1);
  EXPECT_EQ(face.char_set, 5u);  // East European at position 1

  // A vertical face: the "@" is left out of the name.
  spec.vertical = true;
  FONTOBJ* vertical = TestFont(vel::test::MakeTestFont(), spec);
  device_->DescribeFont(face, vertical, 16);
  EXPECT_EQ(std::string(face.name.Data()), "Vel Test");
  EXPECT_EQ(face.vertical, 1u);

  // A symbol font is code 3 under every selection below 17.
  vel::test::TestFontOptions symbol;
  symbol.symbol = true;
  FONTOBJ* symbols = TestFont(vel::test::MakeTestFont(symbol));
  for (const std::uint32_t selection : {0u, 5u, 16u}) {
    device_->DescribeFont(face, symbols, selection);
    EXPECT_EQ(face.char_set, 3u) << selection;
  }
}

TEST_F(TextOutputTest, InstancesOfSimulatedBoldItalicAndEscapement) {
  struct Case {
    std::uint16_t face_weight;
    bool bold, italic;
    double escapement;
    std::uint16_t weight;
    std::uint32_t instance_italic;
    float angle;
  };
  const Case cases[] = {{800, true, false, 0, 1000, 0, 0.0F},
                        {400, true, false, 0, 700, 0, 0.0F},
                        {400, false, true, 90, 400, 1, 90.0F},
                        {700, false, false, 270, 700, 0, 270.0F}};
  for (const Case& c : cases) {
    vel::test::TestFontOptions options;
    options.weight = c.face_weight;
    engine::FontSpec spec;
    spec.bold = c.bold;
    spec.italic = c.italic;
    spec.escapement = c.escapement;
    FONTOBJ* font = TestFont(vel::test::MakeTestFont(options), spec);
    const std::unique_ptr<GFont> made(device_->MakeFont(font, 16, 0));
    ASSERT_NE(made, nullptr);
    const GFontInstanceRecord& instance = made->GetTransform();
    EXPECT_EQ(instance.weight, c.weight) << c.face_weight;
    EXPECT_EQ(instance.italic, c.instance_italic);
    EXPECT_EQ(RealToFloat(instance.escapement), c.angle);
    EXPECT_EQ(RealToFloat(instance.char_angle), c.angle);
  }
  // Fonts as bitmaps when the device asks for it.
  FONTOBJ* font = TestFont(vel::test::MakeTestFont());
  const std::unique_ptr<GFont> bitmap(device_->MakeFont(font, 0, 1));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->FontKind(), 1);
  EXPECT_EQ(bitmap->GetFlags(), GFontInstanceRecord::kBitmapDownload);
}

}  // namespace
