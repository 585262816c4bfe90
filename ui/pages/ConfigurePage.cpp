// The Configure tab: the accessories (input, output, envelope feeder, duplex unit, hard disk, font
// DIMM), Replicor, the driver work space, Update Now and the printer picture.
#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/ControlFactory.h"
#include "ui/pages/GAccessoryWrappers.h"
#include "ui/pages/GCheckBoxWrapper.h"
#include "ui/pages/GConfigureWrappers.h"
#include "ui/pages/GPrinterPicturePainter.h"
#include "ui/pages/GPrinterPictureWrapper.h"
#include "ui/pages/PageBuilders.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

GPropertyPage* BuildConfigurePage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_CONFIGURE, 600);
  if (page == nullptr) {
    return nullptr;
  }
  // The banner is added ahead of the accessory controls.
  AddBanner(*page, context.session);
  // The tab's controls, in order.
  GUISession* session = context.session;
  AddControlOf<GInputAccessoryWrapper, GInputAccessoryBinding>(*page, session,
                                                               {IDC_INPUT_ACCESSORY_COMBO});
  // The three items must stay in this order. The wrapper attaches its combos at positions 0 and 2,
  // and it enables the label and the mode combo (1 and 2) only for the mailbox accessories.
  AddControlOf<GOutputAccessoryWrapper, GOutputAccessoryBinding>(
      *page, session,
      {IDC_OUTPUT_ACCESSORY_COMBO, IDC_OPERATION_MODE_LABEL, IDC_OPERATION_MODE_COMBO});
  AddControlOf<GEnvelopeFeederWrapper, GEnvelopeFeederBinding>(*page, session,
                                                               {IDC_ENVELOPE_FEEDER});
  AddControlOf<GDuplexUnitWrapper, GDuplexUnitBinding>(*page, session, {IDC_DUPLEX_UNIT});
  // The group box and the hard disk item are both items of this one wrapper.
  AddControlOf<GPrinterHardDiskWrapper, GPrinterHardDiskBinding>(
      *page, session, {IDC_OTHER_OPTIONS_GROUP, IDC_HARD_DISK});
  AddControlOf<GFontDimmWrapper, GFontDimmBinding>(*page, session, {IDC_FONT_DIMM});
  AddControlOf<GReplicorEnabledWrapper, GReplicorEnabledBinding>(*page, session, {IDC_REPLICOR});
  // The edit and its up-down are items of a single wrapper with one binding.
  AddControlOf<GDriverWorkSpaceWrapper, GDriverWorkSpaceBinding>(
      *page, session, {IDC_WORK_SPACE_EDIT, IDC_WORK_SPACE_UPDOWN});
  AddControlOf<GUpdateNowWrapper, GUpdateNowBinding>(*page, session, {IDC_UPDATE_NOW});
  // Adds the printer picture on item 2021 (kPrinterPictureItem) with the configuration painter, in
  // the plain style. Destination uses the hot style.
  AddPrinterPicture<GConfigPicturePainter>(*page, session, GPrinterPictureWrapper::kPlainStyle);

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_PAPER_HANDLING_TIP, vel::key::kPaperHandlingTipState,
                kTipStyle);
  // Both tips here use kTipStyle. Unlike Basics, Destination, Effects and Finishing, this tab adds
  // no Quick Sets group and no note-style tip.
  AddFeatureTip(*page, context.session, IDC_AUTO_CONFIG_TIP, vel::key::kAutoConfigTipState,
                kTipStyle);
  return page;
}

}  // namespace vel::pages
