// The bytes of PCL XL font downloads: the TrueType font header with its sfnt tables, TrueType and
// bitmap characters, the galley and vertical segments, and whole fonts rebuilt from what was sent
// and compared with FreeType.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/output/XLFontDownload.h"
#include "framework/output/fonts/GGlyphBitmap.h"
#include "framework/output/fonts/GMemoryBlock.h"
#include "framework/output/fonts/GTTFontReader.h"
#include "framework/output/fonts/GXLDownloadedFont.h"
#include "framework/output/pclxl/XLStream.h"
#include "tests/framework/output/fonts/FontTestFixture.h"
#include "tests/support/FreeTypeFace.h"
#include "tests/support/FwTestTrueTypeFont.h"
#include "tests/support/PclXlCheckParts.h"
#include "tests/support/PclXlDecoder.h"
#include "tests/support/XlFontRebuild.h"

namespace vel::test {
namespace {

// ModelOf files each data block under the most recent operator before it, and these two values
// choose whether that block joins the font header or becomes a character.
constexpr std::uint8_t kOpReadFontHeader = 0x50;
constexpr std::uint8_t kOpReadChar = 0x53;

// A stream whose bytes are kept.
class Sink : public GOutputFlushCallback {
 public:
  // The stream gets an 8192-byte buffer and this object as its flush callback, so everything
  // written reaches bytes_ through Flush.
  Sink() : stream_(XLCreateStream(8192, this, 0)) {}
  ~Sink() { (void)XLCloseStream(stream_); }
  std::int32_t Flush(XLStream* /*stream*/,
                     std::uintptr_t /*user*/,
                     const std::uint8_t* buffer,
                     std::int32_t count) override {
    // Bytes are appended in flush order, so the vector holds the whole stream from its first byte,
    // and 0 is returned after every append.
    bytes_.insert(bytes_.end(), buffer, buffer + count);
    return 0;
  }
  XLStream* Stream() { return stream_; }
  // The flush comes first, so bytes still held in the stream's buffer are included. Later calls
  // return everything written so far, not just the bytes since the last call.
  const Bytes& Take() {
    XLFlushStream(stream_);
    return bytes_;
  }

