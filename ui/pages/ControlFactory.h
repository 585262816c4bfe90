// How the page builders add one control: the wrapper over its items with a new binding on the
// sheet's session. A binding or wrapper that cannot be had is left out (the page stays usable).
#pragma once

#include <initializer_list>
#include <new>
#include <vector>

#include "winnt40/GPropertyPage.h"
#include "winnt40/GWrapper.h"

class GUISession;

namespace vel::pages {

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

}  // namespace vel::pages
