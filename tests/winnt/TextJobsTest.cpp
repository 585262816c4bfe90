// Text jobs through velgr end to end, for both default models: the render module's font job
// (two TrueType faces at several sizes and escapements, opaque boxes, underline and strike-out,
// the raster font, glyph indices), the shared text sample and the demo document.
//   - PostScript, drawn by Ghostscript: ink inside the box of every text and nowhere else;
//   - PCL XL: the checker passes it, and its font headers, character downloads and Text operators
//     come in the golden order (golden/fonts.xltext; regenerate with VEL_UPDATE_GOLDEN=1 and
//     review the difference); the raster font goes as bitmap characters;
//   - the demo's pages, as scripts/demo draws them, show their text, graphics and image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "platform/PathMap.h"
#include "platform/WideText.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/EngineFonts.h"
#include "platform/engine/EngineObjects.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PSCodedBodies.h"
#include "tests/support/PclXlChecker.h"
#include "tests/support/TempDir.h"
#include "tools/velprint/JobFile.h"
#include "tools/velprint/Player.h"

namespace {

namespace engine = vel::platform::engine;
using vel::test::Bytes;
using vel::velprint::Job;
using vel::velprint::Statement;

const std::vector<std::string> kFontFolders = {"/usr/share/fonts/truetype/dejavu",
                                               "/usr/share/fonts/truetype/liberation2"};
constexpr int kDpi = 600;
// The physical offset of the printable area of Letter at 600 dpi: job coordinates are measured
// from the paper's corner, the surface's from the printable area's.
constexpr LONG kOffset = 99;
// Ghostscript draws at a quarter of the device's resolution.
constexpr int kGsDpi = 150;
constexpr int kScale = kDpi / kGsDpi;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string JobPath(const std::string& name) {
  return std::string(VEL_WINNT_JOBS_DIR) + "/" + name;
}
std::string SamplePath(const std::string& name) {
  return std::string(VEL_SAMPLES_DIR) + "/" + name;
}

bool FontsInstalled() {
  for (const std::string& folder : kFontFolders) {
    if (!std::ifstream(folder + (folder.find("dejavu") != std::string::npos
                                     ? "/DejaVuSans.ttf"
                                     : "/LiberationSerif-Regular.ttf"))) {
      return false;
    }
  }
  return true;
}

class TextJobsBase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FontsInstalled()) {
      GTEST_SKIP() << "fonts-dejavu-core and fonts-liberation2 are needed; scripts/setup "
                      "installs them";
    }
    vel::platform::SetPlatformRoot(root_.Path().string());
    engine::SetDebugPrintEcho(false);
  }
  void TearDown() override { vel::platform::spooler::ResetStore(); }

  std::optional<Job> Parse(const std::string& path) {
    std::string error;
    std::optional<Job> job = vel::velprint::ParseJob(ReadText(path), path, &error);
    EXPECT_TRUE(job) << error;
    return job;
  }

  // The job's printer bytes for a model ("pclxl" or "postscript").
  Bytes Play(const Job& job, const std::string& model) {
    vel::velprint::PlayOptions options;
    options.driver = VEL_VELGR;
    options.models = VEL_MODELS_DIR;
    options.data = "@" + model;
    options.fonts = kFontFolders;
    options.check = true;
    options.quiet = true;
    options.output = root_.File("out." + model + ".prn");
    std::ostringstream messages;
    EXPECT_EQ(vel::velprint::PlayJob(job, options, messages), vel::velprint::kPrinted)
        << messages.str();
    const std::string bytes = ReadText(options.output);
    return Bytes(bytes.begin(), bytes.end());
  }

  vel::test::TempDir root_;
};

// Each of the jobs, for both models.
class TextJobsTest : public TextJobsBase, public ::testing::WithParamInterface<std::string> {};
// The demo document.
using DemoJobTest = TextJobsBase;
// The render module's font job.
using FontsJobTest = TextJobsBase;

// --- Where each text of a job lies ---------------------------------------------------------------

struct FontDeleter {
  void operator()(FONTOBJ* font) const { engine::DeleteFontObject(font); }
};

LONG Pixels(const vel::velprint::Length& length) {
  return vel::velprint::ToPixels(length, kDpi).value_or(0);
}

RECTL LengthRect(const std::vector<vel::velprint::Length>& lengths, std::size_t at) {
  return RECTL{Pixels(lengths[at]) - kOffset, Pixels(lengths[at + 1]) - kOffset,
               Pixels(lengths[at + 2]) - kOffset, Pixels(lengths[at + 3]) - kOffset};
}

