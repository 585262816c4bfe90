// What the module's entries ask of its property pages: declared here, beside the page plug-in
// entries and the document events that call them, and defined by the pages (ui/pages/), so that
// includes run one way, from the pages down to this folder.
#pragma once

#include <cstddef>
#include <memory>

class GAttributeComposite;
class GBaseObject;
class GUISession;
struct PROPSHEETPAGEW;

namespace vel::pages {

// The document tabs that a document sheet adds.
inline constexpr std::size_t kDocumentTabCount = 5;

// Builds velui's tabs on consecutive entries from `entries`: the document tabs (Finishing,
// Effects, Paper, Destination, Basics) when `document`, then Configure when `device`; then
// registers the sheet's option-conflict rules, and those the tabs made, with the session. A tab
// whose page cannot be made leaves its entry as it was.
void BuildSheetPages(GUISession* session, PROPSHEETPAGEW* entries, bool document, bool device);

// The default watermark list, in the font of velui's first translation; the sizes of its
// records are checked against `size_range` (the configuration's, may be null). Null when memory
// is short.
std::unique_ptr<GAttributeComposite> BuildDefaultWatermarkList(const GBaseObject* size_range);

}  // namespace vel::pages
