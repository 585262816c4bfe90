// The scale-page filter: the percentages it takes and the ones that switch it off, the page
// transform it puts into each page start and behind it, the concatenation of later transforms,
// and its stored form.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GState.h"
#include "framework/core/GValueAttribute.h"
#include "framework/pipeline/GDocumentCommand.h"
#include "framework/pipeline/GPageCommand.h"
#include "framework/pipeline/GScalePageFilter.h"
#include "framework/pipeline/GTransformAttribute.h"
#include "tests/support/FwFilterChain.h"
#include "tests/support/FwPersistHarness.h"
#include "tests/support/FwTranscript.h"

namespace {

namespace key = vel::key;
using vel::test::FormatTransform;
using vel::test::FwFilterChain;

// Builds the document settings group; with no percentage the scale key is left out entirely. The
// value is cast to 16 bits, so 65486 arrives as the bit pattern of -50.
GState* Settings(std::optional<int> percentage) {
  GState* group = FwFilterChain::DocumentGroup();
  if (percentage) {
    group->Add(new GValueAttribute(static_cast<std::uint16_t>(*percentage), key::kScalePercentage));
  }
  return group;
}

// A document of two pages, each with a graphic with and one without a transform.
void SendDocument(FwFilterChain& chain, std::optional<int> percentage) {
  chain.Send(FwFilterChain::DocumentStart(Settings(percentage)));
  // The first page start is made with origin true and carries a transform. The second is made with
  // origin false and carries none, so both page-start cases appear in one document.
  for (const bool origin : {true, false}) {
    chain.Send(FwFilterChain::PageStart(vel::test::kLetterPaper, 0, origin));
    chain.Send(FwFilterChain::Graphic(true));
    chain.Send(FwFilterChain::Graphic(false));
    chain.Send(new GPageEnd(0));
  }
  chain.Send(new GDocumentEnd(0));
}

GScalePageFilter& FilterOf(const FwFilterChain& chain) {
  // The static_cast relies on the chain having been built with a GScalePageFilter as its only
  // filter, at index 0.
  return static_cast<GScalePageFilter&>(*chain.Filter(0));
}

TEST(GScalePageFilterTest, AbsentOr100SwitchesItOffAndTheJobPassesUnchanged) {
  FwFilterChain plain;
  SendDocument(plain, std::nullopt);
  // Both an absent key and 100 must leave the filter disabled and the rest of the output
  // identical.
  for (const std::optional<int> percentage : {std::optional<int>(), std::optional<int>(100)}) {
    FwFilterChain chain({new GScalePageFilter});
    SendDocument(chain, percentage);
    EXPECT_FALSE(FilterOf(chain).IsEnabled());
    std::vector<std::string> lines = chain.Lines();
    // With 100 the document start also lists the 269 attribute that the plain run lacks. So only
    // that first line is checked for it and then swapped for the plain one before the full
    // comparison.
    if (percentage) {
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines[0].find("269 = 100"), std::string::npos);
      lines[0] = plain.Lines()[0];
    }
    EXPECT_EQ(lines, plain.Lines());
  }
}

TEST(GScalePageFilterTest, FiftyPercentScalesEveryPageAboutItsOrigin) {
  FwFilterChain chain({new GScalePageFilter});
  SendDocument(chain, 50);
  const std::string media = vel::test::FormatMedia("Letter", 5100, 6600, 120, 120, 0);
  // The page transform at 50 percent, with scale 0.5 on both axes and no offset. The same text
  // appears wherever a graphic's own transform gets the page transform.
  const std::string half = FormatTransform(0, 0, 0, 0.5, 0.5);
  const std::vector<std::string> expected = {
      "GDocumentStart 0: 259 = " + media + "; 265 = 0; 269 = 50",
      // The device session's transform (the printable origin) is scaled with the page.
      "GPageStart 0: 259 = " + media + "; 265 = 0; 0 = " + FormatTransform(0, 60, 60, 0.5, 0.5),
      "GNullCommand 0: 0 = " + half,
      "GRectangleGraphic 0 (10, 10, 20, 20): 160 = no pen; 0 = " + half,
      "GRectangleGraphic 0 (10, 10, 20, 20): 160 = no pen",
      "GPageEnd 0:",
      // A page start without a transform gets the page transform.
      "GPageStart 0: 259 = " + media + "; 265 = 0; 0 = " + half,
      "GNullCommand 0: 0 = " + half,
      "GRectangleGraphic 0 (10, 10, 20, 20): 160 = no pen; 0 = " + half,
      "GRectangleGraphic 0 (10, 10, 20, 20): 160 = no pen",
      "GPageEnd 0:",
      "GDocumentEnd 0:",
  };
  // Only the graphic built with a transform gains one. The graphic without keeps none, and the
  // null command after each page start carries the page transform.
  EXPECT_EQ(chain.Lines(), expected);
}

