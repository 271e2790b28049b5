// FormWindow: the window procedure that ties a window to its object.
#include "remote/FormWindow.h"

#include "plat/controls.h"

namespace remote {

namespace {

// Ties each window to a C++ object and routes its messages there. CreateForm passes the object to
// CreateWindowEx, Proc stores it with the window on WM_NCCREATE, and from then on calls its
// OnMessage. The window owns the object: WM_NCDESTROY, its last message, deletes it, so forms must
// be created with new.
constexpr size_t kMaxDropPath = 1024;

}  // namespace

void FormWindow::RegisterForm(const char* className, HBRUSH background) {
  plat::RegisterStandardControls();  // the child controls' classes, whatever else is linked
  WNDCLASS wc{};
  wc.lpfnWndProc = &FormWindow::Proc;
  wc.lpszClassName = className;
  wc.hbrBackground = background;
  RegisterClass(&wc);  // a second registration fails harmlessly
}

bool FormWindow::CreateForm(DWORD exStyle, const char* className, const char* caption, DWORD style, int width,
                            int height) {
  hwnd_ = CreateWindowEx(exStyle, className, caption, style, CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr,
                         nullptr, nullptr, this);
  return hwnd_ != nullptr;
}

LRESULT CALLBACK FormWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
    // Set here because messages reach OnMessage before CreateWindowEx has returned the handle.
    form->hwnd_ = hwnd;
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  // Some messages come before WM_NCCREATE, when no object is stored yet.
  if (!form) return DefWindowProc(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
    form->hwnd_ = nullptr;
    delete form;
    return 0;
  }
  return form->OnMessage(message, wParam, lParam);
}

std::vector<std::string> DroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  // Index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::vector<char> path(kMaxDropPath + 1);
    DragQueryFile(drop, i, path.data(), static_cast<UINT>(path.size()));
    paths.emplace_back(path.data());
  }
  // Frees the drop's memory, so callers must not use the handle afterwards.
  DragFinish(drop);
  return paths;
}

}  // namespace remote
