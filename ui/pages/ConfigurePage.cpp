// The Configure tab: the accessories (input, output, envelope feeder, duplex unit, hard disk, font
// DIMM), Replicor, the driver work space, Update Now and the printer picture.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildConfigurePage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_CONFIGURE, 600);
  if (page == nullptr) {
    return nullptr;
  }
  // The tab's controls, in order.

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_PAPER_HANDLING_TIP, vel::key::kPaperHandlingTipState,
                kTipStyle);
  AddFeatureTip(*page, context.session, IDC_AUTO_CONFIG_TIP, vel::key::kAutoConfigTipState,
                kTipStyle);
  return page;
}

}  // namespace vel::pages
