// CopyDataCommand: what the main client and the remote-support programs
// (DeskHost, DeskControl, DeskViewer) exchange with WM_COPYDATA, always sent
// with SendMessage.
//
//   direction            wParam                    dwData   lpData / cbData
//   command (to program) the main client's window  command  text + one zero byte; cbData = length + 1
//   reply (to client)    the program's main window command  text, no zero; cbData = length; null when empty
//   event (to client)    the program's main window event    as a reply
//
// A command's text is split into fields at commas; CR and LF also end a
// field; blanks at the start of a field are skipped; a comma inside a pair of
// single or double quotes does not split (the quotes stay); empty fields are
// dropped. Numbers are decimal; a boolean is read as a number (0 false, any
// other true) or as True / False, and written "-1" / "0".
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/text.h"
#include "plat/win.h"

// Commands (main client -> program).
enum class DeskCommand : ULONG_PTR {
  Login = 10,        // user name, password
  Logout = 11,
  OpenDesktop = 20,  // host user name (viewer side)
  SetOption = 21,    // option index, value
  SetRegion = 22,    // left, top, right, bottom (host)
  GetOption = 25,    // option index
  Status = 30,
  List = 31,
  Close = 99,
};

// Events (program -> main client).
enum class DeskEvent : ULONG_PTR {
  Ready = 5,       // "0"
  LoggedIn = 10,   // "0"; the host's "20" when hosting had not started after 3 s
  LoggedOut = 11,  // "0"
  Desktop = 20,    // "20", "0,<host>", "0", "31"
  Error = 1000,    // the portal's message
  HostLeft = 1001, // "30,<host>"
};

// Results in reply texts.
enum DeskResult : int {
  kDeskDone = 0,
  kDeskNameEmptyOrNotLoggedIn = 10,
  kDeskAlreadyActive = 11,
  kDeskHostAwaited = 20,
  kDeskWrongFieldCount = 100,
  kDeskNoSuchOption = 101,
};

// ---- Wire forms

// The bytes a command carries: the text and one zero byte (cbData = size()).
inline std::string DeskCommandBytes(std::string_view text) { return std::string(text) + '\0'; }

inline COPYDATASTRUCT DeskCommandData(ULONG_PTR code, const std::string& bytes) {
  return COPYDATASTRUCT{code, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
}

// A reply or an event: the text without a zero; null data when empty.
inline COPYDATASTRUCT DeskReplyData(ULONG_PTR code, const std::string& text) {
  return COPYDATASTRUCT{code, static_cast<DWORD>(text.size()),
                        text.empty() ? nullptr : const_cast<char*>(text.data())};
}

// The text of a received copy-data: cbData bytes, up to a zero when one comes
// first. Empty for null data.
inline std::string DeskCopyDataText(const COPYDATASTRUCT& data) {
  if (!data.lpData || data.cbData == 0) return {};
  const char* bytes = static_cast<const char*>(data.lpData);
  std::string text(bytes, data.cbData);
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

// ---- Fields

inline std::vector<std::string> SplitDeskFields(std::string_view text) {
  std::vector<std::string> fields;
  std::string field;
  bool started = false;  // a non-blank seen in this field
  char quote = 0;
  auto end = [&] {
    if (!field.empty()) fields.push_back(field);
    field.clear();
    started = false;
  };
  for (char c : text) {
    if (quote) {
      field += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == ',' || c == '\r' || c == '\n') {
      end();
      continue;
    }
    if (!started && (c == ' ' || c == '\t')) continue;
    started = true;
    if (c == '"' || c == '\'') quote = c;
    field += c;
  }
  end();
  return fields;
}

// A decimal number (an optional sign, then digits only); nothing otherwise.
inline std::optional<long> ReadDeskNumber(std::string_view field) {
  if (field.empty() || field.size() > 11) return std::nullopt;
  size_t at = field[0] == '-' || field[0] == '+' ? 1 : 0;
  if (at == field.size()) return std::nullopt;
  for (size_t i = at; i < field.size(); ++i)
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
  const long value = std::strtol(std::string(field).c_str(), nullptr, 10);
  if (value < -2147483648L || value > 2147483647L) return std::nullopt;
  return value;
}

inline std::optional<bool> ReadDeskBoolean(std::string_view field) {
  if (plat::EqualsNoCase(field, "True")) return true;
  if (plat::EqualsNoCase(field, "False")) return false;
  const std::optional<long> number = ReadDeskNumber(field);
  if (!number) return std::nullopt;
  return *number != 0;
}

inline const char* DeskBooleanText(bool value) { return value ? "-1" : "0"; }