 private:
  XLStream* stream_;
  Bytes bytes_;
};

// A font download as the checker models it, from the bytes of one header and its characters.
XlFont ModelOf(const Bytes& bytes, std::vector<std::uint16_t>* piece_lengths = nullptr) {
  // The decoded stream must carry no decode error before its items are modelled.
  const XlDecoded decoded = DecodePclXl(bytes);
  EXPECT_EQ(decoded.error, "");
  XlFont font;
  std::vector<Bytes> chars;
  std::vector<std::uint16_t> codes;
  // Both values carry state across the item loop: a data block is judged by the last operator
  // seen, and a character takes the last value that was followed by the CharCode attribute.
  std::uint8_t last_op = 0;
  double last_code = 0;
  for (std::size_t i = 0; i < decoded.items.size(); ++i) {
    const XlItem& item = decoded.items[i];
    if (item.kind == XlItemKind::kOperator) {
      last_op = item.code;
    } else if (item.kind == XlItemKind::kValue && i + 1 < decoded.items.size() &&
               decoded.items[i + 1].kind == XlItemKind::kAttribute &&
               decoded.items[i + 1].code == 0xA2) {  // CharCode
      // The value is kept until the next ReadChar data block, so each character is paired with the
      // code set before it.
      last_code = item.values.at(0);
    } else if (item.kind == XlItemKind::kData && last_op == kOpReadFontHeader) {
      // Header pieces are joined in stream order, so a header sent over several ReadFontHeader
      // operators is modelled as one block. The size of each piece is also recorded, which the
      // first test checks as 8, 6, 12, 64 and so on.
      font.header.insert(font.header.end(), item.data.begin(), item.data.end());
      if (piece_lengths != nullptr) {
        piece_lengths->push_back(static_cast<std::uint16_t>(item.data.size()));
      }
    } else if (item.kind == XlItemKind::kData && last_op == kOpReadChar) {
      chars.push_back(item.data);
      // Codes are narrowed to 16 bits and pushed alongside chars, so the two vectors stay index
      // for index.
      codes.push_back(static_cast<std::uint16_t>(last_code));
    }
  }
  if (font.header.empty()) {
    font.scaling = 1;  // characters alone: TrueType
  } else {
    // An empty vector means the header parser found no problem.
    EXPECT_EQ(ParseXlFontHeader(&font), std::vector<std::string>{});
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    XlFontChar ch;
    ch.code = codes[i];
    ch.data = chars[i];
    // Each character is parsed against the font built so far, so its expected layout follows the
    // header, or follows the TrueType default when no header was sent.
    EXPECT_EQ(ParseXlFontChar(font, &ch), std::vector<std::string>{});
    font.chars.push_back(std::move(ch));
  }
  return font;
}

// A face record with a fixed size of 50 and a fixed name. The char_set argument is what the galley
// test varies, and vertical defaults to 0, a horizontal face.
GFontFaceRecord FaceOf(std::uint32_t char_set,
                       std::uint16_t first,
                       std::uint16_t last,
                       std::uint32_t vertical = 0) {
  GFontFaceRecord face;
  face.char_set = char_set;
  face.first_char = first;
  face.last_char = last;
  face.size = 50;
  face.name = "Vel Test";
  face.vertical = vertical;
  return face;
}

// images_ owns every image passed to Open. Because the elements are unique_ptr, each image keeps
// its address as the vector grows, and it outlives the implementations the fixture returns.
class XLFontDownloadTest : public FontTest {
 protected:
  // An implementation over the image (named `path` in the pool).
  std::unique_ptr<FwTestTrueTypeFontImp> Open(const std::string& path,
                                              std::vector<std::uint8_t> image,
                                              const GFontFaceRecord& face) {
    images_.push_back(std::make_unique<TestTrueType>(TestTrueType{path, std::move(image)}));
    return std::make_unique<FwTestTrueTypeFontImp>(images_.back()->Source(), face,
                                                   InstanceRecord(2), nullptr);
  }
  std::vector<std::unique_ptr<TestTrueType>> images_;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Rounds the size up to a multiple of four and fills the new bytes with zeros. For example, the
// 54-byte 'head' becomes (54 + 3) & ~3 = 56 bytes.
Bytes Padded(Bytes bytes) {
  bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
  return bytes;
}

TEST_F(XLFontDownloadTest, AFiveByteCvtAndNoFpgmOrPrepGiveTheGoldenHeader) {
  // 'cvt ' is given five bytes so its directory length is padded to 8. Without 'fpgm' and 'prep',
  // the directory holds just 'cvt ', 'gdir', 'head' and 'maxp'.
  std::vector<SfntTable> tables = TestFontTables();
  SetTable(tables, "cvt ", {0x00, 0x11, 0x22, 0x33, 0x44});
  RemoveTable(tables, "fpgm");
  RemoveTable(tables, "prep");
  auto font = Open("cvt5", BuildSfnt(tables), FaceOf(16, 0x20, 0xFF));
  // The tables as the font file holds them ('head' with its checksum adjustment).
  const auto table = [&](std::uint32_t index) {
    GMemoryBlock* block = nullptr;
    // With true, the table is copied into a new block that this lambda deletes after copying its
    // bytes out.
    const std::uint32_t size = font->GetTable(index, true, block);
    Bytes data(block->GetData(), block->GetData() + size);
    delete block;
    return data;
  };
  const Bytes head = table(vel::truetype::kHead);
  const Bytes maxp = table(vel::truetype::kMaxp);

  XLTrueTypeHeader header;
  // Prepare must succeed before Write or NumChars are used.
  ASSERT_TRUE(header.Prepare(*font, font->GetMetricBlock()));
  Sink sink;
  const std::uint32_t total = header.Write(sink.Stream(), "0TTVel Test", 2, 16, 16);
  // The offsets follow from these sizes. 'cvt ' starts at 12 + 64 = 76, 'head' at 76 + 8 = 84, and
  // 'maxp' at 84 + 56 = 140, because 'head' is padded from 54 to 56 bytes.
  ASSERT_EQ(head.size(), 54u);
  ASSERT_EQ(maxp.size(), 36u);

  // clang-format off
  const Bytes expected = Concat({
      {0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0xE0},  // descriptor: mapping 2, TrueType, 224
      {'G', 'T', 0x00, 0x00, 0x00, 0xB0},                // 'GT', 12 + 64 + 8 + 56 + 36
      {0x00, 0x01, 0x00, 0x00,                           // version
       0x00, 0x04, 0x00, 0x40, 0x00, 0x02, 0x00, 0x00},  // 4 tables, 64, 2, 0
      {'c', 'v', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 76,  0, 0, 0, 8,
       'g', 'd', 'i', 'r', 0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0,
       'h', 'e', 'a', 'd', 0, 0, 0, 0, 0, 0, 0, 84,  0, 0, 0, 56,
       'm', 'a', 'x', 'p', 0, 0, 0, 0, 0, 0, 0, 140, 0, 0, 0, 36},
      {0x00, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00},  // 'cvt ' and 3 zero bytes
      Padded(head), maxp,
      {'G', 'C', 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
      {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}});
  // clang-format on
  std::vector<std::uint16_t> pieces;
  const XlFont model = ModelOf(sink.Take(), &pieces);
  EXPECT_EQ(model.header, expected);
  // One ReadFontHeader an item: descriptor, 'GT' id, offset table, directory, three tables, 'GC',
  // the null segment.
  EXPECT_EQ(pieces, (std::vector<std::uint16_t>{8, 6, 12, 64, 8, 56, 36, 12, 6}));
  // The returned total is 8 + 176 + 12 + 6 = 202, while the pieces sum to 208. The difference is
  // the 6-byte 'GT' id piece, which the total does not count.
  EXPECT_EQ(total, 8u + 0xB0 + 12 + 6);
  // The face covers codes 0x20 through 0xFF, so 255 - 32 + 1 = 224, the same 0xE0 seen in the
  // descriptor.
  EXPECT_EQ(header.NumChars(), 224);
  EXPECT_EQ(header.MemoryNeed(), 0xB0u + 4 * (256 + 4) + 1706);

  // The characters: glyph 1 (the square) as code 0x41, class 1.
  GXLDownloadedFont downloaded(static_cast<GLanguagePeripheral*>(nullptr));
  Sink chars;
  std::uint32_t bytes = 0;
  // The fourth field is the font's glyph count, as the later calls pass 30, 3 and
  // header.NumGlyphs(). The fifth field asks for vertical glyphs.
  ASSERT_TRUE(
      XLWriteTrueTypeGlyph({chars.Stream(), font.get(), &downloaded, 4, false}, 1, 0x41, bytes));
  const Bytes glyph = [&] {
    GMemoryBlock* block = nullptr;
    const std::uint32_t size = font->GetGlyphData(true, 1, block);
    Bytes data(block->GetData(), block->GetData() + size);
    delete block;
    return data;
  }();
  const XlFont sent = ModelOf(chars.Take());
  ASSERT_EQ(sent.chars.size(), 1u);
  // The record puts 10 bytes ahead of the glyph data, and its size field counts the glyph data
  // plus 8. The returned byte count is the glyph data plus 10.
  const auto size = static_cast<std::uint16_t>(glyph.size() + 8);
  EXPECT_EQ(sent.chars[0].data,
            Concat({{0x01, 0x01, static_cast<std::uint8_t>(size >> 8),
                     static_cast<std::uint8_t>(size), 0x00, 0x00,  // format 1, class 1, size, lsb 0
                     0x04, 0xCD, 0x00, 0x01},                      // advance 1229, glyph 1
                    glyph}));
  EXPECT_EQ(bytes, glyph.size() + 10);
  // Downloaded glyphs are keyed by kXLGlyphIdBase plus the glyph id.
  EXPECT_TRUE(downloaded.HasGlyph(kXLGlyphIdBase + 1));
}

TEST_F(XLFontDownloadTest, HeadersFailWithoutTheTablesTheyNeedAndWriteNothing) {
  // Prepare fails when any one of these four tables is removed.
  for (const char* missing : {"head", "maxp", "hhea", "hmtx"}) {
    std::vector<SfntTable> tables = TestFontTables();
    RemoveTable(tables, missing);
    auto font = Open(std::string("without-") + missing, BuildSfnt(tables), FaceOf(16, 0x20, 0xFF));
    XLTrueTypeHeader header;
    EXPECT_FALSE(header.Prepare(*font, font->GetMetricBlock())) << missing;
  }
  // A vertical face needs its typographic descender ('OS/2').
  std::vector<SfntTable> tables = TestFontTables();
  RemoveTable(tables, "OS/2");
  auto vertical = Open("no-os2", BuildSfnt(tables), FaceOf(16, 0x20, 0xFF, 1));
  XLTrueTypeHeader header;
  // The same header object is prepared again below, so a failed Prepare does not stop a later one
  // from succeeding.
  EXPECT_FALSE(header.Prepare(*vertical, vertical->GetMetricBlock()));
  auto horizontal = Open("no-os2", BuildSfnt(tables), FaceOf(16, 0x20, 0xFF, 0));
  EXPECT_TRUE(header.Prepare(*horizontal, horizontal->GetMetricBlock()));
}

TEST_F(XLFontDownloadTest, GalleyAndVerticalSegmentsByFontAndTextCode) {
  struct Case {
    std::uint32_t font_code;
    std::uint32_t text_code;
    int gc_size;  // -1: no 'GC'
    int ve_size;  // -1: no 'VE'
  };
  const Case cases[] = {
      {17, 17, 12, 6}, {17, 16, 24, 94}, {17, 1, -1, -1}, {17, 23, -1, -1}, {23, 23, 6, 6},
      {23, 16, 6, 50}, {23, 4, 6, -1},   {18, 19, 6, 6},  {19, 16, 6, 54},  {18, 2, 6, -1},
      {20, 22, 6, 6},  {21, 16, 6, 18},  {22, 3, 6, -1},  {16, 16, 6, 18},  {16, 5, 6, 18},
      {4, 4, 6, 6},    {2, 16, 6, 6},
  };
  std::vector<SfntTable> tables = TestFontTables();
  // The vertical tables are copies of the horizontal ones, which gives the vertical face the
  // metrics it needs.
  SetTable(tables, "vhea", TableOf(tables, "hhea"));
  SetTable(tables, "vmtx", TableOf(tables, "hmtx"));
  for (const Case& c : cases) {
    // Each case opens a fresh image, and images_ keeps every one of them alive.
    auto font = Open("vertical", BuildSfnt(tables), FaceOf(c.font_code, 0x20, 0xFF, 1));
    XLTrueTypeHeader header;
    ASSERT_TRUE(header.Prepare(*font, font->GetMetricBlock()));
    EXPECT_TRUE(header.VerticalGlyphs());
    Sink sink;
    (void)header.Write(sink.Stream(), "v", 2, c.font_code, c.text_code);
    const XlFont model = ModelOf(sink.Take());
    // Segments are looked up by their two ASCII id letters packed into 16 bits: 'GC', 'VE' and
    // 'VR'.
    const XlFontSegment* gc = model.Segment(0x4743);
    const XlFontSegment* ve = model.Segment(0x5645);
    const XlFontSegment* vr = model.Segment(0x5652);
    const std::string label = std::to_string(c.font_code) + "/" + std::to_string(c.text_code);
    // -1 stands for an absent segment. For example, font 17 with text 1 sends neither segment,
    // while 17 with 16 sends a 24-byte 'GC' and a 94-byte 'VE'.
    EXPECT_EQ(gc != nullptr ? static_cast<int>(gc->data.size()) : -1, c.gc_size) << label;
    EXPECT_EQ(ve != nullptr ? static_cast<int>(ve->data.size()) : -1, c.ve_size) << label;
    // 'VR' is sent in every case, whatever the font and text codes.
    ASSERT_NE(vr, nullptr) << label;
    // Format 0 and the typographic descender.
    EXPECT_EQ(vr->data, (Bytes{0x00, 0x00, 0xFE, 0x14})) << label;
  }
}

TEST_F(XLFontDownloadTest, CompositeWalksAreBoundedAndSkipWhatTheFontCannotHold) {
  // Glyphs: 0 .notdef, 1 square, 2 composite of 1 and 3, 3 composite of 2 (a cycle), 4 a
  // composite whose second record runs past its data, 5 a composite naming glyph 4000,
  // 6 a chain 6 -> 7 -> ... deeper than 16 levels ends in glyph 1.
  std::vector<std::vector<std::uint8_t>> glyphs(30);
  glyphs[0] = SimpleGlyph({{0, 0}, {10, 0}, {10, 10}});
  glyphs[1] = SimpleGlyph({{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}});
  glyphs[2] = CompositeGlyph({{0x0020, 1}, {0x0000, 3}});
  glyphs[3] = CompositeGlyph({{0x0000, 2}});
  glyphs[4] = CompositeGlyph({{0x0020, 1}, {0x0000, 3}});
  // Dropping the last three bytes leaves the second component record running past the glyph's
  // data.
  glyphs[4].resize(glyphs[4].size() - 3);
  glyphs[5] = CompositeGlyph({{0x0020, 4000}, {0x0000, 1}});
  // Each of glyphs 6 through 28 names the next glyph, and glyph 29 ends the chain as a simple
  // glyph.
  for (int g = 6; g < 29; ++g) {
    glyphs[g] = CompositeGlyph({{0x0000, static_cast<std::uint16_t>(g + 1)}});
  }
  glyphs[29] = SimpleGlyph({{0, 0}, {5, 0}, {5, 5}});
  std::vector<SfntTable> tables = TestFontTables();
  auto [glyf, loca] = GlyfAndLoca(glyphs, false);
  SetTable(tables, "glyf", glyf);
  SetTable(tables, "loca", loca);
  Bytes& maxp = TableOf(tables, "maxp");
  // maxp numGlyphs, a big-endian 16-bit value at offset 4, is set to 30 to match the 30 glyphs
  // built above.
  maxp[4] = 0;
  maxp[5] = 30;
  SfntWriter hmtx;
  for (int g = 0; g < 30; ++g) {
    // One long metric per glyph, with advance 100 + g and a left side bearing of 0.
    hmtx.U16(static_cast<std::uint16_t>(100 + g)).I16(0);
  }
  SetTable(tables, "hmtx", hmtx.Data());
  Bytes& hhea = TableOf(tables, "hhea");
  // hhea numberOfHMetrics at offset 34 is set to 30, matching the hmtx just built.
  hhea[34] = 0;
  hhea[35] = 30;
  auto font = Open("composites", BuildSfnt(tables), FaceOf(16, 0x20, 0xFF));

  struct Case {
    std::uint16_t glyph;
    std::vector<std::uint16_t> sent;  // glyph ids in the order sent
  };
  const Case cases[] = {
      {2, {1, 3, 2}},  // components first; the cycle back to 2 stops at the mark
      {4, {1, 4}},     // the cut record ends the walk
      {5, {1, 5}},     // glyph 4000 is past the font's 30 glyphs
  };
  for (const Case& c : cases) {
    // Each case starts from an empty downloaded set, so glyphs sent in an earlier case are sent
    // again.
    GXLDownloadedFont downloaded(static_cast<GLanguagePeripheral*>(nullptr));
    Sink sink;
    std::uint32_t bytes = 0;
    ASSERT_TRUE(XLWriteTrueTypeGlyph({sink.Stream(), font.get(), &downloaded, 30, false}, c.glyph,
                                     0x41, bytes));
    const XlFont model = ModelOf(sink.Take());
    std::vector<std::uint16_t> sent;
    for (const XlFontChar& ch : model.chars) {
      sent.push_back(ch.glyph_id);
      // Only the requested glyph carries the code 0x41. Components go out under 0xFFFF.
      EXPECT_EQ(ch.code, ch.glyph_id == c.glyph ? 0x41 : 0xFFFF);
    }
    EXPECT_EQ(sent, c.sent) << "glyph " << c.glyph;
  }
  GXLDownloadedFont downloaded(static_cast<GLanguagePeripheral*>(nullptr));
  Sink sink;
  std::uint32_t bytes = 0;
  // The chain from glyph 6 is 23 links deep, but the count below shows the walk stops after 16
  // levels.
  ASSERT_TRUE(
      XLWriteTrueTypeGlyph({sink.Stream(), font.get(), &downloaded, 30, false}, 6, 0x41, bytes));
  // The glyph and 16 levels below it.
  EXPECT_EQ(ModelOf(sink.Take()).chars.size(), 17u);
}

TEST_F(XLFontDownloadTest, AGlyphTooLargeForACharacterRecordIsNotSent) {
  std::vector<std::vector<std::uint8_t>> glyphs(3);
  glyphs[0] = SimpleGlyph({{0, 0}, {10, 0}, {10, 10}});
  glyphs[1] = SimpleGlyph({{0, 0}, {10, 0}, {10, 10}});
  // The glyph data is 65,522 bytes. Horizontally it goes out as 65,522 + 10 = 65,532 bytes, and
  // vertically as 2 bytes more.
  glyphs[1].resize(65535 - 13, 0);  // data + 12 = 65,534: fits
  glyphs[2] = glyphs[1];
  // Here the data is 65,524 bytes, and with 12 bytes of record it exceeds the 65,535 a 16-bit size
  // can hold.
  glyphs[2].resize(65535 - 11, 0);  // data + 12 = 65,536
  std::vector<SfntTable> tables = TestFontTables();
  auto [glyf, loca] = GlyfAndLoca(glyphs, true);
  SetTable(tables, "glyf", glyf);
  SetTable(tables, "loca", loca);
  Bytes& head = TableOf(tables, "head");
  // Sets the low byte of head's indexToLocFormat to 1 (long offsets), to agree with the loca built
  // above with true.
  head[51] = 1;
  Bytes& maxp = TableOf(tables, "maxp");
  // The low byte of maxp numGlyphs becomes 3.
  maxp[5] = 3;
  auto font = Open("large", BuildSfnt(tables), FaceOf(16, 0x20, 0xFF));
  GXLDownloadedFont downloaded(static_cast<GLanguagePeripheral*>(nullptr));
  for (bool vertical : {false, true}) {
    Sink sink;
    std::uint32_t bytes = 0;
    EXPECT_TRUE(XLWriteTrueTypeGlyph({sink.Stream(), font.get(), &downloaded, 3, vertical}, 1, 0x41,
                                     bytes));
    EXPECT_FALSE(XLWriteTrueTypeGlyph({sink.Stream(), font.get(), &downloaded, 3, vertical}, 2,
                                      0x42, bytes));
    EXPECT_FALSE(downloaded.HasGlyph(kXLGlyphIdBase + 2));
    // After the failed call, bytes still holds the count from the successful call for glyph 1.
    EXPECT_EQ(bytes, vertical ? 65534u : 65532u);
  }
}

TEST_F(XLFontDownloadTest, BitmapHeaderAndCharacters) {
  Sink sink;
  // 24 bytes: the 8-byte descriptor, the 'BR' segment of 6 + 4, and the 6-byte null segment. Its
  // data carries 600 as 0x0258 and 300 as 0x012C.
  EXPECT_EQ(XLWriteBitmapHeader(sink.Stream(), "0BMVel", 2, 224, 600, 300), 24u);
  GGlyphBitmap bitmap;
  bitmap.width = 10;
  bitmap.height = 2;
  // Rows are 4 bytes apart in bits, but a 10-pixel row needs 2 bytes. Only the first two bytes of
  // each row are sent: 0xFF 0xC0, then 0x80 0x40.
  bitmap.pitch = 4;
  bitmap.left = -1;
  bitmap.top = 7;
  bitmap.bits = {0xFF, 0xC0, 0xAA, 0xAA, 0x80, 0x40, 0x55, 0x55};
  // 14 bytes: a 10-byte record head holding left -1, top 7, width 10 and height 2, followed by 2
  // rows of 2 bytes.
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x41, bitmap), 14u);
  // What a character cannot carry goes out as the blank character, 1 x 1 at (0, 0).
  GGlyphBitmap short_bits = bitmap;
  // Five bytes is fewer than the 2 rows times pitch 4 that the bitmap describes.
  short_bits.bits.resize(5);
  GGlyphBitmap empty;
  GGlyphBitmap no_rows = bitmap;
  no_rows.height = 0;
  GGlyphBitmap too_wide = bitmap;
  // One pixel wider than the 16,384 that the largest case below sends as it is.
  too_wide.width = 16385;
  too_wide.pitch = 2049;
  too_wide.bits.assign(2 * 2049, 0xFF);
  GGlyphBitmap far_left = bitmap;
  far_left.left = -16385;
  GGlyphBitmap largest = bitmap;  // sides and offsets at their limits go out as they are
  largest.width = 16384;
  largest.height = 1;
  largest.pitch = 2048;
  largest.left = 16384;
  largest.top = -16384;
  largest.bits.assign(2048, 0xFF);
  // Each blank character is 10 header bytes plus one bit byte for its single pixel.
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x42, short_bits), 11u);
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x43, empty), 11u);
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x44, no_rows), 11u);
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x45, too_wide), 11u);
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x46, far_left), 11u);
  // 10 + 2048: one row of 16,384 pixels is 2048 bytes.
  EXPECT_EQ(XLWriteBitmapChar(sink.Stream(), 0x47, largest), 2058u);
  const XlFont model = ModelOf(sink.Take());
  EXPECT_EQ(model.header, (Bytes{0x00, 0x00, 0x00, 0x02, 0xFE, 0x00, 0x00, 0xE0,  //
                                 'B',  'R',  0x00, 0x00, 0x00, 0x04, 0x02, 0x58,
                                 0x01, 0x2C, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
  ASSERT_EQ(model.chars.size(), 7u);
  EXPECT_EQ(model.chars[0].data, (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x07, 0x00, 0x0A, 0x00, 0x02,
                                        0xFF, 0xC0, 0x80, 0x40}));
  for (std::size_t i = 1; i <= 5; ++i) {
    // Characters 1 through 5 all went out blank: width 1, height 1 and one zero byte.
    EXPECT_EQ(model.chars[i].data, (Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0})) << i;
  }
  EXPECT_EQ(model.chars[6].width, 16384);
  EXPECT_EQ(model.chars[6].left_offset, 16384);
  EXPECT_EQ(model.chars[6].top_offset, -16384);
}

