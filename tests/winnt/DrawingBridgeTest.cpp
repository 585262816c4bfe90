// The drawing bridge in process: the render device of the PCL XL model, called with the stand-in
// engine's objects, with a recording stage at the front of its chain that keeps the stored form of
// every graphic the device sends. Each case compares its dump with a golden file of
// golden/drawing/; regenerate them with VEL_UPDATE_GOLDEN=1 and review the difference.
//
// A dump is the graphic's transcript line (class, key, bundle), a line for each segment of a path
// or for the image of a raster graphic, then its object record in the binary carrier, 32 bytes a
// line. Serial numbers taken during the call read "ss".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GIterator.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GValueAttribute.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipAttribute.h"
#include "framework/pipeline/GClipToPath.h"
#include "framework/pipeline/GClipToRectangle.h"
#include "framework/pipeline/GColorPaint.h"
#include "framework/pipeline/GDashedPen.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPathGraphic.h"
#include "framework/pipeline/GRasterGraphic.h"
#include "framework/pipeline/GShapeGraphic.h"
#include "framework/pipeline/GCommand.h"
#include "framework/pipeline/GErrorCommand.h"
#include "framework/pipeline/GPaletteTable.h"
#include "framework/pipeline/GRGBColor.h"
#include "framework/pipeline/GRasterPaint.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineObjects.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/FwTranscript.h"
#include "tests/support/FwTranscriptPeripheral.h"
#include "tests/support/RwPersistTestClasses.h"
#include "tests/support/TempDir.h"
#include "winnt/DdiEntries.h"
#include "winnt/DrawingBridge.h"
#include "winnt/GDeviceNT40.h"
#include "tests/winnt/WinntTestFixture.h"
#include "VelTargetPaths.h"

namespace {

namespace engine = vel::platform::engine;
namespace detail = vel::platform::engine::detail;
using engine::BitmapSpec;
using engine::BrushSpec;
using engine::ClipSpec;
using engine::Fix;
using engine::PathSpec;
using engine::XlateSpec;
using vel::test::FwTranscriptRecorder;

// The serial number the next object takes.
std::uint32_t NextSerial() {
  const GRGBColor probe;
  return probe.SerialNumber();
}

// The bytes in hex. An object record opens with ':', its 16-bit class id and '{', then the root
// part: the version word 1, the key and the serial number. A serial number taken before the call
// ended (below `last_serial`) reads "ss": the call's own objects, and the device's shared bundle
// parts, which an earlier call may have made.
std::string Hex(const std::vector<std::uint8_t>& bytes, std::uint32_t last_serial) {
  std::vector<bool> serial(bytes.size(), false);
  for (std::size_t i = 0; i + 16 <= bytes.size(); ++i) {
    if (bytes[i] != ':' || bytes[i + 3] != '{' || bytes[i + 4] != 1 || bytes[i + 5] != 0 ||
        bytes[i + 6] != 0 || bytes[i + 7] != 0) {
      continue;
    }
    const std::size_t at = i + 12;
    const std::uint32_t value = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                (std::uint32_t{bytes[at + 3]} << 24);
    if (value < last_serial) {
      serial[at] = serial[at + 1] = serial[at + 2] = serial[at + 3] = true;
    }
  }
  std::string text;
  char cell[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) {
      text += i == 0 ? "  " : "\n  ";
    } else {
      text += ' ';
    }
    std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
    text += serial[i] ? "ss" : cell;
  }
  return text + "\n";
}

