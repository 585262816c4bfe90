// GComboBox: the CB_ message set.
#include "winnt40/GComboBox.h"

#include "platform/win32/user/winuser.h"

namespace {

// The initialiser's order must follow ListMessages' fields, so that ListControl drives the combo
// box with the same code as any list.
const vel::ListMessages kComboMessages = {
    CB_RESETCONTENT, CB_DELETESTRING, CB_GETCURSEL, CB_SETCURSEL, CB_GETITEMDATA,
    CB_SETITEMDATA,  CB_GETCOUNT,     CB_ADDSTRING, CB_GETLBTEXT, CB_GETLBTEXTLEN};

}  // namespace

GComboBox::GComboBox() : ListControl(kComboMessages) {}
