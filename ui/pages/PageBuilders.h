// The page builders of velui's tabs. Each makes the tab's GPropertyPage on its PROPSHEETPAGEW
// entry (the resource module's dialog, the tab's help id) and adds the tab's control wrappers with
// their bindings on the sheet's session, in the tab's order; a builder's controls come in the
// order the tab lists them, the Feature Tip buttons last.
//
// Document sheets place Finishing, Effects, Paper, Destination and Basics in this order; device
// sheets Configure. The Debug page is built the same way but never placed.
#pragma once

#include <cstdint>

#include "platform/PlatformTypes.h"

class GPropertyPage;
class GRuleRegistrar;
class GUISession;
struct PROPSHEETPAGEW;

namespace vel::pages {

// What a builder works with: its entry of the page array, the sheet's session, and the registrar
// that takes the rules a page makes (registered after the sheet's own rules).
struct PageContext {
  PROPSHEETPAGEW* entry = nullptr;
  GUISession* session = nullptr;
  GRuleRegistrar* rules = nullptr;
};

// Each answers the page (owned through the entry's per-page record), or null when memory is
// short.
GPropertyPage* BuildFinishingPage(const PageContext& context);
GPropertyPage* BuildEffectsPage(const PageContext& context);
GPropertyPage* BuildPaperPage(const PageContext& context);
GPropertyPage* BuildDestinationPage(const PageContext& context);
GPropertyPage* BuildBasicsPage(const PageContext& context);
GPropertyPage* BuildConfigurePage(const PageContext& context);
GPropertyPage* BuildDebugPage(const PageContext& context);

// The page object of a tab on the context's entry (with PSP_HASHELP unless the help id is none).
GPropertyPage* MakePage(const PageContext& context, std::uint16_t dialog_id, std::uint16_t help_id);

// Feature Tip button styles: the tip bitmaps, or the note bitmaps.
inline constexpr std::uint16_t kTipStyle = 0;
inline constexpr std::uint16_t kNoteStyle = 1;
// Adds a Feature Tip button on `item` for the pair of UI-state keys `state_key` (the state) and
// `state_key` + 1 (the message id).
void AddFeatureTip(GPropertyPage& page,
                   GUISession* session,
                   DWORD item,
                   std::uint32_t state_key,
                   std::uint16_t style);

// Adds the banner (item 1060: the product bitmap; a click opens the About dialog).
void AddBanner(GPropertyPage& page, GUISession* session);

}  // namespace vel::pages
