// GDialog: the help file of a sheet's dialog and its owned wrappers.
#include "winnt40/GDialog.h"

#include "platform/win32/text.h"
#include "winnt40/GUISession.h"
#include "winnt40/GWrapper.h"

GDialog::GDialog(GUISession* session, std::uint16_t dialog_id, std::uint16_t help_id)
    : session_(session), dialog_id_(dialog_id), help_id_(help_id) {
  if (session_ != nullptr) {
    const RWWString path = session_->GetHelpFilePath();
    help_file_ = vel::platform::NarrowAnsi(std::u16string_view(path.Data(), path.Length()));
  }
}

GDialog::~GDialog() = default;
