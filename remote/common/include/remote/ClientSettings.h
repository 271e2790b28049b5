// TrdClientSettings: the "Connection Settings" dialog of the three programs
// (gateway address and port, ISAPI path, SSL, proxy and WinHTTP with the proxy
// URL, user name and password, secure key, compression). The rules of the
// fields live in plain functions; the dialog shows them.
#pragma once

#include <map>
#include <string>

#include "plat/win.h"
#include "remote/DeskSettings.h"

namespace remote {

// What the dialog's controls hold.
struct ConnectionFields {
  std::string address, port;
  bool isapi = false;
  std::string dll;
  bool ssl = false, proxy = false, winHttp = false;
  std::string proxyAddr, proxyUsername, proxyPassword;
  std::string secureKey;
  int compression = 0;  // "Normal", "Maximum", "Minimum"
};

// Opening: ISAPI ticked when a path is set; the proxy fields filled only when
// Proxy or WinHTTP is set.
ConnectionFields FieldsOf(const DeskSettings& settings);
// SSL ticked turns a port of "80" into "443"; SSL cleared turns "443" into "80".
std::string PortForSsl(const std::string& port, bool ssl);
// OK: trimmed address and port, the flags, the proxy fields when Proxy or
// WinHTTP is ticked (else cleared), the trimmed ISAPI path when ticked (else
// cleared), the trimmed secure key and the compression.
void StoreConnection(const ConnectionFields& fields, DeskSettings& settings);
// "address:port", or "< Click to set up connection >" without either.
std::string GatewayButtonText(const DeskSettings& settings);

class TrdClientSettings {
 public:
  // Creates the dialog (hidden until shown) filled from `settings`.
  static TrdClientSettings* Create(HWND owner, const DeskSettings& settings);
  // Runs it modally; true when closed with OK (the settings then changed).
  static bool Show(HWND owner, DeskSettings& settings);
  HWND Handle() const { return hwnd_; }
  HWND Control(const char* text) const;  // by its label text ("SSL", "OK", ...)
  HWND Edit(const char* label) const;    // the edit beside a label ("Port", ...)
  ConnectionFields Fields() const;
  // What OK and Cancel do (the buttons call them).
  void Ok(DeskSettings& settings);
  void Cancel();
  bool Closed() const { return closed_; }
  bool Accepted() const { return accepted_; }
  ~TrdClientSettings();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCommand(HWND control, UINT code);
  void FollowChecks();

  HWND hwnd_ = nullptr;
  DeskSettings* target_ = nullptr;
  bool closed_ = false, accepted_ = false;
  std::map<std::string, HWND> edits_;     // label -> edit
  std::map<std::string, HWND> controls_;  // text -> check box or button
};

}  // namespace remote
