// How the page builders add one control: the wrapper over its items with a new binding on the
// sheet's session. A binding or wrapper that cannot be had is left out (the page stays usable).
#pragma once

#include <initializer_list>
#include <new>
#include <vector>

#include "ui/pages/GPrinterPictureWrapper.h"
#include "winnt40/GPropertyPage.h"
#include "winnt40/GWrapper.h"

class GUISession;

namespace vel::pages {

// The item of the printer picture on every tab that shows it.
inline constexpr DWORD kPrinterPictureItem = 2021;

// The wrapper, or null when memory is short. Items carry no help id of their own.
template <typename Wrapper, typename Binding>
Wrapper* AddControlOf(GPropertyPage& page, GUISession* session, std::initializer_list<DWORD> items) {
  std::vector<GItemEntry> table;
  for (const DWORD item : items) {
    table.push_back(GItemEntry{item, 0});
  }
  table.push_back(GItemEntry{0, 0});
  auto* binding = new (std::nothrow) Binding(session);
  if (binding == nullptr) {
    return nullptr;
  }
  auto* wrapper = new (std::nothrow) Wrapper(table.data(), binding);
  if (wrapper == nullptr) {
    delete binding;
    return nullptr;
  }
  page.AddControl(wrapper);
  return wrapper;
}

// The printer picture (item 2021) with its painter.
template <typename Painter>
GWrapper* AddPrinterPicture(GPropertyPage& page, GUISession* session, std::int32_t style) {
  const GItemEntry table[] = {{kPrinterPictureItem, 0}, {0, 0}};
  auto* painter = new (std::nothrow) Painter(session);
  if (painter == nullptr) {
    return nullptr;
  }
  auto* wrapper = new (std::nothrow) GPrinterPictureWrapper(table, painter, style);
  if (wrapper == nullptr) {
    delete painter;
    return nullptr;
  }
  page.AddControl(wrapper);
  return wrapper;
}

}  // namespace vel::pages
