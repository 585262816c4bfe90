// The Basics tab: copies, orientation, the page preview and the Quick Sets group.
#include <new>

#include "framework/core/FrameworkIds.h"
#include "resources/ResourceIds.h"
#include "ui/pages/BasicsControls.h"
#include "ui/pages/GQuickSets.h"
#include "ui/pages/GWatermarkWrappers.h"
#include "ui/pages/PageBuilders.h"
#include "ui/pages/PreviewControl.h"
#include "winnt40/GPropertyPage.h"

namespace vel::pages {

namespace {

// Each table lists the items of one wrapper and ends with a {0, 0} entry, as AddControlOf's tables
// do. The four copies items share one second value, as do the two orientation buttons, while the
// rotated item has its own.
constexpr GItemEntry kCopiesItems[] = {{IDC_COPIES_EDIT, 1021},
                                       {IDC_COPIES_UPDOWN, 1021},
                                       {IDC_COPIES_SINGULAR, 1021},
                                       {IDC_COPIES_PLURAL, 1021},
                                       {0, 0}};
constexpr GItemEntry kOrientationItems[] = {
    {IDC_PORTRAIT, 1031}, {IDC_LANDSCAPE, 1031}, {IDC_ROTATED, 1033}, {0, 0}};
constexpr GItemEntry kAboutItems[] = {{IDC_ABOUT, 1050}, {0, 0}};
constexpr GItemEntry kBannerItems[] = {{IDC_BANNER, 0}, {0, 0}};

// Adds one wrapper built over table and binding. A null binding (its nothrow allocation failed)
// leaves the group out. When the wrapper cannot be made, the binding is deleted here so it is not
// leaked, and the page stays usable without that group.
template <typename Wrapper, typename Binding>
void AddGroup(GPropertyPage& page, const GItemEntry* table, Binding* binding) {
  if (binding == nullptr) {
    return;
  }
  auto* wrapper = new (std::nothrow) Wrapper(table, binding);
  if (wrapper == nullptr) {
    delete binding;
    return;
  }
  page.AddControl(wrapper);
}

}  // namespace

void AddBanner(GPropertyPage& page, GUISession* session) {
  // The binding is allocated here with nothrow new. A failed allocation reaches AddGroup as null,
  // and the banner is skipped.
  AddGroup<GBannerWrapper>(page, kBannerItems, new (std::nothrow) GBinding(session));
}

GPropertyPage* BuildBasicsPage(const PageContext& context) {
  GPropertyPage* page = MakePage(context, IDD_BASICS, 100);
  if (page == nullptr) {
    return nullptr;
  }
  GUISession* session = context.session;
  // The tab's controls, in order.
  AddGroup<GCopiesWrapper>(*page, kCopiesItems, new (std::nothrow) GCopiesBinding(session));
  AddGroup<GOrientationWrapper>(*page, kOrientationItems,
                                new (std::nothrow) GOrientationBinding(session));
  AddGroup<GAboutWrapper>(*page, kAboutItems, new (std::nothrow) GBinding(session));
  // On this tab the banner comes after About. The other tabs add it before their own controls.
  AddBanner(*page, session);
  // The preview is added only when MakePreviewWrapper returns one. Its binding is cast to
  // GPreviewBinding and given the watermark source before the wrapper goes onto the page.
  if (GPreviewWrapper* preview = MakePreviewWrapper(session, IDC_PAGE_PREVIEW)) {
    static_cast<GPreviewBinding*>(preview->Binding())
        ->SetWatermarkSource(MakeWatermarkPreviewSource(session));
    page->AddControl(preview);
  }

  AddQuickSets(*page, context.session);

  // Feature Tips.
  AddFeatureTip(*page, context.session, IDC_QUICK_SETS_TIP, vel::key::kSystemSettingsTipState,
                kNoteStyle);
  return page;
}

}  // namespace vel::pages
