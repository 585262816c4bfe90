// The clip stack of a page: boxes and paths pushed by the document, resolved into the one clip
// the print job takes. A path of upright rectangles is the boxes its fill rule covers (a frame of
// two rectangles under the even-odd rule is four boxes), and boxes intersect exactly; any other
// path is cut by the boxes and by a convex path around it (polygon clipping of its flattened
// outline, which keeps its fill rule's meaning inside the convex region). Two paths that are both
// concave cannot be intersected this way: the inner one is kept, and Approximated() tells. A path
// keeps its fill rule, which the print job carries to the printer: a self-crossing even-odd star
// keeps its centre out, and so does the overlap of two even-odd figures that cross each other.
#pragma once

#include <vector>

#include "tools/velpdf/PageSink.h"

namespace vel::pdfin {

class ClipStack {
 public:
  // A clip of one box. The document pushes paths (a rectangle path becomes a box); the tests build
  // their stacks from boxes.
  void PushBox(const Box& box);
  void PushPath(const Path& path, FillRule rule);
  // A level that clips nothing, so that the document's Pop still matches its push: pushed when a
  // clip path could not be converted (memory ran out). Drawing goes on unclipped by it.
  void PushNothing();
  void Pop();

  // The clip in force.
  const Clip& Current();
  bool Approximated() const { return approximated_; }

 private:
  struct Entry {
    bool is_box = true;
    std::vector<Box> boxes;  // apart from each other
    std::vector<std::vector<Point>> polygons;  // flattened figures of a path
    FillRule rule = FillRule::kNonZero;
    bool convex = false;
    bool nothing = false;
  };
  void Resolve();

  std::vector<Entry> entries_;
  Clip current_;
  bool dirty_ = false;
  bool approximated_ = false;
};

// The figures of a path flattened into polygons (Beziers into line pieces of about two pixels).
std::vector<std::vector<Point>> Flatten(const Path& path);
// The path of polygons, each closed.
Path PolygonPath(const std::vector<std::vector<Point>>& polygons);
// The box a path is, when it is one axis-aligned rectangle.
std::optional<Box> PathAsBox(const Path& path);
// The boxes, apart from each other, that a path of axis-aligned rectangles covers by the rule;
// nullopt for a path of other figures (or of very many rectangles).
std::optional<std::vector<Box>> PathAsBoxes(const Path& path, FillRule rule);

}  // namespace vel::pdfin
