// What every page builder shares: the page object on its entry, and the Feature Tip buttons.
#include "ui/pages/PageBuilders.h"

#include <new>

#include "platform/win32/user/prsht.h"
#include "winnt40/GDialog.h"
#include "winnt40/GFeatureTipBinding.h"
#include "winnt40/GFeatureTipWrapper.h"
#include "winnt40/GPageRecord.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GWrapper.h"

namespace vel::pages {

GPropertyPage* MakePage(const PageContext& context,
                        std::uint16_t dialog_id,
                        std::uint16_t help_id) {
  // A missing entry or session answers null before anything is allocated.
  if (context.entry == nullptr || context.session == nullptr) {
    return nullptr;
  }
  // The entry's lParam must hold the page's record pointer.
  auto* record = reinterpret_cast<GPageRecord*>(context.entry->lParam);
  // The help flag is 1 only when a help id is given.
  const std::int32_t help_flag = help_id != GDialog::kNoHelp ? 1 : 0;
  // The nothrow new answers null when memory is short, as the builders promise.
  return new (std::nothrow)
      GPropertyPage(context.entry, record, dialog_id, context.session, help_flag, help_id);
}

void AddFeatureTip(GPropertyPage& page,
                   GUISession* session,
                   DWORD item,
                   std::uint32_t state_key,
                   std::uint16_t style) {
  // The table holds one item and then the {0, 0} terminator.
  const GItemEntry table[] = {{item, 0}, {0, 0}};
  // The message key is always the state key plus one.
  auto* binding = new (std::nothrow) GFeatureTipBinding(session, state_key, state_key + 1);
  if (binding == nullptr) {
    return;
  }
  auto* wrapper = new (std::nothrow) GFeatureTipWrapper(table, binding, style);
  if (wrapper == nullptr) {
    // When the wrapper cannot be made, the binding is freed here. The page then lacks that button,
    // with no error reported.
    delete binding;
    return;
  }
  page.AddControl(wrapper);
}

}  // namespace vel::pages
