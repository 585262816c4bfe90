// The Finishing tab: the document options (two-sided printing, booklet, pages per sheet, staple),
// print quality with its details dialog, Tonersave and the quality summary.
#include <new>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/ControlFactory.h"
#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/GFinishingWrappers.h"
#include "ui/pages/GPagesPerSheetRule.h"
#include "ui/pages/GQuickSets.h"
#include "ui/pages/GRuleRegistrar.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildFinishingPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_FINISHING, 300);
  if (page == nullptr) {
    return nullptr;
  }
  AddBanner(*page, context.session);
  // The tab's controls, in order.
  GUISession* session = context.session;
  // The layout wrapper's two items are the document options and quality group boxes.
  AddControlOf<GFinishingLayoutWrapper, GFinishingLayoutBinding>(
      *page, session, {IDC_DOCUMENT_OPTIONS, IDC_QUALITY_GROUP});
  AddControlOf<GDuplexWrapper, GDuplexBinding>(*page, session, {IDC_BOTH_SIDES, IDC_FLIP_PAGES_UP});
  AddControlOf<GBookletWrapper, GBookletBinding>(*page, session,
                                                 {IDC_BOOKLET_LABEL, IDC_BOOKLET_COMBO});
  // There are six items: the edit with its up-down and label, page borders, and the page order
  // label and combo.
  AddControlOf<GPagesPerSheetWrapper, GPagesPerSheetBinding>(
      *page, session,
      {IDC_PAGES_PER_SHEET_EDIT, IDC_PAGES_PER_SHEET_UPDOWN, IDC_PAGES_PER_SHEET_LABEL,
       IDC_PAGE_BORDERS, IDC_PAGE_ORDER_LABEL, IDC_PAGE_ORDER_COMBO});
  AddControlOf<GStapleWrapper, GStapleBinding>(*page, session, {IDC_STAPLE});
  // Print quality and Quality Details each get their own GPrintQualityBinding on the same session:
  // two binding objects of one type.
  AddControlOf<GPrintQualityWrapper, GPrintQualityBinding>(
      *page, session, {IDC_BEST_QUALITY, IDC_600_DPI, IDC_CUSTOM_QUALITY});
  AddControlOf<GQualityDetailsWrapper, GPrintQualityBinding>(*page, session, {IDC_QUALITY_DETAILS});
  AddControlOf<GTonersaveWrapper, GTonersaveBinding>(*page, session, {IDC_TONERSAVE});

  AddQuickSets(*page, context.session);

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_BOTH_SIDES_TIP, vel::key::kDuplexTipState, kTipStyle);
  AddFeatureTip(*page, context.session, IDC_PAGES_PER_SHEET_TIP, vel::key::kPagesPerSheetTipState,
                kTipStyle);
  AddFeatureTip(*page, context.session, IDC_BOOKLET_TIP, vel::key::kBookletTipState, kTipStyle);
  AddFeatureTip(*page, context.session, IDC_STAPLE_TIP, vel::key::kStapleTipState, kTipStyle);
  // The Quick Sets note is the last tip. It is followed only by the rule, which is made once every
  // control and tip is on the page.
  AddFeatureTip(*page, context.session, IDC_QUICK_SETS_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  // The pages-per-sheet rule lays out this page: made here, registered after the sheet's rules.
  if (context.rules != nullptr) {
    // The rule is given this page and handed to Defer rather than registered at once. Without
    // context.rules, no rule is made at all.
    context.rules->Defer(new (std::nothrow) GPagesPerSheetRule(context.session, page));
  }
  return page;
}

}  // namespace vel::pages