// Every Latin-1, Greek and Cyrillic character of DejaVuSans (composite accented letters among
// them) and the Latin-1 characters of LiberationSans, downloaded glyph by glyph and rebuilt.
TEST_F(XLFontDownloadTest, RebuiltDownloadsOfRealFontsEqualFreeTypesReading) {
  struct Case {
    RealFont font;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
    bool vertical;
  };
  const Case cases[] = {
      {kDejaVuSans, {{0x20, 0x7E}, {0xA0, 0xFF}, {0x370, 0x3FF}, {0x400, 0x4FF}}, false},
      {kLiberationSans, {{0x20, 0x7E}, {0xA0, 0xFF}, {0x370, 0x3FF}, {0x400, 0x4FF}}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = ReadFontFile(c.font.path);
    // A missing font file adds a failure and moves on to the next case instead of stopping the
    // test.
    if (image.empty()) {
      ADD_FAILURE() << c.font.path << " is missing (package " << c.font.package << ")";
      continue;
    }
    auto font = Open(c.font.path, image, FaceRecordOf(c.font.path, 50, 16));
    XLTrueTypeHeader header;
    ASSERT_TRUE(header.Prepare(*font, font->GetMetricBlock()));
    Sink sink;
    (void)header.Write(sink.Stream(), "0TT", 2, 16, 16);
    GXLDownloadedFont downloaded(static_cast<GLanguagePeripheral*>(nullptr));
    int composites = 0;
    // Each newly sent glyph takes the next code, starting at 256.
    std::uint16_t code = 256;
    for (const auto& [first, last] : c.ranges) {
      for (std::uint32_t ch = first; ch <= last; ++ch) {
        const std::uint16_t glyph =
            font->MapCharToGlyph(c.vertical, static_cast<std::uint16_t>(ch), 16);
        // Unmapped characters (glyph 0) and glyphs already downloaded are skipped, including
        // components sent with an earlier composite. This way each glyph is sent once and codes
        // advance only for new sends.
        if (glyph == 0 || downloaded.HasGlyph(kXLGlyphIdBase + glyph)) {
          continue;
        }
        std::uint32_t bytes = 0;
        ASSERT_TRUE(XLWriteTrueTypeGlyph(
            {sink.Stream(), font.get(), &downloaded, header.NumGlyphs(), c.vertical}, glyph, code++,
            bytes));
      }
    }
    const XlFont model = ModelOf(sink.Take());
    FreeTypeFace reference(c.font.path);
    // Composites are counted from FreeType's reading of each downloaded glyph id, so components
    // sent alongside a composite are counted too.
    for (std::uint16_t glyph : DownloadedGlyphIds(model)) {
      composites += reference.IsComposite(glyph) ? 1 : 0;
    }
    EXPECT_GT(model.chars.size(), 300u) << c.font.file;
    if (c.font.path == kDejaVuSans.path) {
      EXPECT_GT(composites, 50) << "DejaVuSans sends its accented letters as composites";
    }
    // The font rebuilt from the header and characters must read the same as FreeType's reading of
    // the file.
    EXPECT_TRUE(DownloadMatchesFreeType(model, c.font.path));
  }
}

}  // namespace
}  // namespace vel::test
