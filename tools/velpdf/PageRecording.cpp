// PageRecording: a page's calls kept and played back in order.
#include "tools/velpdf/PageRecording.h"

#include <algorithm>
#include <utility>

#include "tools/velpdf/JpegDecoding.h"

namespace vel::pdfin {
namespace {

bool SamePoint(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

bool SamePath(const Path& a, const Path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PathPart& p, const PathPart& q) {
                      return p.kind == q.kind && SamePoint(p.points[0], q.points[0]) &&
                             SamePoint(p.points[1], q.points[1]) &&
                             SamePoint(p.points[2], q.points[2]);
                    });
}

std::size_t PictureBytes(const Picture& picture) {
  if (picture.jpeg != nullptr) return picture.jpeg->size();
  if (picture.stencil != nullptr) return picture.stencil->size();
  return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
}

bool SameBox(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameClip(const Clip& a, const Clip& b) {
  if (a.empty != b.empty || a.rule != b.rule || a.box.has_value() != b.box.has_value() ||
      a.path.has_value() != b.path.has_value()) {
    return false;
  }
  return (!a.box || SameBox(*a.box, *b.box)) && (!a.path || SamePath(*a.path, *b.path)) &&
         std::equal(a.boxes.begin(), a.boxes.end(), b.boxes.begin(), b.boxes.end(), SameBox);
}

}  // namespace

std::size_t PageRecording::KeepClip(const Clip& clip) {
  if (clips_.empty() || !SameClip(clips_.back(), clip)) clips_.push_back(clip);
  return clips_.size() - 1;
}

void PageRecording::Fill(const Path& path, FillRule rule, Rgb color, const Clip& clip) {
  const std::size_t kept = KeepClip(clip);
  calls_.push_back(Call{FillCall{path, rule, color}, kept});
  bytes_ += sizeof(Call) + path.size() * sizeof(PathPart);
}

void PageRecording::Stroke(const Path& path, const Pen& pen, Rgb color, const Clip& clip) {
  const std::size_t kept = KeepClip(clip);
  calls_.push_back(Call{StrokeCall{path, pen, color}, kept});
  bytes_ += sizeof(Call) + path.size() * sizeof(PathPart);
}

bool PageRecording::Text(const GlyphRun& run, const Clip& clip) {
  if (!judge_(run, clip)) return false;
  const std::size_t kept = KeepClip(clip);
  calls_.push_back(Call{TextCall{run}, kept});
  bytes_ += sizeof(Call) + run.glyphs.size() * (sizeof(std::uint16_t) + sizeof(Point));
  return true;
}

void PageRecording::Image(const Picture& picture, const Clip& clip) {
  const std::size_t kept = KeepClip(clip);
  calls_.push_back(Call{ImageCall{picture}, kept});
  bytes_ += sizeof(Call) + PictureBytes(picture);
}

int PageRecording::Play(PageSink& sink) {
  int refused = 0;
  for (Call& call : calls_) {
    const Clip& clip = clips_[call.clip];
    if (auto* fill = std::get_if<FillCall>(&call.what)) {
      sink.Fill(fill->path, fill->rule, fill->color, clip);
    } else if (auto* stroke = std::get_if<StrokeCall>(&call.what)) {
      sink.Stroke(stroke->path, stroke->pen, stroke->color, clip);
    } else if (auto* text = std::get_if<TextCall>(&call.what)) {
      if (!sink.Text(text->run, clip)) ++refused;
    } else if (auto* image = std::get_if<ImageCall>(&call.what)) {
      if (image->picture.stencil != nullptr && !sink.TakesStencils()) {
        // Left out: the reader asked the recording, which takes stencils for the print path.
      } else if (image->picture.jpeg != nullptr && !sink.TakesJpeg()) {
        // Decoded here for a sink that takes only rows; one that cannot be decoded is left out.
        if (DecodeJpegPicture(image->picture)) sink.Image(image->picture, clip);
      } else {
        sink.Image(image->picture, clip);
      }
    }
    // A picture played is let go at once, so a page's pictures do not all wait for its end. The
    // rest (paths, runs) stays with the recording, to be let go with it.
    if (auto* image = std::get_if<ImageCall>(&call.what)) {
      bytes_ -= PictureBytes(image->picture);
      image->picture = Picture{};
    }
  }
  return refused;
}

}  // namespace vel::pdfin