std::string Rect(const GRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The transcript formats of the attributes the bridge makes beyond those the transcript stage
// registers.
void RegisterFormats() {
  static std::once_flag once;
  std::call_once(once, [] {
    const FwTranscriptPeripheral registrar;  // its own formats
    namespace id = vel::classid;
    FwTranscriptRecorder::SetAttributeFormat(id::kGClipToRectangle, [](const GBaseObject& o) {
      const auto& clip = static_cast<const GClipToRectangle&>(o);
      std::string text = "clip to " + std::to_string(clip.GetRectangleCount()) + " rectangles";
      if (clip.GetRectangleCount() > 0) {
        text += " from " + Rect(clip.GetRectangle(0));
      }
      return text;
    });
    FwTranscriptRecorder::SetAttributeFormat(
        id::kGClipToPath, [](const GBaseObject&) { return std::string("clip to path"); });
    FwTranscriptRecorder::SetAttributeFormat(id::kGDashedPen, [](const GBaseObject& o) {
      const auto& pen = static_cast<const GDashedPen&>(o);
      std::string text = "dashed pen(width " + std::to_string(pen.GetWidth()) + ", dashes";
      for (std::uint32_t i = 0; i < pen.GetDashCount(); ++i) {
        text += " " + std::to_string(pen.GetDashArray()[i]);
      }
      return text + ", offset " + std::to_string(pen.GetDashOffset()) + ")";
    });
    FwTranscriptRecorder::SetAttributeFormat(id::kGCap, [](const GBaseObject& o) {
      return "cap " + std::to_string(static_cast<const GCap&>(o).GetCap());
    });
    FwTranscriptRecorder::SetAttributeFormat(id::kGJoint, [](const GBaseObject& o) {
      return "joint " + std::to_string(static_cast<const GJoint&>(o).GetJoint());
    });
    FwTranscriptRecorder::SetAttributeFormat(id::kGMiterJoint, [](const GBaseObject& o) {
      std::ostringstream text;
      text.imbue(std::locale::classic());
      text << "miter joint " << static_cast<const GMiterJoint&>(o).GetMiterLimit();
      return text.str();
    });
  });
}

// What a graphic holds, a line each: the segments of a path (nested paths indented) and the
// image of a raster graphic.
std::string Contents(const GGraphic& graphic, const std::string& indent) {
  std::string text;
  if (const auto* raster = dynamic_cast<const GRasterGraphic*>(&graphic)) {
    const GBitmap& image = raster->Image();
    GRect bounds;
    image.GetBounds(bounds);
    GRect source;
    GRect target;
    raster->GetSourceRect(source);
    raster->GetDestinationRect(target);
    text += indent + "image " + std::to_string(image.GetBitsPerPixel()) + " bpp " + Rect(bounds) +
            (image.GetBottomUp() != 0 ? " bottom-up" : " top-down") + ", " +
            std::to_string(image.GetDataSize()) + " bytes, " +
            (image.GetPalette() != nullptr
                 ? std::to_string(image.GetPalette()->GetCount()) + " colours"
                 : std::string("no colours")) +
            ", from " + Rect(source) + " to " + Rect(target) + "\n";
  }
  const auto* path = dynamic_cast<const GPathGraphic*>(&graphic);
  if (path == nullptr) {
    return text;
  }
  if (path->IsClosed() != 0) {
    text += indent + "closed\n";
  }
  // A path hands out no iterator of its own: its segments are the composite's children.
  std::unique_ptr<GIterator> children(path->GGraphicComposite::CreateIterator());
  while (children->Advance() != 0) {
    const auto* child = dynamic_cast<const GGraphic*>(children->Current());
    if (child == nullptr) {
      continue;
    }
    text += indent + FwTranscriptPeripheral::ClassNameOf(child->IsA());
    if (const auto* shape = dynamic_cast<const GShapeGraphic*>(child)) {
      text += " start (" + std::to_string(shape->GetStartPoint().x) + ", " +
              std::to_string(shape->GetStartPoint().y) + ")";
      for (std::uint32_t i = 0; i < shape->GetPointCount(); ++i) {
        text += " (" + std::to_string(shape->GetPoint(i)->x) + ", " +
                std::to_string(shape->GetPoint(i)->y) + ")";
      }
    }
    text += "\n" + Contents(*child, indent + "  ");
  }
  return text;
}

// The front stage: keeps each graphic's dump, and answers an error for it when told to.
class RecordingStage : public GPeripheral {
 public:
  GCommand* ProcessCommand(GCommand* command) override {
    if (command == nullptr || !command->IsKindOf(vel::classid::kGGraphic)) {
      return command;
    }
    const std::vector<std::uint8_t> bytes = vel::test::SaveGraph(vel::test::Carrier::kBinary, command);
    dump_ += FwTranscriptPeripheral::Line(*command) + "\n" +
             Contents(static_cast<const GGraphic&>(*command), "    ") +
             Hex(bytes, NextSerial());
    ++graphics_;
    if (fail_status_ != 0) {
      return new GErrorCommand(fail_status_, command);
    }
    return command;
  }

  void StartCall() { first_serial_ = NextSerial(); }
  const std::string& Dump() const { return dump_; }
  int Graphics() const { return graphics_; }
  void SetFailStatus(std::uint16_t status) { fail_status_ = status; }

 private:
  std::string dump_;
  int graphics_ = 0;
  std::uint32_t first_serial_ = 0;
  std::uint16_t fail_status_ = 0;
};

GDeviceNT40* g_device = nullptr;

// The engine's way to the driver's RealizeBrush.
BOOL Realize(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
             XLATEOBJ* translation, ULONG hatch) {
  return g_device->RealizeBrush(brush, target, pattern, mask, translation, hatch);
}

// An engine bitmap surface made from a BitmapSpec (its own copy of the bits), deleted with the
// holder.
struct Surface {
  explicit Surface(const BitmapSpec& spec) : handle(detail::MakeBitmapSurface(spec, true)) {}
  ~Surface() { EngDeleteSurface(handle); }
  SURFOBJ* Get() const { return &detail::SurfaceOf(handle)->so; }
  HSURF handle;
};

BitmapSpec Bitmap(ULONG format, LONG width, LONG height, std::vector<BYTE> bits,
                  bool top_down = false) {
  return BitmapSpec{format, width, height, top_down, std::move(bits)};
}

// A 24-bit 4 x 2 image: its rows bottom row first.
BitmapSpec Rgb24() {
  std::vector<BYTE> bits;
  for (int i = 0; i < 2 * 12; ++i) {
    bits.push_back(static_cast<BYTE>(0x10 + 7 * i));
  }
  return Bitmap(BMF_24BPP, 4, 2, bits);
}

class DrawingBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFormats();
    vel::platform::ClearFailures();
    engine::SetDebugPrintEcho(false);
    model_ = std::make_unique<vel::test::ModelDevice>(root_.Path());
    device_ = model_->device;
    ASSERT_NE(device_, nullptr);
    g_device = device_;
    std::vector<BYTE> devmode(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmSpecVersion = 0x0401;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    dm->dmPrintQuality = 600;
    dm->dmYResolution = 600;
    block_.words[1] = model_->cookie;
    std::u16string port = u"LPT1:";
    ASSERT_EQ(device_->EnablePDEV(&block_, dm, port.data(), 0, nullptr, 0, nullptr, 0, nullptr,
                                  model_->Hdev(), nullptr, model_->printer),
              1);
    device_->CompletePDEV(model_->Hdev());
    ASSERT_NE(device_->EnableSurface(), nullptr);
    InsertRecorder();
    ASSERT_TRUE(device_->StartDoc(nullptr, 1));
    ASSERT_TRUE(device_->StartPage(nullptr));
    surface_rect_ = RECTL{0, 0, device_->GetSurfaceSize().cx, device_->GetSurfaceSize().cy};
  }

  void TearDown() override {
    if (device_ != nullptr) {
      device_->SendPage();
      device_->EndDoc(0);
      device_->DisableSurface();
      device_->DisablePDEV();
    }
    g_device = nullptr;
    model_.reset();
    vel::platform::ClearFailures();
  }

  // The recorder becomes the first stage of the head composite.
  void InsertRecorder() {
    auto* head = dynamic_cast<GPeripheralComposite*>(device_->GetConfiguration());
    ASSERT_NE(head, nullptr);
    std::vector<GBaseObject*> children;
    {
      std::unique_ptr<GIterator> it(head->CreateIterator());
      while (it->Advance() != 0) {
        children.push_back(it->Current());
      }
    }
    std::vector<GBaseObject*> taken;
    for (GBaseObject* child : children) {
      taken.push_back(head->RemoveObject(child));
    }
    recorder_ = new RecordingStage;
    head->Add(recorder_);
    for (GBaseObject* child : taken) {
      head->Add(child);
    }
  }

  // Runs one drawing call with the serial window of its dump set.
  template <typename Call>
  BOOL Draw(Call call) {
    recorder_->StartCall();
    return call();
  }

  std::unique_ptr<detail::Clip> Clip(const ClipSpec& spec) {
    bool outside = false;
    auto clip = detail::MakeClip(spec, POINTL{0, 0}, surface_rect_, surface_rect_, &outside);
    EXPECT_FALSE(outside);
    return clip;
  }

  std::unique_ptr<detail::Brush> Brush(const BrushSpec& spec) {
    return detail::MakeBrush(spec, &Realize, nullptr, true);
  }

  BOOL Fill(const PathSpec& path, const BrushSpec& brush, MIX mix, FLONG options,
            const ClipSpec& clip = {}) {
    auto engine_path = detail::MakePath(path);
    auto engine_clip = Clip(clip);
    auto engine_brush = Brush(brush);
    POINTL origin{0, 0};
    return Draw([&] {
      return device_->FillPath(&engine_path->po, &engine_clip->co, &engine_brush->bo, &origin,
                               mix, options);
    });
  }

  BOOL Stroke(const PathSpec& path, const LINEATTRS& line, MIX mix = R2_COPYPEN | 0x0D00) {
    auto engine_path = detail::MakePath(path);
    auto engine_clip = Clip({});
    auto engine_brush = Brush(BrushSpec::Solid(0x000000FF));
    auto xform = detail::MakeXform({});
    LINEATTRS copy = line;
    POINTL origin{0, 0};
    return Draw([&] {
      return device_->StrokePath(&engine_path->po, &engine_clip->co, &xform->xo,
                                 &engine_brush->bo, &origin, &copy, mix);
    });
  }

  BOOL CopyBits(const BitmapSpec& bitmap, const XlateSpec* xlate, RECTL target = {10, 10, 14, 12}) {
    Surface source(bitmap);
    auto translation = xlate != nullptr ? detail::MakeXlate(*xlate) : nullptr;
    auto clip = Clip({});
    POINTL from{0, 0};
    return Draw([&] {
      return device_->CopyBits(source.Get(), &clip->co,
                               translation != nullptr ? &translation->xo : nullptr, &target,
                               &from);
    });
  }

  void ExpectGolden(const std::string& name) { ExpectGolden(name, recorder_->Dump()); }

  static void ExpectGolden(const std::string& name, const std::string& dump) {
    const std::string path = std::string(VEL_WINNT_GOLDEN_DIR) + "/drawing/" + name + ".dump";
    if (std::getenv("VEL_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(path, std::ios::binary) << dump;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(dump, golden.str()) << "regenerate with VEL_UPDATE_GOLDEN=1";
  }

  static PathSpec Square(LONG left, LONG top, LONG size) {
    engine::PathFigure figure;
    figure.start = Fix(left, top);
    figure.runs.push_back(
        {false, {Fix(left + size, top), Fix(left + size, top + size), Fix(left, top + size)}});
    figure.closed = true;
    return {figure};
  }

  vel::test::TempDir root_;
  std::unique_ptr<vel::test::ModelDevice> model_;
  vel::PdevBlock block_;
  GDeviceNT40* device_ = nullptr;
  RecordingStage* recorder_ = nullptr;  // held by the chain
  RECTL surface_rect_{};
};

LINEATTRS Cosmetic(FLONG flags, LONG width = 1) {
  LINEATTRS line{};
  line.fl = flags;
  line.iJoin = JOIN_ROUND;
  line.iEndCap = ENDCAP_ROUND;
  line.elWidth.l = width;
  return line;
}

FLOAT_LONG Real(float value) {
  FLOAT_LONG real;
  std::memcpy(&real.e, &value, sizeof value);
  return real;
}

// Winding and alternate fills add their fill mode, options 0 none; mix 0xFFFF adds no raster
// operation and R2_WHITE (16) gives 0xFF.
TEST_F(DrawingBridgeTest, FillModesAndMixes) {
  const PathSpec square = Square(100, 100, 50);
  EXPECT_EQ(Fill(square, BrushSpec::Solid(0x00332211), 0x0D0D, FP_WINDINGMODE), TRUE);
  EXPECT_EQ(Fill(square, BrushSpec::Solid(0x00332211), 0x0D0D, FP_ALTERNATEMODE), TRUE);
  EXPECT_EQ(Fill(square, BrushSpec::Solid(0x00332211), 0x0D0D, 0), TRUE);
  EXPECT_EQ(Fill(square, BrushSpec::Solid(0x00332211), 0xFFFF, 0), TRUE);
  EXPECT_EQ(Fill(square, BrushSpec::Solid(0x00332211), 0x1010, 0), TRUE);
  ExpectGolden("fill_modes");
}

TEST_F(DrawingBridgeTest, RopTableEvaluatesEachRop2OnPatternAndDestination) {
  const std::uint32_t expected[] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                    0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (ULONG rop2 = 1; rop2 <= 16; ++rop2) {
    EXPECT_EQ(vel::draw::RopOfRop2(rop2), expected[rop2 - 1]) << rop2;
  }
  EXPECT_EQ(vel::draw::RopOfMix(0x0D10), 0xFFu) << "the low byte, not its low 4 bits";
  EXPECT_EQ(vel::draw::RopOfMix(0xFFFF), vel::draw::kNoRop);
  EXPECT_EQ(vel::draw::RopOfRop2(0), vel::draw::kNoRop);
  EXPECT_EQ(vel::draw::RopOfRop2(17), vel::draw::kNoRop);
}

// Cosmetic, styled without a style array, alternate, geometric and styled pens; at 600 dpi the
// cosmetic style (3, 1) becomes (36, 12), with the start gap (12, 36) and offset 12; a geometric
// entry of 40000.0 becomes 32767 and one of 20.5 rounds to 21.
TEST_F(DrawingBridgeTest, Pens) {
  engine::PathFigure line;
  line.start = Fix(10, 10);
  line.runs.push_back({false, {Fix(200, 10)}});
  const PathSpec path{line};
  EXPECT_EQ(Stroke(path, Cosmetic(0)), TRUE);
  EXPECT_EQ(Stroke(path, Cosmetic(LA_STYLED)), TRUE);
  EXPECT_EQ(Stroke(path, Cosmetic(LA_ALTERNATE, 3)), TRUE);
  LINEATTRS geometric = Cosmetic(LA_GEOMETRIC);
  geometric.elWidth = Real(4.75f);
  geometric.iJoin = JOIN_MITER;
  geometric.eMiterLimit = Real(3.5f).e;
  geometric.iEndCap = ENDCAP_BUTT;
  EXPECT_EQ(Stroke(path, geometric), TRUE);
  FLOAT_LONG cosmetic_style[2];
  cosmetic_style[0].l = 3;
  cosmetic_style[1].l = 1;
  LINEATTRS styled = Cosmetic(LA_STYLED);
  styled.cstyle = 2;
  styled.pstyle = cosmetic_style;
  EXPECT_EQ(Stroke(path, styled), TRUE);
  styled.fl |= LA_STARTGAP;
  styled.iJoin = JOIN_BEVEL;
  styled.iEndCap = ENDCAP_SQUARE;
  EXPECT_EQ(Stroke(path, styled), TRUE);
  FLOAT_LONG geometric_style[2] = {Real(40000.0f), Real(20.5f)};
  geometric.cstyle = 2;
  geometric.pstyle = geometric_style;
  geometric.iJoin = 7;
  EXPECT_EQ(Stroke(path, geometric), TRUE);
  ExpectGolden("pens");
}

// (-8, 24) in 28.4 fixed point is (-0.5, 1.5): the point (-1, 1). Subpaths with lines and
// Beziers, open and closed.
TEST_F(DrawingBridgeTest, PathPoints) {
  engine::PathFigure first;
  first.start = POINTFIX{-8, 24};
  first.runs.push_back({false, {Fix(40, 1)}});
  first.runs.push_back({true, {Fix(50, 20), Fix(60, 20), Fix(70, 1)}});
  first.closed = true;
  engine::PathFigure second;
  second.start = Fix(100, 100);
  second.runs.push_back({true, {Fix(110, 120), Fix(120, 120), Fix(130, 100)}});
  EXPECT_EQ(Fill({first, second}, BrushSpec::Solid(0), 0x0D0D, FP_ALTERNATEMODE), TRUE);
  EXPECT_EQ(vel::draw::PointOfFix(POINTFIX{-8, 24}), (GPoint{-1, 1}));
  EXPECT_EQ(vel::draw::PointOfFix(POINTFIX{0x7FFFF * 16, -0x10001 * 16}),
            (GPoint{-1, -1}));
  ExpectGolden("path_points");
}

// A complex clip of 100 rectangles is a list of them in the engine's order; one of 101 is taken
// as the engine's clip path.
TEST_F(DrawingBridgeTest, ClipRectangles) {
  for (const int count : {100, 101}) {
    ClipSpec clip;
    for (int i = 0; i < count; ++i) {
      clip.rectangles.push_back(RECTL{10 + 6 * i, 20, 14 + 6 * i, 30});
    }
    EXPECT_EQ(Fill(Square(0, 0, 800), BrushSpec::Solid(0x00FF0000), 0x0D0D, 0, clip), TRUE);
  }
  ClipSpec one;
  one.rectangles.push_back(RECTL{5, 6, 70, 80});
  EXPECT_EQ(Fill(Square(0, 0, 800), BrushSpec::Solid(0x00FF0000), 0x0D0D, 0, one), TRUE);
  ExpectGolden("clip_rectangles");
}

// A path clip keeps the rule its figures enclose by: even-odd when the engine's clip asks for the
// alternate rule (a self-crossing star's centre stays outside), else non-zero winding.
TEST_F(DrawingBridgeTest, APathClipKeepsItsFillRule) {
  for (const bool alternate : {false, true}) {
    ClipSpec spec;
    spec.path = Square(10, 10, 50);
    spec.alternate = alternate;
    auto clip = Clip(spec);
    std::unique_ptr<GClipAttribute> made(vel::draw::ConvertClip(&clip->co));
    ASSERT_NE(dynamic_cast<GClipToPath*>(made.get()), nullptr) << alternate;
    EXPECT_EQ(made->GetFillMode(), alternate ? 0 : 1) << alternate;
  }
}

// The engine's cross is the hatch style 5, its diagonal cross style 4; the hatch colour is
// translation entry 1 and the background entry 0.
TEST_F(DrawingBridgeTest, HatchBrushes) {
  EXPECT_EQ(Fill(Square(10, 10, 40), BrushSpec::Hatch(HS_CROSS, 0x000000FF, 0x00FFFFFF), 0x0D0D,
                 0),
            TRUE);
  EXPECT_EQ(Fill(Square(10, 10, 40), BrushSpec::Hatch(HS_DIAGCROSS, 0x0000FF00, 0x00000000),
                 0x0D0D, 0),
            TRUE);
  ExpectGolden("hatch_brushes");
}

// The colour 0x332211 of an image's table under each translation type: red 0x11 under RGB,
// red 0x33 under BGR; a destination other than RGB, no entries or an unknown type give no table.
TEST_F(DrawingBridgeTest, ColourTablesOfEachTranslation) {
  const BitmapSpec mono = Bitmap(BMF_1BPP, 4, 2, {0xA0, 0, 0, 0, 0x50, 0, 0, 0});
  struct Case {
    USHORT source;
    USHORT destination;
    std::vector<ULONG> entries;
    bool null_table;
  };
  const Case cases[] = {
      {PAL_RGB, PAL_RGB, {0x00332211, 0x00FFFFFF}, false},
      {PAL_BGR, PAL_RGB, {0x00332211, 0x00FFFFFF}, false},
      {PAL_INDEXED, PAL_RGB, {0x00332211, 0x00FFFFFF}, true},
      {PAL_BITFIELDS, 0, {1, 0}, false},
      {0x10, PAL_RGB, {0x00332211, 0x00FFFFFF}, false},
      {PAL_RGB, PAL_BGR, {0x00332211, 0x00FFFFFF}, false},
      {PAL_RGB, PAL_INDEXED, {0x00332211, 0x00FFFFFF}, false},
      {PAL_RGB, PAL_RGB, {}, false},
  };
  for (const Case& c : cases) {
    XlateSpec xlate;
    xlate.source_type = c.source;
    xlate.destination_type = c.destination;
    xlate.entries = c.entries;
    xlate.null_table = c.null_table;
    EXPECT_EQ(CopyBits(mono, &xlate), TRUE);
  }
  const GRGBColor rgb = vel::draw::ColorOfEngineValue(0x00332211);
  EXPECT_EQ(rgb, GRGBColor(0x11, 0x22, 0x33, 0xFF));
  EXPECT_EQ(vel::draw::ColorOfEngineValue(0x00332211, true), GRGBColor(0x33, 0x22, 0x11, 0xFF));
  ExpectGolden("colour_tables");
}

// A 24-bit source stays a 24-bit bitmap over the engine's bits without booklet printing and
// becomes an 8-bit top-down bitmap with it (16- and 32-bit sources as well, sized by the depth
// the reader reports); RLE8 becomes an 8-bit bitmap of the decoded copy, untranslated indices
// and the colour table once; a mirrored StretchBlt turns the row order round.
TEST_F(DrawingBridgeTest, SourceBitmaps) {
  EXPECT_EQ(CopyBits(Rgb24(), nullptr), TRUE);
  // The model's settings hold booklet printing (off): switched on for the three copies below.
  auto* booklet = dynamic_cast<GValueAttribute*>(
      device_->GetJobAttributeGroup()->FindByKey(vel::key::kBookletMode));
  ASSERT_NE(booklet, nullptr);
  booklet->SetValue(1);
  EXPECT_EQ(CopyBits(Rgb24(), nullptr), TRUE);
  std::vector<BYTE> deep(4 * 2 * 4);
  for (std::size_t i = 0; i < deep.size(); ++i) {
    deep[i] = static_cast<BYTE>(i * 9);
  }
  EXPECT_EQ(CopyBits(Bitmap(BMF_32BPP, 4, 2, deep), nullptr), TRUE);
  EXPECT_EQ(CopyBits(Bitmap(BMF_16BPP, 4, 2, std::vector<BYTE>(deep.begin(), deep.begin() + 16)),
                     nullptr),
            TRUE);
  booklet->SetValue(0);

  // Two rows of 4 pixels: (1 1 2 2) then (3 0 0 3) in picture order, bottom row first.
  const BitmapSpec rle8 = Bitmap(BMF_8RLE, 4, 2, {0x02, 3, 0x02, 0, 0x00, 0x00, 0x02, 1,
                                                  0x02, 2, 0x00, 0x00, 0x00, 0x01});
  XlateSpec palette;
  palette.source_type = PAL_INDEXED;
  palette.entries = {0x00000000, 0x000000FF, 0x0000FF00, 0x00FF0000};
  EXPECT_EQ(CopyBits(rle8, &palette), TRUE);

  Surface source(Rgb24());
  auto clip = Clip({});
  RECTL target{100, 200, 140, 100};  // bottom above top
  RECTL from{0, 0, 4, 2};
  EXPECT_EQ(Draw([&] {
              return device_->StretchBlt(source.Get(), nullptr, &clip->co, nullptr, nullptr,
                                         nullptr, &target, &from, nullptr, 3);
            }),
            TRUE);
  ExpectGolden("source_bitmaps");
}

// A source of an unknown format draws nothing and answers TRUE; so does any drawing outside a
// page. (JPEG sources, format 9, are refused: see the module's JPEG test.)
TEST_F(DrawingBridgeTest, NothingIsDrawnForABadFormatOrOutsideAPage) {
  BitmapSpec bad = Rgb24();
  for (const ULONG format : {0u, 10u}) {
    Surface source(bad);
    source.Get()->iBitmapFormat = format;
    auto clip = Clip({});
    RECTL target{0, 0, 4, 2};
    POINTL from{0, 0};
    EXPECT_EQ(device_->CopyBits(source.Get(), &clip->co, nullptr, &target, &from), TRUE);
  }
  EXPECT_EQ(recorder_->Graphics(), 0);
  ASSERT_TRUE(device_->SendPage());
  EXPECT_EQ(Fill(Square(1, 1, 5), BrushSpec::Solid(0), 0x0D0D, 0), TRUE);
  EXPECT_EQ(CopyBits(Rgb24(), nullptr), TRUE);
  EXPECT_EQ(recorder_->Graphics(), 0);
  ASSERT_TRUE(device_->StartPage(nullptr));
}

// A graphic that fails in the chain: the path call answers -1, the blit FALSE, the status is the
// last error and the device stays in its error state (later drawing is ignored).
TEST_F(DrawingBridgeTest, AFailingCommandLeavesTheErrorState) {
  recorder_->SetFailStatus(3);
  EngSetLastError(0);
  EXPECT_EQ(Fill(Square(1, 1, 5), BrushSpec::Solid(0), 0x0D0D, 0), -1);
  EXPECT_EQ(EngGetLastError(), 8u);
  EXPECT_EQ(device_->GetState(), GDeviceNT40::kError);
  device_->SetState(GDeviceNT40::kInDocument);
  EXPECT_EQ(CopyBits(Rgb24(), nullptr), FALSE);
  EXPECT_EQ(device_->GetState(), GDeviceNT40::kError);
  recorder_->SetFailStatus(0);
  const int before = recorder_->Graphics();
  EXPECT_EQ(Fill(Square(1, 1, 5), BrushSpec::Solid(0), 0x0D0D, 0), TRUE);
  EXPECT_EQ(recorder_->Graphics(), before);
}

// --- Realized brushes -----------------------------------------------------------------------------

class RealizedBrushTest : public DrawingBridgeTest {
 protected:
  // The record the device writes for the brush; empty when it refuses.
  std::vector<std::uint8_t> Record(const BrushSpec& spec) {
    auto brush = Brush(spec);
    if (BRUSHOBJ_pvGetRbrush(&brush->bo) == nullptr) {
      return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(brush->bo.pvRbrush);
    const std::uint32_t size = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) |
                               (std::uint32_t{bytes[7]} << 24);
    return std::vector<std::uint8_t>(bytes, bytes + size);
  }

  static BrushSpec Pattern(ULONG format, LONG width, std::vector<BYTE> bits, bool top_down,
                           std::vector<ULONG> palette) {
    BrushSpec brush;
    brush.kind = engine::BrushKind::kPattern;
    brush.pattern = Bitmap(format, width, 8, std::move(bits), top_down);
    brush.palette = std::move(palette);
    return brush;
  }

  // Rows of `stride` bytes, row r filled with r + `base`.
  static std::vector<BYTE> Rows(std::size_t stride, int base) {
    std::vector<BYTE> bits;
    for (int row = 0; row < 8; ++row) {
      bits.insert(bits.end(), stride, static_cast<BYTE>(base + row));
    }
    return bits;
  }
};

// The record of a hatch and of 8 x 8 patterns of 1, 4, 8 and 24 bits and a 1-bit pattern 5
// wide: the byte count is the padded rows (32 for an 8 x 8 1-bit pattern), rows top row first.
TEST_F(RealizedBrushTest, RecordBytes) {
  std::string dump;
  auto add = [&](const std::string& name, const std::vector<std::uint8_t>& record) {
    dump += name + "\n" + Hex(record, 0);
  };
  add("hatch", Record(BrushSpec::Hatch(HS_BDIAGONAL, 0x00123456, 0x00FFFFFF)));
  add("1bpp", Record(Pattern(BMF_1BPP, 8, Rows(4, 0x10), true, {0x000000FF, 0x00FFFFFF})));
  add("4bpp", Record(Pattern(BMF_4BPP, 8, Rows(4, 0x20), true, {1, 2, 3})));
  add("8bpp", Record(Pattern(BMF_8BPP, 8, Rows(8, 0x30), true, {4})));
  add("24bpp", Record(Pattern(BMF_24BPP, 8, Rows(24, 0x40), true, {})));
  add("1bpp 5 wide", Record(Pattern(BMF_1BPP, 5, Rows(4, 0x50), true, {0, 0x00FFFFFF})));
  ExpectGolden("realized_brushes", dump);

  const std::vector<std::uint8_t> one_bit =
      Record(Pattern(BMF_1BPP, 8, Rows(4, 0x10), true, {0, 1}));
  ASSERT_GE(one_bit.size(), 20u);
  EXPECT_EQ(one_bit[18] | (one_bit[19] << 8), 32);
}

// A bottom-up pattern gives the same record as the same picture top-down.
TEST_F(RealizedBrushTest, ABottomUpPatternIsStoredTopRowFirst) {
  std::vector<BYTE> bottom_up;
  const std::vector<BYTE> top_down = Rows(8, 0x30);
  for (int row = 7; row >= 0; --row) {
    bottom_up.insert(bottom_up.end(), top_down.begin() + row * 8, top_down.begin() + row * 8 + 8);
  }
  EXPECT_EQ(Record(Pattern(BMF_8BPP, 8, bottom_up, false, {1})),
            Record(Pattern(BMF_8BPP, 8, top_down, true, {1})));
}

// Patterns of 32 bits, of no known format, or too large for the record's fields are refused, so
// no bitmap without a depth reaches a back end.
TEST_F(RealizedBrushTest, PatternsTheRecordCannotHoldAreRefused) {
  EXPECT_TRUE(Record(Pattern(BMF_32BPP, 8, Rows(32, 0), true, {})).empty());
  auto brush = Brush(BrushSpec::Solid(0));
  std::vector<BYTE> bits(64, 0);
  SURFOBJ pattern{};
  pattern.pvBits = bits.data();
  pattern.pvScan0 = bits.data();
  pattern.cjBits = static_cast<ULONG>(bits.size());
  pattern.lDelta = 8;
  pattern.fjBitmap = BMF_TOPDOWN;
  pattern.iBitmapFormat = 0;
  pattern.sizlBitmap = SIZEL{8, 8};
  EXPECT_FALSE(device_->RealizeBrush(&brush->bo, nullptr, &pattern, nullptr, nullptr, HS_DDI_MAX));
  pattern.iBitmapFormat = BMF_4RLE;
  EXPECT_FALSE(device_->RealizeBrush(&brush->bo, nullptr, &pattern, nullptr, nullptr, HS_DDI_MAX));
  pattern.iBitmapFormat = BMF_8BPP;
  pattern.sizlBitmap = SIZEL{0x10000, 1};
  EXPECT_FALSE(device_->RealizeBrush(&brush->bo, nullptr, &pattern, nullptr, nullptr, HS_DDI_MAX));
  pattern.sizlBitmap = SIZEL{8, 8};
  EXPECT_TRUE(device_->RealizeBrush(&brush->bo, nullptr, &pattern, nullptr, nullptr, HS_DDI_MAX));
  EXPECT_FALSE(device_->RealizeBrush(&brush->bo, nullptr, nullptr, nullptr, nullptr, HS_DDI_MAX));
}

// A record whose magic words or size are damaged makes no paint; a hatch record with fewer than
// two colours draws black on white.
TEST_F(RealizedBrushTest, DamagedRecordsMakeNoPaint) {
  const std::vector<std::uint8_t> good =
      Record(Pattern(BMF_8BPP, 8, Rows(8, 0x30), true, {0x00332211}));
  ASSERT_FALSE(good.empty());
  std::unique_ptr<GPaint> paint(vel::draw::PaintOfRealizedBrush(good.data()));
  ASSERT_NE(paint, nullptr);
  auto* raster = dynamic_cast<GRasterPaint*>(paint.get());
  ASSERT_NE(raster, nullptr);
  ASSERT_NE(raster->GetBitmap()->GetPalette(), nullptr);
  const GRGBColor colour(0x11, 0x22, 0x33, 0xFF);
  EXPECT_TRUE(raster->GetBitmap()->GetPalette()->GetEntry(0)->IsSameKey(&colour));

  auto damaged = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> copy = good;
    copy[offset] = value;
    return std::unique_ptr<GPaint>(vel::draw::PaintOfRealizedBrush(copy.data()));
  };
  EXPECT_EQ(damaged(0, 0x00), nullptr) << "first magic";
  EXPECT_EQ(damaged(good.size() - 1, 0x00), nullptr) << "last magic";
  EXPECT_EQ(damaged(4, static_cast<std::uint8_t>(good.size() - 8)), nullptr) << "size too small";
  EXPECT_EQ(damaged(12, 32), nullptr) << "depth";
  EXPECT_EQ(damaged(10, 7), nullptr) << "kind";

  std::vector<std::uint8_t> hatch = Record(BrushSpec::Hatch(HS_CROSS, 0x000000FF, 0x00FF0000));
  ASSERT_FALSE(hatch.empty());
  hatch[8] = 1;  // one colour left
  std::unique_ptr<GPaint> hatch_paint(vel::draw::PaintOfRealizedBrush(hatch.data()));
  auto* hatch_raster = dynamic_cast<GRasterPaint*>(hatch_paint.get());
  ASSERT_NE(hatch_raster, nullptr);
  const GPaletteTable* colours = hatch_raster->GetBitmap()->GetPalette();
  ASSERT_NE(colours, nullptr);
  const GRGBColor black(0, 0, 0, 0xFF);
  const GRGBColor white(0xFF, 0xFF, 0xFF, 0xFF);
  EXPECT_TRUE(colours->GetEntry(0)->IsSameKey(&black));
  EXPECT_TRUE(colours->GetEntry(1)->IsSameKey(&white));
}

}  // namespace

