// The print path's paths in the engine's form: figures, runs of lines and of Bézier points, closes,
// and the storage of one path serving the next without anything of it left over.
#include "tools/velpdf/EngineSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::velpdf {
namespace {

using pdfin::Path;
using pdfin::PathPart;
using platform::engine::PathSpec;
using Kind = PathPart::Kind;

PathPart Move(double x, double y) { return PathPart{Kind::kMove, {{x, y}}}; }
PathPart Line(double x, double y) { return PathPart{Kind::kLine, {{x, y}}}; }
PathPart Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
  return PathPart{Kind::kCurve, {{x1, y1}, {x2, y2}, {x3, y3}}};
}
PathPart Close() { return PathPart{Kind::kClose, {}}; }

// A spec written out: per figure "start [L or B points]... closed", in whole pixels times 16.
std::string Describe(const PathSpec& spec) {
  std::string text;
  for (const auto& figure : spec) {
    text += "(" + std::to_string(figure.start.x) + "," + std::to_string(figure.start.y) + ")";
    for (const auto& run : figure.runs) {
      text += run.beziers ? " B" : " L";
      for (const POINTFIX& p : run.points) {
        text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
      }
    }
    text += figure.closed ? " closed; " : "; ";
  }
  return text;
}

TEST(EngineSinkTest, PathsBecomeFiguresAndRunsWithNothingLeftOfThePathBefore) {
  struct Case {
    const char* name;
    Path path;
    const char* expected;
  };
  const Case cases[] = {
      {"runs of lines and curves in one figure",
       {Move(0, 0), Line(1, 0), Line(2, 0), Curve(2, 1, 3, 1, 3, 2), Line(0, 2)},
       "(0,0) L 16,0 32,0 B 32,16 48,16 48,32 L 0,32; "},
      {"two figures, the first closed",
       {Move(0, 0), Line(1, 0), Line(1, 1), Close(), Move(2, 2), Curve(3, 2, 3, 3, 2, 3)},
       "(0,0) L 16,0 16,16 closed; (32,32) B 48,32 48,48 32,48; "},
      {"moves only", {Move(1, 1), Move(2, 2), Close()}, ""},
      {"a lone move, and a segment after a close",
       {Move(5, 5), Move(0, 0), Line(1, 0), Close(), Line(0, 1)},
       "(0,0) L 16,0 closed; (0,0) L 0,16; "},
      {"a segment with no move starts at the origin", {Line(1, 1)}, "(0,0) L 16,16; "},
      {"a move left at the end", {Move(0, 0), Line(0.5, 0), Move(9, 9)}, "(0,0) L 8,0; "},
  };
  // Each case converted fresh, then all of them in turn into one spec (large after small and
  // small after large), both ways alike.
  PathSpec reused;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PathSpec fresh;
      ToPathSpec(c.path, fresh);
      EXPECT_EQ(Describe(fresh), c.expected);
      ToPathSpec(c.path, reused);
      EXPECT_EQ(Describe(reused), c.expected);
    }
  }
}

}  // namespace
}  // namespace vel::velpdf
