// The Effects tab: fit to paper and scaling with the effects picture, the watermark controls with
// the Watermark Details dialog.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/ControlFactory.h"
#include "ui/pages/GFitScaleControls.h"
#include "ui/pages/GQuickSets.h"
#include "ui/pages/GWatermarkWrappers.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildEffectsPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_EFFECTS, 500);
  if (page == nullptr) {
    return nullptr;
  }
  AddBanner(*page, context.session);
  // The tab's controls, in order.
  GUISession* session = context.session;
  // The fit-to-paper item, the paper combo and the scale-to-fit item are one wrapper.
  AddControlOf<GFitToLetterWrapper, GFitToPaperBinding>(
      *page, session, {IDC_PRINT_DOCUMENT_ON, IDC_PRINT_ON_COMBO, IDC_SCALE_TO_FIT});
  // The scale edit, its label and the bar are items of one wrapper with one binding.
  AddControlOf<GScalePercentWrapper, GScalePercentBinding>(
      *page, session, {IDC_SCALE_EDIT, IDC_SCALE_LABEL, IDC_SCALE_BAR});
  // The effects picture gets the base GBinding rather than a binding type of its own.
  AddControlOf<GEffectsPictureWrapper, GBinding>(*page, session, {IDC_EFFECTS_PICTURE});
  AddControlOf<GWatermarkComboWrapper, GWatermarkComboBinding>(*page, session,
                                                               {IDC_WATERMARK_COMBO});
  AddControlOf<GFirstPageOnlyWrapper, GFirstPageOnlyBinding>(*page, session,
                                                             {IDC_FIRST_PAGE_ONLY});
  // The watermark edit item is backed by a GWatermarkListBinding. This is a separate object from
  // the combo's GWatermarkComboBinding, though both are on the same session.
  AddControlOf<GWatermarkEditWrapper, GWatermarkListBinding>(*page, session,
                                                             {IDC_WATERMARK_EDIT});

  AddQuickSets(*page, context.session);

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_SCALE_TIP, vel::key::kScalePercentTipState, kTipStyle);
  AddFeatureTip(*page, context.session, IDC_FIT_TIP, vel::key::kFitToPaperTipState, kTipStyle);
  // This tip passes kSystemSettingsTipState, the same state key as the Quick Sets note added last.
  AddFeatureTip(*page, context.session, IDC_WATERMARK_TIP, vel::key::kSystemSettingsTipState,
                kTipStyle);
  // The feature tip item is the one given the watermark list state key.
  AddFeatureTip(*page, context.session, IDC_FEATURE_TIP, vel::key::kWatermarkListTipState,
                kTipStyle);
  AddFeatureTip(*page, context.session, IDC_QUICK_SETS_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  return page;
}

}  // namespace vel::pages
