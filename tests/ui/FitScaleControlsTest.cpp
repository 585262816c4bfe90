// Printing on another paper and the scale on the Effects template: the effective scale shown
// while printing on another paper (the smaller ratio with Scale to Fit, 100 without it or for a
// paper of unknown size), the scroll bar's requests with clamping, the paper combo following the
// check box, and "Scale to Fit" read only while enabled.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "tests/ui/PageControlsFixture.h"
#include "tools/veldata/DriverData.h"
#include "ui/pages/GFitScaleControls.h"
#include "winnt40/GSettingsRef.h"
#include "winnt40/GUISession.h"

namespace vel::test {
namespace {

namespace k = vel::key;

// Both lists close with a {0, 0} entry. kFitItems names the Print Document On check box, its paper
// combo and Scale to Fit; kScaleItems names the scale edit, its label and the scroll bar. Each
// list goes to the wrapper that owns those items in Open.
constexpr GItemEntry kFitItems[] = {{IDC_PRINT_DOCUMENT_ON, 0},
                                    {IDC_PRINT_ON_COMBO, 0},
                                    {IDC_SCALE_TO_FIT, 0},
                                    {0, 0}};
constexpr GItemEntry kScaleItems[] = {{IDC_SCALE_EDIT, 0},
                                      {IDC_SCALE_LABEL, 0},
                                      {IDC_SCALE_BAR, 0},
                                      {0, 0}};

class FitScaleControlsTest : public PageControlsTest {
 protected:
  // SetUp adds the printer's media pool and a scale range of 25 to 400 to the configuration. It
  // also adds the four settings the bindings read. Tests change the settings with Put before
  // calling Open.
  void SetUp() override {
    PageControlsTest::SetUp();
    const std::unique_ptr<GConfiguration> printer(
        vel::data::BuildPrinterConfiguration("vel-laser"));
    // RemoveByKey detaches the pool from the built printer configuration, so the pool outlives
    // `printer`, which is freed when SetUp returns.
    configuration_->Add(printer->RemoveByKey(k::kMediaPool));
    configuration_->Add(new GRangeAttribute(25, 400, 1, 100, k::kScaleRange));
    // The defaults are scale 100, Print Document On off, Scale to Fit off and second paper id 1.
    for (const auto& [key, value] :
         std::vector<std::pair<std::uint32_t, std::uint16_t>>{{k::kScalePercentage, 100},
                                                              {k::kSecondMediaRequest, 0},
                                                              {k::kScaleToFit, 0},
                                                              {k::kSecondMediaPaperId, 1}}) {
      settings_->Add(new GValueAttribute(value, key));
    }
    // MakeSession is called only after the configuration and settings are filled in.
    MakeSession();
  }
  // Both wrappers are registered before the Effects template is opened, so the controls show the
  // values put into the session before Open.
  void Open() {
    AddControl(new GFitToLetterWrapper(kFitItems, new GFitToPaperBinding(session_.get())));
    AddControl(new GScalePercentWrapper(kScaleItems, new GScalePercentBinding(session_.get())));
    PageControlsTest::Open(IDD_EFFECTS);
  }
};

// The edit shows the document's own 80 until Print Document On is checked. From then on it shows
// the effective scale, which stays 100 until Scale to Fit is also checked.
TEST_F(FitScaleControlsTest, ShowsTheEffectiveScaleWhilePrintingOnAnotherPaper) {
  Put(k::kScalePercentage, 80);
  Open();
  EXPECT_EQ(Text(IDC_PRINT_DOCUMENT_ON), u"Print Document On:");
  EXPECT_EQ(Text(IDC_SCALE_EDIT), u"80");
  EXPECT_EQ(Selected(IDC_PRINT_ON_COMBO), u"Letter");

  // Letter printed on A4, scaled to fit: the smaller ratio of the sizes (97 across, 106 down).
  ASSERT_TRUE(user_.Check(IDC_PRINT_DOCUMENT_ON, true));
  EXPECT_EQ(Text(IDC_SCALE_EDIT), u"100");
  ASSERT_TRUE(user_.Check(IDC_SCALE_TO_FIT, true));
  ASSERT_TRUE(user_.SelectText(IDC_PRINT_ON_COMBO, u"A4"));
  EXPECT_EQ(Value(k::kSecondMediaRequest), 1);
  EXPECT_EQ(Value(k::kSecondMediaPaperId), 23);
  EXPECT_EQ(Value(k::kScaleToFit), 1);
  EXPECT_EQ(Text(IDC_SCALE_EDIT), u"97");
  // Unchecking Scale to Fit brings the shown value back to 100, while the stored kScalePercentage
  // keeps 80, so the edit's number while printing on another paper is derived and never written
  // back.
  ASSERT_TRUE(user_.Check(IDC_SCALE_TO_FIT, false));
  EXPECT_EQ(Text(IDC_SCALE_EDIT), u"100");
  EXPECT_EQ(Value(k::kScalePercentage), 80) << "the document's own scale stays";

  // A paper the pool does not know has no size: 100.
  Put(k::kScaleToFit, 1);
  Put(k::kSecondMediaPaperId, 999);
  // A fresh binding computes ShownValue from the session alone. With Scale to Fit on and second
  // paper 999, which the pool has no size for, it gives 100.
  EXPECT_EQ(GScalePercentBinding(session_.get()).ShownValue(), 100);
  // The same holds the other way round: an unknown document paper printed on A4 (23) also gives
  // 100.
  Put(k::kPaperId, 999);
  Put(k::kSecondMediaPaperId, 23);
  EXPECT_EQ(GScalePercentBinding(session_.get()).ShownValue(), 100);
}

// While the request is on, the combo shows the second paper. Unchecking the box stores 0 and moves
// the combo back to the document's paper, Letter here.
TEST_F(FitScaleControlsTest, TurningPrintOnOffShowsTheDocumentsPaper) {
  Put(k::kSecondMediaRequest, 1);
  Put(k::kSecondMediaPaperId, 23);
  Open();
  EXPECT_EQ(Selected(IDC_PRINT_ON_COMBO), u"A4");
  ASSERT_TRUE(user_.Check(IDC_PRINT_DOCUMENT_ON, false));
  EXPECT_EQ(Value(k::kSecondMediaRequest), 0);
  EXPECT_EQ(Selected(IDC_PRINT_ON_COMBO), u"Letter");
}

// The box is disabled first and then checked directly, so it is checked but disabled. Checking
// Print Document On makes the binding read the items, and kScaleToFit stays 0 because the box
// counts only while enabled.
TEST_F(FitScaleControlsTest, ScaleToFitIsReadOnlyWhileEnabled) {
  Open();
  EnableWindow(Item(IDC_SCALE_TO_FIT), FALSE);
  CheckDlgButton(dialog_, IDC_SCALE_TO_FIT, BST_CHECKED);
  ASSERT_TRUE(user_.Check(IDC_PRINT_DOCUMENT_ON, true));
  EXPECT_EQ(Value(k::kScaleToFit), 0);
}

// ScrolledScale takes the current value, the request, the thumb position and then 25, 400 and 1. A
// line request moves the value by 1 and a page request by 10. Thumb requests take the thumb value,
// and SB_ENDSCROLL keeps the current value. Every result is clamped to 25..400, as in 395 plus a
// page, giving 400; 30 minus a page, giving 25; and thumb 999, giving 400.
TEST_F(FitScaleControlsTest, ScrollRequestsStayInTheRange) {
  struct Case {
    std::int32_t current;
    WORD request;
    std::int32_t thumb;
    std::int32_t expected;
  };
  const Case cases[] = {
      {100, SB_LINERIGHT, 0, 101},       {100, SB_LINELEFT, 0, 99},
      {100, SB_PAGERIGHT, 0, 110},       {100, SB_PAGELEFT, 0, 90},
      {395, SB_PAGERIGHT, 0, 400},       {400, SB_PAGERIGHT, 0, 400},
      {30, SB_PAGELEFT, 0, 25},          {100, SB_THUMBTRACK, 250, 250},
      {100, SB_THUMBPOSITION, 999, 400}, {100, SB_ENDSCROLL, 0, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrolledScale(c.current, c.request, c.thumb, 25, 400, 1), c.expected)
        << c.current << " " << c.request;
  }
  // Through the bar: a page step at the top stores the largest value.
  Put(k::kScalePercentage, 398);
  // From 398, a page step would give 408. The clamp stores 400, and the edit is refreshed to
  // match.
  Open();
  ASSERT_TRUE(user_.Scroll(IDC_SCALE_BAR, SB_PAGERIGHT));
  EXPECT_EQ(Value(k::kScalePercentage), 400);
  EXPECT_EQ(Text(IDC_SCALE_EDIT), u"400");
  // The thumb position 80 is stored as it is, since it lies within the range.
  ASSERT_TRUE(user_.Scroll(IDC_SCALE_BAR, SB_THUMBPOSITION, 80));
  EXPECT_EQ(Value(k::kScalePercentage), 80);
  // A typed value out of the range is refused with the range, and stays typed.
  user_.ExpectMessageBox(u"The scale (\"% of Normal Size\") is a whole number from 25 to 400.  "
                         u"Please type a number in that range, in digits only.",
                         u"Number Out of Range", MB_ICONHAND, IDOK);
  // The message box is queued before the edit is left. Leaving the edit with 1000 must use it up,
  // with none pending, keep the stored 80 and leave the typed text in the edit.
  ASSERT_TRUE(user_.Set(IDC_SCALE_EDIT, u"1000"));
  ASSERT_TRUE(user_.Leave(IDC_SCALE_EDIT));
  EXPECT_EQ(user_.PendingMessageBoxes(), 0U);
  EXPECT_EQ(Value(k::kScalePercentage), 80);
  EXPECT_EQ(Text(IDC_SCALE_EDIT), u"1000");
  // A value in range is stored when the edit loses focus.
  ASSERT_TRUE(user_.Set(IDC_SCALE_EDIT, u"125"));
  ASSERT_TRUE(user_.Leave(IDC_SCALE_EDIT));
  EXPECT_EQ(Value(k::kScalePercentage), 125);
}

// CaptionId turns a document paper id into a string id. The expected ids are checked exactly as
// they stand.
TEST(FitCaptionTest, NamesTheDocumentsPaper) {
  EXPECT_EQ(GFitToPaperBinding::CaptionId(1), 11600U);
  EXPECT_EQ(GFitToPaperBinding::CaptionId(41), 11615U);
  EXPECT_EQ(GFitToPaperBinding::CaptionId(16390), 11616U);
  EXPECT_EQ(GFitToPaperBinding::CaptionId(2), 11617U);
}

}  // namespace
}  // namespace vel::test