namespace {

// The number of segments of a path and its nested paths.
std::uint32_t Segments(const GPathGraphic& path) {
  std::uint32_t count = 0;
  std::unique_ptr<GIterator> children(path.GGraphicComposite::CreateIterator());
  while (children->Advance() != 0) {
    const auto* nested = dynamic_cast<const GPathGraphic*>(children->Current());
    count += nested != nullptr ? Segments(*nested) : 1;
  }
  return count;
}

// Every refused allocation while a path, a clip or a source bitmap is converted leaves a sound
// result with the part that could not be made left out (a record whose points find no memory is
// missing from its subpath), or none; never a crash or a leak.
TEST(DrawingBridgeMemoryTest, RefusedAllocationsLeavePartsOut) {
  engine::PathFigure figure;
  figure.start = Fix(1, 1);
  figure.runs.push_back({false, {Fix(5, 1), Fix(5, 5)}});
  figure.runs.push_back({true, {Fix(6, 6), Fix(7, 7), Fix(8, 5)}});
  figure.closed = true;
  const PathSpec spec{figure, figure};
  std::uint32_t full = 0;
  {
    auto path = detail::MakePath(spec);
    std::unique_ptr<GPathGraphic> converted(vel::draw::ConvertPath(&path->po, nullptr));
    ASSERT_NE(converted, nullptr);
    full = Segments(*converted);
    EXPECT_EQ(full, 4u);
  }
  bool refused_any = true;
  for (int skip = 0; refused_any; ++skip) {
    auto path = detail::MakePath(spec);
    std::unique_ptr<GPathGraphic> converted;
    {
      vel::test::FailingAllocation failing(skip);
      converted.reset(vel::draw::ConvertPath(&path->po, nullptr));
      refused_any = failing.Refused() > 0;
    }
    if (converted != nullptr) {
      EXPECT_LE(Segments(*converted), full) << skip;
      EXPECT_EQ(Segments(*converted) < full, refused_any) << skip;
    }
  }

  const RECTL surface{0, 0, 1000, 1000};
  ClipSpec rectangles;
  for (int i = 0; i < 70; ++i) {
    rectangles.rectangles.push_back(RECTL{10 * i, 0, 10 * i + 5, 5});
  }
  BitmapSpec runs = Bitmap(BMF_8RLE, 2, 2, {0x02, 1, 0x00, 0x00, 0x02, 2, 0x00, 0x01});
  for (int skip = 0, refused = 1; refused > 0; ++skip) {
    bool outside = false;
    auto clip = detail::MakeClip(rectangles, POINTL{0, 0}, surface, surface, &outside);
    Surface source(runs);
    vel::test::FailingAllocation failing(skip);
    std::unique_ptr<GClipAttribute> made(vel::draw::ConvertClip(&clip->co));
    const GBitmap bitmap = vel::draw::ConvertSourceBitmap(
        source.Get(), nullptr, GRect{0, 0, 2, 2}, vel::draw::SourceOptions{});
    if (const auto* list = dynamic_cast<const GClipToRectangle*>(made.get())) {
      EXPECT_EQ(list->GetRectangleCount(), 70u) << skip;
    }
    refused = failing.Refused();
  }
}

}  // namespace