// The rectangles of a page in surface pixels: where each drawn text lies (the engine's
// background rectangle of its string), and where ink may be (those, the extra rectangles).
struct PageText {
  std::vector<RECTL> texts;
  std::vector<RECTL> inked;
};

std::string FontFile(const std::string& name) {
  for (const std::string& folder : kFontFolders) {
    if (std::ifstream(folder + "/" + name)) {
      return folder + "/" + name;
    }
  }
  return name;
}

// Made the way the job player makes its fonts and strings. Device fonts are left out: velgr
// refuses them, and the engine draws them itself.
std::vector<PageText> TextsOfPages(const Job& job) {
  std::vector<PageText> pages;
  std::map<std::string, const Statement*> fonts;
  for (const Statement& s : job.statements) {
    if (s.verb == "page") {
      pages.emplace_back();
    } else if (s.verb == "font") {
      fonts[s.operands[0].text] = &s;
    } else if (s.verb == "text" && !pages.empty()) {
      const Statement& f = *fonts.at(s.operands[0].text);
      if (f.Has("device")) {
        continue;
      }
      engine::FontSpec spec;
      if (f.Has("file")) {
        spec.path = FontFile(f.Option("file")->text);
      }
      spec.em_pixels = Pixels(f.Option("size")->length);
      if (f.Has("esc")) {
        spec.escapement = static_cast<double>(f.Option("esc")->number);
      }
      if (f.Has("width")) {
        spec.width = f.Option("width")->length.value;
      }
      std::unique_ptr<FONTOBJ, FontDeleter> font(engine::CreateFontObject(spec));
      EXPECT_NE(font, nullptr) << spec.path;
      if (font == nullptr) {
        continue;
      }
      engine::TextSpec text;
      text.text = vel::platform::ToUtf16(s.operands[3].text);
      if (s.Has("glyphindex")) {
        for (char16_t c : text.text) {
          text.glyphs.push_back(c);
        }
      }
      if (s.Has("charinc")) {
        text.char_inc = static_cast<ULONG>(s.Option("charinc")->number);
      }
      text.origin = POINTL{Pixels(s.operands[1].length) - kOffset,
                           Pixels(s.operands[2].length) - kOffset};
      const auto string = engine::detail::MakeString(font.get(), text, POINTL{0, 0});
      pages.back().texts.push_back(string->so.rclBkGround);
      pages.back().inked.push_back(string->so.rclBkGround);
      if (s.Has("extra")) {
        const auto& lengths = s.Option("extra")->Lengths();
        for (std::size_t k = 0; k + 3 < lengths.size(); k += 4) {
          pages.back().inked.push_back(LengthRect(lengths, k));
        }
      }
    }
  }
  return pages;
}

// A surface rectangle in the pixels of the drawn page, grown by `margin` on every side.
struct Box {
  int left, top, right, bottom;  // right and bottom excluded
};
Box PageBox(const RECTL& rect, int margin) {
  const auto low = [](LONG v) { return static_cast<int>(std::floor((v + kOffset) / double(kScale))); };
  const auto high = [](LONG v) { return static_cast<int>(std::ceil((v + kOffset) / double(kScale))); };
  return Box{std::min(low(rect.left), low(rect.right)) - margin,
             std::min(low(rect.top), low(rect.bottom)) - margin,
             std::max(high(rect.left), high(rect.right)) + margin,
             std::max(high(rect.top), high(rect.bottom)) + margin};
}

bool Inked(std::uint32_t pixel) {
  return pixel != 0xFFFFFF;
}

// Every text of every page has ink in its box, and no pixel outside the inked rectangles has any.
void ExpectInkOnlyInTextBoxes(const Job& job, const Bytes& postscript) {
  vel::test::GsOptions options;
  options.device = "ppmraw";
  options.resolution = kGsDpi;
  const vel::test::GsRun run = vel::test::RunGhostscript(postscript, options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  const std::vector<PageText> pages = TextsOfPages(job);
  ASSERT_EQ(run.pages.size(), pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const vel::test::GsPage& page = run.pages[p];
    const auto clamp = [&](Box box) {
      box.left = std::max(box.left, 0);
      box.top = std::max(box.top, 0);
      box.right = std::min(box.right, page.width);
      box.bottom = std::min(box.bottom, page.height);
      return box;
    };
    for (std::size_t t = 0; t < pages[p].texts.size(); ++t) {
      const Box box = clamp(PageBox(pages[p].texts[t], 0));
      int ink = 0;
      for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
          ink += Inked(page.Pixel(x, y)) ? 1 : 0;
        }
      }
      EXPECT_GT(ink, 0) << "page " << p + 1 << ", text " << t + 1 << " has no ink";
    }
    std::vector<Box> allowed;
    for (const RECTL& rect : pages[p].inked) {
      allowed.push_back(PageBox(rect, 1));
    }
    int stray = 0;
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) {
        if (!Inked(page.Pixel(x, y))) {
          continue;
        }
        bool inside = false;
        for (const Box& box : allowed) {
          inside = inside || (x >= box.left && x < box.right && y >= box.top && y < box.bottom);
        }
        if (!inside && stray++ < 5) {
          ADD_FAILURE() << "page " << p + 1 << ": ink at (" << x << ", " << y
                        << ") outside every text";
        }
      }
    }
    EXPECT_EQ(stray, 0) << "page " << p + 1;
  }
}

