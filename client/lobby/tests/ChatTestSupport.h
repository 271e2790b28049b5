// Shared pieces of the chat tests: a data folder of their own (the chat font
// profile lives there), UTF-16 helpers and the clipboard text.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ChatFormat.h"
#include "plat/globalmem.h"
#include "plat/testdriver.h"
#include "plat/text.h"
#include "plat/win.h"

namespace chat_test {

// Points XDG_DATA_HOME at a fresh folder for the life of the object.
class DataFolder {
 public:
  DataFolder() {
    if (const char* saved = std::getenv("XDG_DATA_HOME")) saved_ = saved, hadSaved_ = true;
    folder_ = std::filesystem::temp_directory_path() / ("chat-data-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  ~DataFolder() {
    if (hadSaved_) setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_;
  std::string saved_;
  bool hadSaved_ = false;
};

inline std::string Utf16(const std::string& utf8) { return ChatTextBytes(plat::Utf8ToUtf16(utf8)); }

inline std::string Utf8(const std::string& utf16) {
  return plat::Utf16ToUtf8(
      ChatTextUnits(reinterpret_cast<const std::uint8_t*>(utf16.data()), static_cast<int>(utf16.size())));
}

inline std::string ClipboardText() {
  std::string text;
  if (!::OpenClipboard(nullptr)) return "<not open>";
  if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(::GlobalLock(data))) text = p;
    ::GlobalUnlock(data);
  } else {
    text = "<none>";
  }
  ::CloseClipboard();
  return text;
}

inline void SetClipboardText(const std::string& text) { plat::test::SetClipboardText(text); }

}  // namespace chat_test
