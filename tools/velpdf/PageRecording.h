// A page's drawing calls kept to be played later, on another thread, into the print path: the
// reader draws pages ahead into recordings while the printing thread prints earlier ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

// A sink that keeps the calls of one page, in order, with their paths, pens, clips, runs and
// pictures, and plays them into another sink.
//
// Text has to answer at once whether the print path sets the run (when it does not, the reader
// fills the glyphs' outlines or draws the text as a region instead). The recording asks `judge`,
// which answers as the sink it will be played into would (see TextJudge); the reader's fallback
// for a run judged unsettable is then recorded like any other drawing. The playing sink can
// still refuse a run the judge passed (its driver refused the call): playback counts those.
class PageRecording : public PageSink {
 public:
  using Judge = std::function<bool(const GlyphRun& run, const Clip& clip)>;
  explicit PageRecording(Judge judge) : judge_(std::move(judge)) {}

  void Fill(const Path& path, FillRule rule, Rgb color, const Clip& clip) override;
  void Stroke(const Path& path, const Pen& pen, Rgb color, const Clip& clip) override;
  bool Text(const GlyphRun& run, const Clip& clip) override;
  void Image(const Picture& picture, const Clip& clip) override;
  // A JPEG picture is kept as its file; Play decodes it for a sink that does not take JPEG data.
  bool TakesJpeg() const override { return true; }
  // A stencil is kept as its bits; Play leaves it out for a sink that takes none (every print
  // path takes them).
  bool TakesStencils() const override { return true; }

  // Plays the calls into `sink` in the order they came, once. Each picture is let go as soon as
  // it is played (pictures are the bulk of a page's memory); the paths and runs stay until the
  // recording is let go. Returns the runs the sink refused that the judge had passed.
  int Play(PageSink& sink);

  std::size_t Calls() const { return calls_.size(); }
  // About how many bytes the kept calls hold (paths, glyphs, pictures' pixels).
  std::size_t Bytes() const { return bytes_; }

 private:
  struct FillCall {
    Path path;
    FillRule rule;
    Rgb color;
  };
  struct StrokeCall {
    Path path;
    Pen pen;
    Rgb color;
  };
  struct TextCall {
    GlyphRun run;
  };
  struct ImageCall {
    Picture picture;
  };
  struct Call {
    std::variant<FillCall, StrokeCall, TextCall, ImageCall> what;
    std::size_t clip;  // in clips_
  };
  // The clip's place in clips_: the last one again when it is the same.
  std::size_t KeepClip(const Clip& clip);

  Judge judge_;
  std::vector<Clip> clips_;
  std::vector<Call> calls_;
  std::size_t bytes_ = 0;
};

}  // namespace vel::pdfin
