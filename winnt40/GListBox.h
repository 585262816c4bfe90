// GListBox: a list box of a dialog, through the LB_ messages.
#pragma once

#include "winnt40/ListControl.h"

class GListBox : public vel::ListControl {
 public:
  GListBox();
  GListBox(HWND dialog, std::uint16_t id) : GListBox() { Attach(dialog, id); }
};