// --- PCL XL -------------------------------------------------------------------------------------

// The font and text operators in order, one a line: font headers and removals with the font's
// name, each character download as its font and the number of characters, each SetFont with its
// font and each Text with its number of characters.
std::string FontOrder(const vel::test::XlJob& job) {
  std::ostringstream order;
  const auto name = [](const vel::test::XlOperation& op) {
    const vel::test::XlAttribute* font = op.Find(0xA8);
    return font != nullptr ? font->Text() : std::string("?");
  };
  int chars = 0;
  std::string current;
  for (const vel::test::XlOperation& op : job.operations) {
    switch (op.code) {
      case 0x41:
        order << "BeginPage\n";
        break;
      case 0x4F:
        order << "BeginFontHeader " << name(op) << "\n";
        break;
      case 0x52:
        current = name(op);
        chars = 0;
        break;
      case 0x53:
        ++chars;
        break;
      case 0x54:
        order << "Chars " << current << " " << chars << "\n";
        break;
      case 0x55:
        order << "RemoveFont " << name(op) << "\n";
        break;
      case 0x6F:
        order << "SetFont " << name(op) << "\n";
        break;
      case 0xA8: {
        const vel::test::XlAttribute* data = op.Find(0xAB);
        order << "Text " << (data != nullptr ? data->values.size() : 0) << "\n";
        break;
      }
      default:
        break;
    }
  }
  return order.str();
}

void ExpectGolden(const std::string& actual, const std::string& name) {
  const std::string golden = std::string(VEL_WINNT_GOLDEN_DIR) + "/" + name;
  const char* update = std::getenv("VEL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, ReadText(golden)) << "regenerate with VEL_UPDATE_GOLDEN=1";
}

// --- The tests ----------------------------------------------------------------------------------

TEST_P(TextJobsTest, PostScriptHasInkOnlyInsideEachText) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const std::optional<Job> job = Parse(GetParam());
  ASSERT_TRUE(job);
  const Bytes postscript = Play(*job, "postscript");
  // The printer holds none of the jobs' faces: each is sent as a bitmap font, none substituted.
  const std::string text =
      vel::test::DecodedPageBodies(std::string(postscript.begin(), postscript.end()));
  EXPECT_NE(text.find("/FontType 3 def"), std::string::npos);
  // A glyph's rows (as bytes: the page body is coded) and its definition.
  EXPECT_NE(text.find(") BN\r\n"), std::string::npos);
  EXPECT_EQ(text.find("/_Courier MF"), std::string::npos);
  ExpectInkOnlyInTextBoxes(*job, postscript);
}

