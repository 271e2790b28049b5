// DeskHost's service mode (see HostService.cpp).
#pragma once

namespace hostservice {

constexpr char kServiceVariable[] = "PLMT_RTC_HOST_SERVICE";

enum class Mode { Desktop, Install, Uninstall, Service };
// "/INSTALL" or "-INSTALL", "/UNINSTALL" or "-UNINSTALL" (any case), or the
// service's own variable; otherwise the desktop program.
Mode ModeOf(int argc, char** argv);
// Runs a mode other than Desktop; the exit code.
int Main(Mode mode);

}  // namespace hostservice
