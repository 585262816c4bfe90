// The render device's shared bundle parts: one object for equal requests, a new one when the
// request changes, each equal to what the drawing bridge makes, and safe to share with bundles.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/pipeline/GBrush.h"
#include "framework/pipeline/GCap.h"
#include "framework/pipeline/GClipAttribute.h"
#include "framework/pipeline/GFillMode.h"
#include "framework/pipeline/GGraphicBundle.h"
#include "framework/pipeline/GJoint.h"
#include "framework/pipeline/GPen.h"
#include "framework/pipeline/GRasterOperation.h"
#include "winnt/BundlePartCache.h"
#include "winnt/DrawingBridge.h"

namespace {

LINEATTRS Line(FLONG flags, LONG width, ULONG join, ULONG cap) {
  LINEATTRS line{};
  line.fl = flags;
  line.elWidth.l = width;
  line.iJoin = join;
  line.iEndCap = cap;
  return line;
}

BRUSHOBJ Solid(ULONG color) {
  BRUSHOBJ brush{};
  brush.iSolidColor = color;
  return brush;
}

// Each kind asked for twice alike, then once with a different request: the first two answers
// are one object, the third another; every answer equals the bridge's own conversion.
struct KindCase {
  const char* name;
  std::function<GBaseObject*(vel::BundlePartCache&, int)> get;   // request 0 or 1
  std::function<GBaseObject*(int)> make;                          // the bridge's object
};

TEST(BundlePartCacheTest, EqualRequestsShareOneObjectEqualToTheBridges) {
  static BRUSHOBJ colors[2] = {Solid(0x00112233), Solid(0x00445566)};
  static const LINEATTRS lines[2] = {Line(0, 1, JOIN_ROUND, ENDCAP_ROUND),
                                     Line(LA_GEOMETRIC, 7, JOIN_MITER, ENDCAP_SQUARE)};
  const KindCase cases[] = {
      {"raster operation",
       [](vel::BundlePartCache& c, int r) { return c.RasterOperation(r ? 0xF0 : 0xCC, 2); },
       [](int r) { return new GRasterOperation(r ? 0xF0 : 0xCC, 2); }},
      {"fill mode", [](vel::BundlePartCache& c, int r) { return c.FillMode(r); },
       [](int r) { return new GFillMode(r); }},
      {"cap", [](vel::BundlePartCache& c, int r) { return c.Cap(lines[r]); },
       [](int r) { return vel::draw::ConvertCap(lines[r]); }},
      {"joint", [](vel::BundlePartCache& c, int r) { return c.Joint(lines[r]); },
       [](int r) { return vel::draw::ConvertJoint(lines[r]); }},
      {"solid brush", [](vel::BundlePartCache& c, int r) { return c.SolidBrush(&colors[r]); },
       [](int r) { return new GBrush(vel::draw::PaintOfBrush(&colors[r])); }},
      {"solid pen",
       [](vel::BundlePartCache& c, int r) { return c.SolidPen(&colors[0], lines[r]); },
       [](int r) { return vel::draw::ConvertPen(&colors[0], &lines[r], 1); }},
      {"pen colour",
       [](vel::BundlePartCache& c, int r) { return c.SolidPen(&colors[r], lines[0]); },
       [](int r) { return vel::draw::ConvertPen(&colors[r], &lines[0], 1); }},
  };
  for (const KindCase& kind : cases) {
    SCOPED_TRACE(kind.name);
    vel::BundlePartCache cache;
    GBaseObject* first = kind.get(cache, 0);
    ASSERT_NE(first, nullptr);
    const GCountedPtr keep_first(first);  // the cache lets go of it for the second request
    EXPECT_EQ(kind.get(cache, 0), first);
    const std::unique_ptr<GBaseObject> made_first(kind.make(0));
    EXPECT_TRUE(made_first->IsSameKey(first));
    GBaseObject* second = kind.get(cache, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    const std::unique_ptr<GBaseObject> made_second(kind.make(1));
    EXPECT_TRUE(made_second->IsSameKey(second));
    EXPECT_FALSE(made_second->IsSameKey(first));
  }
  vel::BundlePartCache cache;
  const std::unique_ptr<GBaseObject> page(vel::draw::ConvertClip(nullptr));
  ASSERT_NE(cache.PageClip(), nullptr);
  EXPECT_EQ(cache.PageClip(), cache.PageClip());
  EXPECT_TRUE(page->IsSameKey(cache.PageClip()));
  EXPECT_NE(cache.NoBrush(), nullptr);
  EXPECT_EQ(cache.NoBrush(), cache.NoBrush());
  EXPECT_EQ(cache.NoPen(), cache.NoPen());
}

// Brushes that are not solid and lines with a style are the caller's to make.
TEST(BundlePartCacheTest, PatternBrushesAndStyledLinesAreNotShared) {
  vel::BundlePartCache cache;
  BRUSHOBJ pattern = Solid(0xFFFFFFFF);
  BRUSHOBJ solid = Solid(0);
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS styled = Line(LA_STYLED, 1, JOIN_ROUND, ENDCAP_ROUND);
  styled.cstyle = 2;
  styled.pstyle = style;
  EXPECT_EQ(cache.SolidBrush(nullptr), nullptr);
  EXPECT_EQ(cache.SolidBrush(&pattern), nullptr);
  EXPECT_EQ(cache.SolidPen(&pattern, Line(0, 1, JOIN_ROUND, ENDCAP_ROUND)), nullptr);
  EXPECT_EQ(cache.SolidPen(&solid, styled), nullptr);
  EXPECT_EQ(cache.SolidPen(&solid, Line(LA_ALTERNATE, 1, JOIN_ROUND, ENDCAP_ROUND)), nullptr);
}

// A part that a back end has written (and disabled in the states holding it) is not handed out
// again: the next bundle gets a new, enabled one equal to it, which is then shared in its place.
TEST(BundlePartCacheTest, ADisabledPartIsReplacedByANewEnabledOne) {
  vel::BundlePartCache cache;
  GRasterOperation* written = cache.RasterOperation(0xCC, 2);
  ASSERT_NE(written, nullptr);
  const GCountedPtr held(written);  // as a stage's state holds it
  written->SetEnabled(0);
  GRasterOperation* fresh = cache.RasterOperation(0xCC, 2);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, written);
  EXPECT_NE(fresh->GetEnabled(), 0);
  EXPECT_TRUE(fresh->IsSameKey(written));
  EXPECT_EQ(cache.RasterOperation(0xCC, 2), fresh);
  EXPECT_EQ(written->GetEnabled(), 0) << "the states' object is left as it is";
}

// A written part serves again once the states have let go of it (the cache holds its only
// reference): enabled, as a new one. While a state holds it, the one made in its place serves, and
// the two take turns from then on: a fill's empty pen, written again after each stroke, costs no
// new object.
TEST(BundlePartCacheTest, AWrittenPartServesAgainOnceTheStatesLetGo) {
  vel::BundlePartCache cache;
  GPen* first = cache.NoPen();
  ASSERT_NE(first, nullptr);
  first->SetEnabled(0);  // written, and the state that took it has let go again
  EXPECT_EQ(cache.NoPen(), first);
  EXPECT_NE(first->GetEnabled(), 0);

  auto state = std::make_unique<GCountedPtr>(first);  // a fill's state takes it and writes it
  first->SetEnabled(0);
  GPen* second = cache.NoPen();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->GetEnabled(), 0) << "the state's object is left as it is";
  state.reset();  // a stroke's pen takes the state's place
  EXPECT_EQ(cache.NoPen(), second);
  state = std::make_unique<GCountedPtr>(second);  // the next fill's state takes it and writes it
  second->SetEnabled(0);
  EXPECT_EQ(cache.NoPen(), first);
  EXPECT_NE(first->GetEnabled(), 0);
  EXPECT_EQ(second->GetEnabled(), 0);
}

// A shared part outlives the bundles that held it, and a stage that takes it out of a bundle
// gets its own copy: the shared object stays as it was, for the next bundle.
TEST(BundlePartCacheTest, BundlesShareThePartsAndTakingOneGivesACopy) {
  vel::BundlePartCache cache;
  GRasterOperation* rop = cache.RasterOperation(0xCC, 2);
  GClipAttribute* clip = cache.PageClip();
  for (int round = 0; round < 2; ++round) {
    auto* bundle = new GGraphicBundle;
    bundle->SetRasterOperation(rop);
    bundle->SetClip(clip);
    EXPECT_EQ(bundle->GetRasterOperation(), rop);
    const std::unique_ptr<GClipAttribute> taken(bundle->TakeClip());
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken.get(), clip);
    EXPECT_TRUE(taken->IsSameKey(clip));
    delete bundle;
  }
  EXPECT_EQ(cache.RasterOperation(0xCC, 2), rop);
  EXPECT_EQ(cache.PageClip(), clip);
  cache.Clear();
}

}  // namespace
