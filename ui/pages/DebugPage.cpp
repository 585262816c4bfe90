// The Debug tab: the compression choice.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/ControlFactory.h"
#include "ui/pages/GConfigureWrappers.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GDialog.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildDebugPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_DEBUG, GDialog::kNoHelp);
  if (page == nullptr) {
    return nullptr;
  }
  // The tab's controls, in order.
  AddControlOf<GCompressionWrapper, GCompressionBinding>(
      *page, context.session, {IDC_NO_COMPRESSION, IDC_RLE_COMPRESSION});

  return page;
}

}  // namespace vel::pages
