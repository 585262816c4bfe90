// The Destination tab: the output bin with its picture, the printer picture, the destination
// features and job retention.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/ControlFactory.h"
#include "ui/pages/GDestinationWrappers.h"
#include "ui/pages/GPrinterPicturePainter.h"
#include "ui/pages/GPrinterPictureWrapper.h"
#include "ui/pages/GQuickSets.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildDestinationPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_DESTINATION, 400);
  if (page == nullptr) {
    return nullptr;
  }
  // The banner goes on first. Next comes the output bin wrapper over the four bin items, the
  // mailbox combo and offsetting.
  AddBanner(*page, context.session);
  // The tab's controls, in order.
  AddControlOf<GOutputBinWrapper, GOutputBinBinding>(
      *page, context.session,
      {IDC_TOP_BIN, IDC_LEFT_BIN, IDC_STAPLER_BIN, IDC_ACCESSORY_BIN, IDC_MAILBOX_COMBO,
       IDC_OFFSETTING});
  // The features group box, its combo and its options are items of one wrapper.
  AddControlOf<GDestinationFeaturesWrapper, GDestinationFeaturesBinding>(
      *page, context.session, {IDC_FEATURES_GROUP, IDC_FEATURES_COMBO, IDC_FEATURES_OPTIONS});
  // This picture shares item 2021 with Configure's but uses the output bin painter, in the hot
  // style.
  AddPrinterPicture<GOutputBinPicturePainter>(*page, context.session,
                                              GPrinterPictureWrapper::kHotStyle);

  AddQuickSets(*page, context.session);

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_STAPLER_TIP, vel::key::kStapleTipState, kTipStyle);
  // The stapler tip passes the same state key, kStapleTipState, as the Finishing tab's staple tip.
  AddFeatureTip(*page, context.session, IDC_BIN_TIP, vel::key::kDestinationBinTipState, kTipStyle);
  // The Quick Sets tip is added last, in the note style, as on Basics, Effects and Finishing.
  AddFeatureTip(*page, context.session, IDC_QUICK_SETS_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  return page;
}

}  // namespace vel::pages