// The scale is the percentage times a float hundredth, so 33 yields 0x3EA8F5C2 and not the bits of
// 0.33f. Comparing bit patterns catches a one-step difference that an epsilon check would hide.
TEST(GScalePageFilterTest, TheScaleIsThePercentageTimesTheFloatHundredth) {
  const struct {
    int percentage;
    std::uint32_t bits;
  } cases[] = {
      {0, 0x00000000},           // scale 0 stays on
      {33, 0x3EA8F5C2},          // 0.32999998, one step below 0.33f
      {50, 0x3F000000},          // 0.5
      {200, 0x40000000},         // 2.0
      {65486, 0xBF000000},       // -50 as a 16-bit value: -0.5
  };
  for (const auto& c : cases) {
    FwFilterChain chain({new GScalePageFilter});
    chain.Send(FwFilterChain::DocumentStart(Settings(c.percentage)));
    // The scale and transform are read only after a page start has gone through the filter.
    chain.Send(FwFilterChain::PageStart());
    const GScalePageFilter& filter = FilterOf(chain);
    EXPECT_TRUE(filter.IsEnabled()) << c.percentage;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(filter.GetScale()), c.bits) << c.percentage;
    // The transform's x scale must hold exactly the same bits as the stored scale.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(filter.GetTransform().GetScale().x), c.bits);
  }
}

TEST(GScalePageFilterTest, EachDocumentStartTakesItsOwnPercentage) {
  FwFilterChain chain({new GScalePageFilter});
  SendDocument(chain, 50);
  // The second document's 25 must replace the first document's 50. The last line recorded is the
  // null command that follows its page start.
  chain.Reset();
  chain.Send(FwFilterChain::DocumentStart(Settings(25)));
  chain.Send(FwFilterChain::PageStart());
  EXPECT_EQ(FilterOf(chain).GetScale(), 0.25f);
  EXPECT_EQ(chain.Lines().back(), "GNullCommand 0: 0 = " + FormatTransform(0, 0, 0, 0.25, 0.25));
}

// ---------------------------------------------------------------------------------------------
// Stored form

FW_PERSIST_SAMPLES(vel::classid::kGScalePageFilter,
                   {{"scale-page filter", [] { return new GScalePageFilter; }},
                    {"scale-page filter in a document", [] {
                       auto* filter = new GScalePageFilter(RWCString("ScalePageFilter"), nullptr,
                                                           nullptr, 0, 0, 5, 2);
                       // The document start and page start leave this sample holding a 0.5 scale
                       // when it is saved. start stays held by its ref, while page is released
                       // from its ref before being processed.
                       GCommandRef start(FwFilterChain::DocumentStart(Settings(50)));
                       GCommandRef out(filter->ProcessCommand(start.Get()));
                       GCommandRef page(FwFilterChain::PageStart());
                       GCommandRef placed(filter->ProcessCommand(page.Release()));
                       return filter;
                     }}});

TEST(GScalePageFilterTest, StoresOnlyItsVersionAndARestoreResetsTheScale) {
  GScalePageFilter filter;
  {
    GCommandRef start(FwFilterChain::DocumentStart(Settings(50)));
    GCommandRef out(filter.ProcessCommand(start.Get()));
    GCommandRef page(FwFilterChain::PageStart());
    GCommandRef placed(filter.ProcessCommand(page.Release()));
  }
  // Precondition: a non-default scale, so the restore test below can show that it is not kept.
  ASSERT_EQ(filter.GetScale(), 0.5f);
  const vel::test::Bytes own = vel::test::SaveContentsOf(vel::test::Carrier::kFile, filter);
  // The bytes written must match the filter's own size count. Their last four bytes are the
  // version word 1, little-endian.
  ASSERT_EQ(own.size(), filter.StoredByteCount());
  EXPECT_EQ(vel::test::Bytes(own.end() - 4, own.end()), (vel::test::Bytes{1, 0, 0, 0}));
  // On every carrier the copy comes back with scale 1.0 and a default transform, so the 0.5 from
  // processing is not part of the stored form.
  for (const auto carrier : vel::test::kAllCarriers) {
    const vel::test::Restored restored =
        vel::test::RestoreGraph(carrier, vel::test::SaveGraph(carrier, &filter));
    ASSERT_FALSE(restored.failed);
    // The copy is owned here. A null from dynamic_cast means the restore produced another class.
    std::unique_ptr<GScalePageFilter> copy(dynamic_cast<GScalePageFilter*>(restored.object));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetScale(), 1.0f);
    EXPECT_TRUE(copy->GetTransform().IsSameKey(
        &static_cast<const GTransformAttribute&>(GTransformAttribute())));
  }
}

}  // namespace
