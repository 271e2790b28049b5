// What the three windows share: a top-level window that owns its object and
// frees it when the window is destroyed, and the paths of a file drop.
#pragma once

#include <string>
#include <vector>

#include "plat/dragdrop.h"
#include "plat/win.h"

namespace remote {

class FormWindow {
 public:
  virtual ~FormWindow() = default;
  HWND Handle() const { return hwnd_; }

 protected:
  // Creates the window of a registered class whose procedure is Proc.
  bool CreateForm(DWORD exStyle, const char* className, const char* caption, DWORD style, int width, int height);
  // Every message after creation; WM_NCDESTROY deletes the object.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void RegisterForm(const char* className, HBRUSH background);

  HWND hwnd_ = nullptr;
};

// The paths of a drop (each up to 1024 characters), which is finished.
std::vector<std::string> DroppedPaths(HDROP drop);

}  // namespace remote
