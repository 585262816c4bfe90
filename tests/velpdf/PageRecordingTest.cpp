// Page recordings and the workers that draw pages ahead: what is played is what was drawn, in
// order, with each call's clip; text runs answer as the judge says; pages drawn on workers play
// the calls the page makes drawn straight into a sink.
#include "tools/velpdf/PageRecording.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/velpdf/GlyphPainting.h"
#include "tools/velpdf/PagesAhead.h"
#include "tools/velpdf/PdfDocument.h"

#include "tests/velpdf/OnePagePdf.h"

namespace vel::pdfin {
namespace {

// Each call as a line of text: its kind, its data and its clip.
struct TextSink : PageSink {
  std::vector<std::string> calls;
  bool refuse_text = false;

  static std::string Of(const Clip& clip) {
    std::string s = clip.empty ? " clip:empty" : "";
    if (clip.box) s += " box:" + std::to_string(clip.box->left) + "," + std::to_string(clip.box->bottom);
    if (clip.path) s += " path:" + std::to_string(clip.path->size());
    return s;
  }
  static std::string Of(const Path& path) {
    std::string s;
    for (const PathPart& part : path) {
      s += " " + std::to_string(static_cast<int>(part.kind)) + ":" +
           std::to_string(part.points[0].x) + "," + std::to_string(part.points[0].y);
    }
    return s;
  }
  void Fill(const Path& path, FillRule rule, Rgb color, const Clip& clip) override {
    calls.push_back("fill" + Of(path) + " rule:" + std::to_string(static_cast<int>(rule)) +
                    " r:" + std::to_string(color.r) + Of(clip));
  }
  void Stroke(const Path& path, const Pen& pen, Rgb color, const Clip& clip) override {
    calls.push_back("stroke" + Of(path) + " width:" + std::to_string(pen.width) +
                    " dashes:" + std::to_string(pen.dashes.size()) + " g:" +
                    std::to_string(color.g) + Of(clip));
  }
  bool Text(const GlyphRun& run, const Clip& clip) override {
    std::string s = "text em:" + std::to_string(run.em_pixels);
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      s += " " + std::to_string(run.glyphs[i]) + "@" + std::to_string(run.positions[i].x);
      GlyphBitmap bitmap;
      if (run.painter && run.painter->Draw(run.glyphs[i], &bitmap)) {
        s += " bitmap " + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height) +
             "+" + std::to_string(bitmap.rows.size());
      }
    }
    calls.push_back(s + Of(clip));
    return !refuse_text;
  }
  void Image(const Picture& picture, const Clip& clip) override {
    calls.push_back("image " + std::to_string(picture.width) + "x" +
                    std::to_string(picture.height) + " bytes:" + std::to_string(picture.rgb.size()) +
                    " at:" + std::to_string(picture.target.left) + Of(clip));
  }
};

Path Square(double x) {
  Path path(4);
  path[0].kind = PathPart::Kind::kMove;
  path[0].points[0] = {x, 0};
  path[1].kind = PathPart::Kind::kLine;
  path[1].points[0] = {x + 10, 0};
  path[2].kind = PathPart::Kind::kLine;
  path[2].points[0] = {x + 10, 10};
  path[3].kind = PathPart::Kind::kClose;
  return path;
}

// The same calls made into any sink: each kind of call, under clips that change, come back and
// change only in their path.
std::vector<bool> DrawCalls(PageSink& sink) {
  Clip page;
  Clip box;
  box.box = Box{1, 2, 300, 400};
  Clip path_a;
  path_a.path = Square(5);
  Clip path_b;
  path_b.path = Square(6);
  Clip nothing;
  nothing.empty = true;
  Pen pen;
  pen.width = 3;
  pen.dashes = {4, 2};
  GlyphRun run;
  run.em_pixels = 50;
  run.glyphs = {3, 4};
  run.positions = {{10, 20}, {30, 20}};
  GlyphRun tiny = run;
  tiny.em_pixels = 0.5;
  Picture picture;
  picture.width = 2;
  picture.height = 1;
  picture.rgb = {1, 2, 3, 4, 5, 6};
  picture.target = Box{7, 8, 9, 10};
  std::vector<bool> answers;
  sink.Fill(Square(0), FillRule::kEvenOdd, Rgb{9, 0, 0}, page);
  sink.Stroke(Square(1), pen, Rgb{0, 8, 0}, box);
  answers.push_back(sink.Text(run, box));
  answers.push_back(sink.Text(tiny, box));
  sink.Image(picture, path_a);
  sink.Fill(Square(2), FillRule::kNonZero, Rgb{7, 0, 0}, path_b);
  sink.Fill(Square(3), FillRule::kNonZero, Rgb{6, 0, 0}, path_a);
  sink.Fill(Square(4), FillRule::kNonZero, Rgb{5, 0, 0}, nothing);
  sink.Stroke(Square(5), pen, Rgb{0, 4, 0}, page);
  return answers;
}

// A judge that passes runs of at least one pixel an em.
bool AtLeastAPixel(const GlyphRun& run, const Clip&) { return run.em_pixels >= 1; }

