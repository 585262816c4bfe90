// GComboBox: a combo box of a dialog, through the CB_ messages.
#pragma once

#include "winnt40/ListControl.h"

class GComboBox : public vel::ListControl {
 public:
  GComboBox();
  GComboBox(HWND dialog, std::uint16_t id) : GComboBox() { Attach(dialog, id); }
};
