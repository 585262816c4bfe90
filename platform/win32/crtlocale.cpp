// The logged locale call of the C run-time stand-in.
#include "platform/win32/crtlocale.h"

#include <string>

#include "platform/CallLog.h"

namespace vel::platform {

const char* CrtSetLocale(int category, const char* locale) {
  LogCall("setlocale(" + std::to_string(category) + ", " +
          std::string(locale != nullptr ? locale : "(null)") + ")");
  return locale != nullptr ? locale : "C";
}

}  // namespace vel::platform
