// Stand-in for the C run-time's locale call as the configuration module makes it at start-up
// (setlocale(LC_ALL, ".ACP")): the call is logged as "setlocale(<category>, <locale>)" and the
// process's own locale, and so its numeric formatting, is left as it is.
#pragma once

namespace vel::platform {

inline constexpr int kLcAll = 0;

// Answers the name the run-time would report for the locale asked (the name itself; "C" for a
// null name, which only queries).
const char* CrtSetLocale(int category, const char* locale);

}  // namespace vel::platform
