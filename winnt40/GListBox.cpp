// GListBox: the LB_ message set.
#include "winnt40/GListBox.h"

#include "platform/win32/user/winuser.h"

namespace {

// Gives the shared list control the LB_ message set, so the same list code drives a dialog list
// box.
const vel::ListMessages kListMessages = {
    LB_RESETCONTENT, LB_DELETESTRING, LB_GETCURSEL, LB_SETCURSEL, LB_GETITEMDATA,
    LB_SETITEMDATA,  LB_GETCOUNT,     LB_ADDSTRING, LB_GETTEXT,   LB_GETTEXTLEN};

}  // namespace

GListBox::GListBox() : ListControl(kListMessages) {}
