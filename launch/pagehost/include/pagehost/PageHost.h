// The page host: what a browser does for the web loader control and the
// browser plug-in, without a browser. It registers and creates the control
// by its ProgID and gives it a window in a page window, or loads the plug-in
// with a browser function table of its own (object factory, identifiers, the
// page's window object; evaluated scripts are recorded as page calls). Calls
// go by name, as page script makes them.
//
// What happens is recorded: events of the control, page calls of the
// plug-in, message boxes (answered OK at once), and programs started from
// the deliverable's folder (stand-ins that write their arguments to a file).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "plat/com.h"
#include "plat/win.h"

namespace pagehost {

// A page argument: a text, an integer or a floating-point number.
using Argument = std::variant<std::string, long, double>;

struct CallResult {
  bool ok = false;      // the call succeeded (control: S_OK; plug-in: true)
  HRESULT code = S_OK;  // the control's result code
  std::string value;    // the result as text ("0", "General", ...); empty for none
};

// Every message box of the process, as "caption|text"; answered OK.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  std::vector<std::string> Boxes() const;
  void Clear();
};

// The page window the control or plug-in is placed in (top level, 400x300).
HWND CreatePageWindow(const std::string& title);

class ControlPage {
 public:
  ControlPage();
  ~ControlPage();
  // Loads the library and calls its DllRegisterServer / DllUnregisterServer.
  static HRESULT Register(const std::string& libraryPath);
  static HRESULT Unregister(const std::string& libraryPath);
  HRESULT Create(const std::string& progId);
  // Creates the page window and places the control in it.
  HRESULT GiveWindow();
  CallResult Call(const std::string& method, const std::vector<Argument>& arguments);
  std::vector<std::string> Events() const;  // "OnLoad", ...
  HWND PageWindow() const { return page_; }
  HWND ControlWindow() const { return control_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  HWND page_ = nullptr;
  HWND control_ = nullptr;
};

class PluginPage {
 public:
  PluginPage();
  ~PluginPage();
  // Loads the library; NP_GetEntryPoints and NP_Initialize with a whole
  // browser table (or one of `browserTableSize` bytes / major version
  // `browserMajor` when given). Returns the first failing NPError, or 0.
  int Load(const std::string& libraryPath, int browserTableSize = -1, int browserMajor = 0);
  // NPP_New for one plug-in element.
  int NewInstance();
  // Creates the page window and hands it to NPP_SetWindow.
  int GiveWindow();
  CallResult Call(const std::string& method, const std::vector<Argument>& arguments);
  CallResult Get(const std::string& property);
  // Calls the object itself (its default method), or constructs the value of `property`.
  CallResult CallDefault();
  CallResult Construct(const std::string& property);
  std::vector<std::string> PageCalls() const;  // scripts handed to "evaluate"
  std::string Value(const std::string& query);  // "name" or "description"
  HWND PageWindow() const { return page_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  HWND page_ = nullptr;
};

// A folder that stands in for the deliverable's installation folder: the
// library (linked, so it reports this folder as its own) beside stand-ins of
// PLMTChecker and PLMTWUdr that append "<program>|<arguments>" lines to
// StartedLog().
class StandInFolder {
 public:
  // `standIn` is the stand-in program; the folder is made under `parent`.
  StandInFolder(const std::string& parent, const std::string& standIn);
  // Removes the folder.
  ~StandInFolder();
  StandInFolder(const StandInFolder&) = delete;
  StandInFolder& operator=(const StandInFolder&) = delete;
  // Links `library` into the folder; returns the path inside it.
  std::string AddLibrary(const std::string& library);
  const std::string& Path() const { return folder_; }
  std::string StartedLog() const { return folder_ + "/started.log"; }
  // The lines written so far.
  std::vector<std::string> Started() const;
  // Waits (up to 20 s) until at least `count` lines were written.
  std::vector<std::string> WaitStarted(std::size_t count) const;

 private:
  std::string folder_;
};

}  // namespace pagehost
