// The Basics tab: copies, orientation, the page preview and the Quick Sets group.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildBasicsPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_BASICS, 100);
  if (page == nullptr) {
    return nullptr;
  }
  // The tab's controls, in order.

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_QUICK_SETS_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  return page;
}

}  // namespace vel::pages
