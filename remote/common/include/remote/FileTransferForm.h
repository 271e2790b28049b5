// TrdFileTransfer: the file-transfer progress window for one remote user
// (DeskHost and DeskControl). Pages Sending and Receiving with the file
// name, the current file, all files and (sending) the completed bytes as
// "%.0n / %.0n KB" with gauges 0..10000, speed and time; the INBOX button;
// files dropped on it go to the peer. It is the pack's file-transfer UI
// link and frees itself when it is destroyed.
#pragma once

#include <functional>
#include <string>

#include "plat/deskportal.h"
#include "plat/dragdrop.h"
#include "remote/FormWindow.h"

namespace remote {

// "1,234": a whole number with thousands separators (the "%.0n" of the texts).
std::string GroupedNumber(std::uint64_t value);
// "%.0n / %.0n KB" of two byte counts.
std::string KilobytesText(std::uint64_t done, std::uint64_t total);

class TrdFileTransfer : public plat::desk::FileTransferUI, public FormWindow {
 public:
  static TrdFileTransfer* Create();
  using FormWindow::Handle;
  // Opens the inbox folder (the desktop's file manager by default).
  std::function<void(const std::string& folder)> openFolder;

  enum class Page { Sending, Receiving };
  enum Field { kFileName, kCurrent, kTotal, kCompleted, kSpeed, kTime, kFieldCount };
  enum Gauge { kCurrentGauge, kTotalGauge, kCompletedGauge, kGaugeCount };
  Page CurrentPage() const { return page_; }
  std::string Text(Page page, Field field) const;
  int GaugePos(Page page, Gauge gauge) const;
  COLORREF GaugeColour(Page page, Gauge gauge) const;
  std::string TitleText() const { return title_; }
  void ClickInbox();

  // The pack's calls.
  void Init() override;
  void Open() override;
  void Close() override;
  void Error() override;
  void LogOut() override;
  void SendProgress(const plat::desk::TransferProgress& progress) override;
  void ReceiveProgress(const plat::desk::TransferProgress& progress) override;

 private:
  TrdFileTransfer() = default;
  struct PageControls {
    HWND fields[kFieldCount] = {};
    HWND gauges[kGaugeCount] = {};
    COLORREF colours[kGaugeCount] = {};
    bool started = false;
  };
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void MakePage(Page page);
  void ShowPage(Page page);
  void OpenAs(const std::string& prefix);
  void Progress(Page page, const plat::desk::TransferProgress& progress);
  void SetGauge(Page page, Gauge gauge, int position, COLORREF colour);
  void RestoreColours(Page page);
  void EndLink(const std::string& title);
  void TopRight();
  PageControls& Controls(Page page) { return pages_[page == Page::Sending ? 0 : 1]; }
  const PageControls& Controls(Page page) const { return pages_[page == Page::Sending ? 0 : 1]; }

  HWND tabs_ = nullptr;
  HWND userLabel_ = nullptr;
  HWND inbox_ = nullptr;
  HWND hint_ = nullptr;
  PageControls pages_[2];
  Page page_ = Page::Sending;
  std::string title_;
};

}  // namespace remote
