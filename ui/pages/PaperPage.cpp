// The Paper tab: paper source and size with the custom size dialog, the first-page tabs, media type
// and the printer picture.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/ControlFactory.h"
#include "ui/pages/GCustomPaper.h"
#include "ui/pages/GMediaTypeWrapper.h"
#include "ui/pages/GPaperControls.h"
#include "ui/pages/GPrinterPicturePainter.h"
#include "ui/pages/GPrinterPictureWrapper.h"
#include "ui/pages/GQuickSets.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

// Builds the Paper tab; if MakePage fails it returns null and adds nothing.
GPropertyPage* BuildPaperPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_PAPER, 200);
  if (page == nullptr) {
    return nullptr;
  }
  // The banner is added before any control.
  AddBanner(*page, context.session);
  // The tab's controls, in order.
  AddControlOf<GDiffFirstTabsWrapper, GDiffFirstTabsBinding>(*page, context.session,
                                                             {IDC_PAGE_TABS, IDC_PAGE_TABS_PANE});
  // Each control pairs a wrapper with a session binding and the dialog ids it drives; the size
  // combo binds the selection, while the custom button binds the paper size itself.
  AddControlOf<GFirstPageWrapper, GFirstPageBinding>(*page, context.session,
                                                     {IDC_FIRST_PAGE_CHECK, IDC_FIRST_PAGE_TEXT});
  AddControlOf<GPaperSizeWrapper, GPaperSizeSelectionBinding>(*page, context.session,
                                                              {IDC_SIZE_COMBO, IDC_SIZE_TEXT});
  AddControlOf<GCustomPaperButtonWrapper, GPaperSizeBinding>(*page, context.session,
                                                             {IDC_CUSTOM_BUTTON});
  AddControlOf<GPaperSourceWrapper, GPaperSourceBinding>(*page, context.session,
                                                         {IDC_SOURCE_COMBO});
  AddControlOf<GMediaTypeWrapper, GMediaTypeBinding>(*page, context.session, {IDC_TYPE_COMBO});
  // The printer picture uses the configuration painter in the hot style.
  AddPrinterPicture<GConfigPicturePainter>(*page, context.session,
                                           GPrinterPictureWrapper::kHotStyle);

  // Quick sets are added after every tab control.
  AddQuickSets(*page, context.session);

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_SIZE_TIP, vel::key::kPaperSizeNoteTipState, kTipStyle);
  // The source and quick-sets tips both pass kSystemSettingsTipState with the note style, while
  // the size tip has its own key and the tip style.
  AddFeatureTip(*page, context.session, IDC_SOURCE_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  AddFeatureTip(*page, context.session, IDC_QUICK_SETS_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  // The caller receives the page with all its controls attached.
  return page;
}

}  // namespace vel::pages