TEST_P(TextJobsTest, PclXlPassesTheChecker) {
  const std::optional<Job> job = Parse(GetParam());
  ASSERT_TRUE(job);
  const Bytes bytes = Play(*job, "pclxl");
  EXPECT_TRUE(vel::test::PassesPclXlCheck(bytes));
  const vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(bytes);
  int texts = 0;
  for (const vel::test::XlOperation& op : result.job.operations) {
    texts += op.code == 0xA8 ? 1 : 0;
  }
  EXPECT_GT(texts, 0);
  // The raster font's text goes as bitmap characters.
  for (const vel::test::XlFont& font : result.job.fonts) {
    if (font.name.find("System") != std::string::npos) {
      EXPECT_EQ(font.scaling, 254) << font.name;
      EXPECT_FALSE(font.chars.empty()) << font.name;
      for (const vel::test::XlFontChar& c : font.chars) {
        EXPECT_EQ(c.format, 0) << font.name;
        if (c.code != 0x20) {  // the space is empty
          EXPECT_GT(c.height, 0) << font.name << " " << c.code;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, TextJobsTest,
                         ::testing::Values(JobPath("fonts.vjob"), SamplePath("text.vjob")));

TEST_F(FontsJobTest, SendsFontsAndTextInTheGoldenOrder) {
  const std::optional<Job> job = Parse(JobPath("fonts.vjob"));
  ASSERT_TRUE(job);
  const vel::test::XlCheckResult result = vel::test::PclXlChecker().Check(Play(*job, "pclxl"));
  ExpectGolden(FontOrder(result.job), "fonts.xltext");
}

// The demo's first page is text only: its PostScript has ink in each text's box and nowhere else.
TEST_F(DemoJobTest, TextPageHasInkOnlyInsideEachText) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  std::optional<Job> job = Parse(SamplePath("demo.vjob"));
  ASSERT_TRUE(job);
  // The document up to the end of its first page.
  std::vector<Statement> first;
  for (const Statement& s : job->statements) {
    first.push_back(s);
    if (s.verb == "endpage") {
      break;
    }
  }
  Statement end(job->pool.get());
  end.verb = "enddoc";
  first.push_back(end);
  job->statements = first;
  ExpectInkOnlyInTextBoxes(*job, Play(*job, "postscript"));
  EXPECT_TRUE(vel::test::PassesPclXlCheck(Play(*job, "pclxl")));
}

// The pictures scripts/demo draws of the demo document (its PostScript at 100 dpi): the text page
// has dark text at its title and coloured text below; the graphics page the frame, the yellow star
// and the hatched box; the image page its gradient, in colour, and caption; the last page is
// landscape.
TEST_F(DemoJobTest, PicturesShowTextGraphicsAndImage) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  const std::optional<Job> job = Parse(SamplePath("demo.vjob"));
  ASSERT_TRUE(job);
  vel::test::GsOptions options;
  options.device = "ppmraw";
  options.resolution = 100;
  const vel::test::GsRun run = vel::test::RunGhostscript(Play(*job, "postscript"), options);
  ASSERT_TRUE(run.Succeeded()) << run.output;
  ASSERT_EQ(run.pages.size(), 4u);
  // Pixels of a region in inches from the paper's corner.
  const auto count = [](const vel::test::GsPage& page, double x0, double y0, double x1, double y1,
                        auto test) {
    int n = 0;
    for (int y = static_cast<int>(y0 * 100); y < static_cast<int>(y1 * 100); ++y) {
      for (int x = static_cast<int>(x0 * 100); x < static_cast<int>(x1 * 100); ++x) {
        n += test(page.Pixel(x, y)) ? 1 : 0;
      }
    }
    return n;
  };
  const auto dark = [](std::uint32_t p) {
    return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
  };
  const auto near = [](std::uint32_t colour) {
    return [colour](std::uint32_t p) {
      for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 0x30) {
          return false;
        }
      }
      return true;
    };
  };
  const auto white = [](std::uint32_t p) { return p == 0xFFFFFF; };
  const vel::test::GsPage& text = run.pages[0];
  EXPECT_GT(count(text, 1, 0.85, 5, 1.25, dark), 200) << "the title";
  EXPECT_GT(count(text, 1, 1.65, 7, 2.1, dark), 200) << "the serif lines";
  EXPECT_GT(count(text, 1, 3.4, 7, 3.65, near(0x1F4E9A)), 50) << "the coloured line";
  EXPECT_EQ(count(text, 1, 4, 7.5, 10, [&](std::uint32_t p) { return !white(p); }), 0)
      << "nothing below the text";
  const vel::test::GsPage& graphics = run.pages[1];
  EXPECT_GT(count(graphics, 0.7, 0.7, 7.8, 0.8, dark), 300) << "the frame's top";
  EXPECT_GT(count(graphics, 3.8, 2.2, 4.7, 2.8, near(0xF2C12E)), 100) << "the yellow star";
  EXPECT_GT(count(graphics, 1.1, 6.1, 3.4, 7.9, [&](std::uint32_t p) { return !white(p); }), 1000)
      << "the hatched box";
  const vel::test::GsPage& image = run.pages[2];
  const int coloured = count(image, 1.2, 1.2, 6.8, 4.8, [&](std::uint32_t p) {
    return !white(p) && !dark(p);
  });
  EXPECT_GT(coloured, 100000) << "the gradient";
  // The document asks for colour: the image prints in colour, not in grey levels.
  const int hued = count(image, 1.2, 1.2, 6.8, 4.8, [](std::uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF);
    const int g = static_cast<int>((p >> 8) & 0xFF);
    const int b = static_cast<int>(p & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) > 0x30;
  });
  EXPECT_GT(hued, 100000) << "the gradient's colours";
  EXPECT_GT(count(image, 1, 5.15, 5, 5.35, dark), 50) << "the caption";
  const vel::test::GsPage& landscape = run.pages[3];
  EXPECT_GT(landscape.width, landscape.height);
  EXPECT_GT(count(landscape, 1, 1.1, 6, 1.55, dark), 200) << "the landscape title";
}

}  // namespace