TEST(PageRecordingTest, PlaysEveryCallInOrderWithItsClip) {
  TextSink straight;
  DrawCalls(straight);
  PageRecording recording(AtLeastAPixel);
  const std::vector<bool> answers = DrawCalls(recording);
  // The run the judge refuses is the reader's to draw otherwise: it is not kept.
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  TextSink played;
  const std::size_t bytes = recording.Bytes();
  EXPECT_EQ(recording.Play(played), 0);
  std::vector<std::string> expected = straight.calls;
  expected.erase(expected.begin() + 3);  // the refused run
  EXPECT_EQ(played.calls, expected);
  // Played: the picture's pixels are let go at once, the calls stay with the recording.
  EXPECT_EQ(recording.Bytes(), bytes - 6);
  EXPECT_EQ(recording.Calls(), expected.size());
}

TEST(PageRecordingTest, CountsRunsTheSinkRefusesAfterTheJudgePassedThem) {
  PageRecording recording(AtLeastAPixel);
  DrawCalls(recording);
  TextSink refusing;
  refusing.refuse_text = true;
  EXPECT_EQ(recording.Play(refusing), 1);
}

// A one-page PDF: a filled square, a stroke, a clip, and text in a Type 3 face (whose glyphs
// the workers draw as bitmaps).
std::vector<std::uint8_t> SquaresPdf() {
  const std::string content =
      "1 0 0 rg 10 10 50 50 re f 0 0 1 RG 4 w 20 150 m 180 150 l S "
      "q 100 10 80 80 re W n 0 1 0 rg 90 0 100 100 re f Q "
      "0 g BT /F 24 Tf 20 100 Td (ABBA) Tj /F 10 Tf 0 40 Td (BAB) Tj ET";
  const std::string square = "1000 0 0 0 800 800 d1 100 100 600 600 re f";
  const std::string triangle = "1000 0 0 0 800 800 d1 100 100 m 700 100 l 400 700 l h f";
  return MakePdf(
      content, "<< /Font << /F 7 0 R >> >>",
      {"<< /Length " + std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream",
       "<< /Length " + std::to_string(triangle.size()) + " >>\nstream\n" + triangle +
           "\nendstream",
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
       "0] /CharProcs << /sq 5 0 R /tri 6 0 R >> /Encoding << /Type /Encoding /Differences [65 "
       "/sq /tri] >> /FirstChar 65 /LastChar 66 /Widths [1000 1000] >>"});
}

std::unique_ptr<PdfDocument> OpenPdf(const std::vector<std::uint8_t>& pdf) {
  OpenStatus status{};
  std::string reason;
  return PdfDocument::Open(pdf, "", &status, &reason);
}

TEST(PagesAheadThreadsTest, PagesDrawnAheadOnWorkersPlayWhatTheyDrawStraight) {
  const std::vector<std::uint8_t> pdf = SquaresPdf();
  // Pages asked for with transforms of their own, taken in another order than asked.
  std::vector<Matrix> transforms;
  for (int k = 0; k < 5; ++k) transforms.push_back(Matrix{1.0 + k, 0, 0, -1.0 - k, 3.0 * k, 200.0 + k});
  // With no memory to hold drawn pages, the workers still draw each page the printing thread
  // waits for, in whatever order it takes them.
  for (std::size_t held_bytes : {PagesAhead::kHeldBytes, std::size_t{0}}) {
    std::vector<std::shared_ptr<PdfDocument>> documents;
    documents.push_back(OpenPdf(pdf));
    documents.push_back(OpenPdf(pdf));
    ASSERT_TRUE(documents[0] && documents[1]);
    // The workers share the faces and draw glyphs ahead: the glyphs played here come from them.
    auto faces = std::make_shared<FaceTable>();
    for (auto& document : documents) document->ShareFaces(faces, true);
    // This thread draws from the first worker's document while the worker draws from it: the
    // document's calls take turns.
    const std::shared_ptr<PdfDocument> straight = documents[0];
    PagesAhead ahead(std::move(documents), AtLeastAPixel, held_bytes);
    for (std::size_t k = 0; k < transforms.size(); ++k) ahead.Ask(k, 0, transforms[k]);
    for (std::size_t k : {3, 0, 4, 1, 2}) {
      TextSink expected;
      const PageReport report = straight->DrawPage(0, transforms[k], expected);
      std::optional<DrawnPage> taken = ahead.Take(k);
      ASSERT_TRUE(taken.has_value()) << "page asked as " << k;
      DrawnPage& drawn = *taken;
      TextSink played;
      drawn.recording.Play(played);
      EXPECT_EQ(played.calls, expected.calls) << "page asked as " << k << ", held " << held_bytes;
      ASSERT_GE(played.calls.size(), 5U);
      EXPECT_NE(played.calls.back().find("bitmap"), std::string::npos) << played.calls.back();
      EXPECT_EQ(drawn.report.drawn, report.drawn);
      EXPECT_EQ(drawn.report.damaged, report.damaged);
      // Played pages go back to the worker that drew them, which lets them go as it goes on.
      ahead.GiveBack(std::move(drawn));
    }
    // A page never asked for, or taken already, is no page: the caller hears so at once,
    // rather than waiting without end for a page no worker draws.
    for (std::size_t slot : {transforms.size(), std::size_t{0}, std::size_t{3}}) {
      EXPECT_FALSE(ahead.Take(slot).has_value()) << "slot " << slot;
    }
  }
}

}  // namespace
}  // namespace vel::pdfin
