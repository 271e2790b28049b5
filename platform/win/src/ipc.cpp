// Messages between programs (endpoint to come).
#include "winimpl.h"

namespace plat::win {

void EnsureEndpoint() {}
bool ForeignSend(HWND, UINT, WPARAM, LPARAM, UINT, LRESULT* result) {
  *result = 0;
  return false;
}
bool ForeignPost(HWND, UINT, WPARAM, LPARAM) { return false; }
bool ForeignSummary(HWND, WindowSummary*) { return false; }
std::vector<WindowSummary> ForeignTopLevelWindows() { return {}; }
bool ForeignAllowed(DWORD, HWND, UINT) { return true; }

}  // namespace plat::win

namespace plat {
void SetForeignMessageFilter(ForeignMessageFilter) {}
std::string EndpointPath() { return {}; }
}  // namespace plat
