// GQualitySummaryWrapper: the summary text of the print-quality state.
#include "ui/pages/GQualitySummaryWrapper.h"

#include "platform/win32/resources.h"
#include "platform/win32/user/winuser.h"
#include "resources/ResourceIds.h"
#include "winnt40/GBinding.h"
#include "winnt40/PageUtilities.h"

void GQualitySummaryWrapper::Display(std::int32_t force) {
  if (force == 0 && !Binding()->HasChanged()) {
    return;
  }
  const std::uint16_t state = Binding()->GetValue();
  // Only states 0 and 1 have their own text; any other value, for example 2, shows the Custom
  // text.
  const UINT id = state == 0   ? IDS_BEST_QUALITY_SETTING
                  : state == 1 ? IDS_600_DPI_SETTING
                               : IDS_CUSTOM_SETTING;
  // Zero-filled, so the buffer holds a terminated empty string before LoadStringW writes to it.
  char16_t text[kTextCapacity] = {};
  (void)LoadStringW(vel::GetResourceModule(), id, text, kTextCapacity);
  SetDlgItemTextW(window_, static_cast<int>(GetItemId(0)), text);
}
