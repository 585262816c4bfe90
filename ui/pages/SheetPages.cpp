// The tabs of each sheet kind and the default watermark list, as the module's entries ask for them.
#include "winnt40/SheetPages.h"

#include <iterator>

#include "framework/core/GAttributeComposite.h"
#include "platform/win32/user/prsht.h"
#include "ui/pages/GRuleRegistrar.h"
#include "ui/pages/GWatermarkListBinding.h"
#include "ui/pages/PageBuilders.h"

namespace vel::pages {
namespace {

using Builder = GPropertyPage* (*)(const PageContext&);

// The document tabs in the order of the page array.
constexpr Builder kDocumentBuilders[] = {&BuildFinishingPage, &BuildEffectsPage, &BuildPaperPage,
                                         &BuildDestinationPage, &BuildBasicsPage};
static_assert(std::size(kDocumentBuilders) == kDocumentTabCount);

}  // namespace

void BuildSheetPages(GUISession* session, PROPSHEETPAGEW* entries, bool document, bool device) {
  GRuleRegistrar rules(session);
  PROPSHEETPAGEW* entry = entries;
  auto build = [&](Builder builder) {
    PageContext context;
    context.entry = entry++;
    context.session = session;
    context.rules = &rules;
    (void)builder(context);
  };
  if (document) {
    for (const Builder builder : kDocumentBuilders) {
      build(builder);
    }
  }
  if (device) {
    build(&BuildConfigurePage);
  }
  rules.RegisterAll();
}

std::unique_ptr<GAttributeComposite> BuildDefaultWatermarkList(const GBaseObject* size_range) {
  return GWatermarkListBinding::BuildDefaultList(GWatermarkListBinding::DefaultFont(), size_range);
}

}  // namespace vel::pages
