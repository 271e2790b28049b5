// The movie host answers a manifest with its native movie and leaves any
// other movie file an empty stage.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plat/display.h"
#include "plat/moviehost.h"
#include "plat/text.h"

namespace {

std::string ProgramFolder() {
  char path[4096] = {};
  // One byte is held back as the terminator that readlink does not write.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::filesystem::path(path).parent_path().string() : ".";
}

// The reply of a script call, or "(failed)".
std::string Call(HWND host, const std::string& request) {
  // Must outlive the SendMessage below, since the record only points into it.
  const std::u16string wide = plat::Utf8ToUtf16(request);
  // The result starts at -1, so a message that nobody answers also reads as "(failed)".
  plat::MovieCallRecord call{reinterpret_cast<const WCHAR*>(wide.c_str()), nullptr, -1};
  ::SendMessage(host, plat::kMovieCall, 0, reinterpret_cast<LPARAM>(&call));
  const std::string reply = call.result < 0 ? "(failed)" : plat::Utf8FromBstr(call.reply);
  // The reply is the caller's to free; freeing a null one does nothing.
  SysFreeString(call.reply);
  return reply;
}

TEST(MovieHostNativeTest, AManifestPlaysItsNativeMovieAndAnSwfStaysEmpty) {
  plat::StartDisplay();
  const char* hostClass = plat::OpenMovieHost();
  // The window class comes from OpenMovieHost, so that call has to come first.
  HWND host = ::CreateWindowExA(0, hostClass, "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  // The name ends in .swf although the file is a manifest, so the extension does not tell the two
  // kinds apart.
  const std::string manifest = ProgramFolder() + "/FLVRecording.swf";
  plat::MovieLoadRecord load{manifest.c_str(), -1};
  ::SendMessage(host, plat::kMovieLoad, 0, reinterpret_cast<LPARAM>(&load));
  // Closing with nothing playing still answers OK, which shows that the native movie was loaded.
  EXPECT_EQ(Call(host, "<invoke name=\"ClosePlay\" returntype=\"xml\"></invoke>"), "<string>OK</string>");
  EXPECT_EQ(Call(host, "<invoke name=\"StartPlay\" returntype=\"xml\"><arguments><string>ftp://h/vod&#1;a&#2;"
                       "</string></arguments></invoke>"),
            "<string>Bad server address: ftp://h/vod</string>");
  EXPECT_EQ(Call(host, "<invoke name=\"NoSuchFunction\" returntype=\"xml\"></invoke>"), "(failed)");

  char pattern[] = "/tmp/plmt-swf-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is loaded.
  std::ofstream(folder + "/movie.swf") << "FWS\x0a not a manifest";
  const std::string swf = folder + "/movie.swf";
  plat::MovieLoadRecord real{swf.c_str(), -1};
  ::SendMessage(host, plat::kMovieLoad, 0, reinterpret_cast<LPARAM>(&real));
  // The same call succeeded on this window before, so the second load must have removed the native
  // movie.
  EXPECT_EQ(Call(host, "<invoke name=\"ClosePlay\" returntype=\"xml\"></invoke>"), "(failed)");
  ::DestroyWindow(host);
  // Called only after the window of its class is destroyed.
  plat::CloseMovieHost();
  std::filesystem::remove_all(folder);
}

}  // namespace
