// The data transfer status dialog (dialog 19245) as the startup window uses
// it: a table with a row per user and five value columns. A stand-in until the
// transfer subsystem builds the sampling dialog: it keeps its rows and shows
// or hides its window.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"

inline constexpr UINT IDD_NET_STATUS = 19245;

class CDlgNetStatus {
 public:
  CDlgNetStatus() = default;
  virtual ~CDlgNetStatus();

  // Shows the window (created on first use) for a nonzero mode, hides it for 0.
  void ShowStatus(int mode);
  // Adds a row with "0" in the five value columns unless the id has one.
  void AddUser(const char* userId);
  // Deletes the row whose id equals the given one (case ignored).
  void RemoveUser(const char* userId);

  struct Row {
    std::string userId;
    std::string values[5];
  };
  const std::vector<Row>& Rows() const { return rows_; }
  bool IsShown() const;
  HWND GetSafeHwnd() const { return window_.GetSafeHwnd(); }

 private:
  CWnd window_;
  std::vector<Row> rows_;
};
