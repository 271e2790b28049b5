// The windows PLMTRun and PLMTChecker show while they fetch and install an
// update: the modal download dialog, the modal unpack dialog with a text
// progress bar, and the modeless "Working" window. One source serves both
// programs; each registers its own resource ids (UpdateWindowIds) at start.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "plat/afx.h"

namespace launch {

struct UpdateWindowIds {
  UINT downloadDialog = 8093;
  UINT downloadText = 1001;
  UINT downloadBar = 1000;
  UINT downloadEnd = WM_USER + 5;  // 1029
  UINT unpackDialog = 8094;
  UINT unpackText = 1001;
  UINT unpackBar = 1003;
  UINT progressDialog = 8091;
  UINT progressText = 1001;
};
// PLMTChecker's ids: download 201 (text 1027, bar 201, end 1027), progress 307 (text 1027).
UpdateWindowIds CheckerWindowIds();
// Registers the three dialog templates under `ids` and keeps them for the
// windows of this process.
void RegisterUpdateWindows(const UpdateWindowIds& ids);
const UpdateWindowIds& UpdateIds();

// The title every window shows (the program's title).
void SetUpdateTitle(const std::string& title);
const std::string& UpdateTitle();

// The text and bar of CTextProgressCtrl, without a window.
struct TextProgressModel {
  int minimum = 0;
  int maximum = 100;
  int position = 0;
  // "%.2f %%" of position * 100 / maximum (0.00 when the maximum is not above 0).
  std::string PercentText() const;
  // (position - minimum) / (maximum - minimum) of `clientWidth`; 0 for an empty range.
  int BarWidth(int clientWidth) const;
};

class CTextProgressCtrl : public CWnd {
 public:
  CTextProgressCtrl();
  void SetRange(int minimum, int maximum);
  // The previous position; -1 (and nothing changes) without a window.
  int SetPos(int position);
  int GetPos() const { return model_.position; }
  // When count is not 0: shows the control with the range 0..count at 0.
  void ShowWithRange(int count);
  const TextProgressModel& Model() const { return model_; }
  const std::string& Text() const { return text_; }
  COLORREF barColour;
  COLORREF backgroundColour;
  bool showText = true;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  TextProgressModel model_;
  std::string text_;
  int lastWidth_ = -1;
};

class CDownloadDlg : public CDialog {
 public:
  // `text` for the dialog's static text; `caption` (may be empty) for its caption.
  CDownloadDlg(std::string url, std::string target, std::string text, std::string caption = {},
               CWnd* parent = nullptr);
  ~CDownloadDlg() override;
  BOOL OnInitDialog() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Work();
  std::string url_, target_, text_, caption_;
  std::thread worker_;
};

class CUnpackDlg : public CDialog {
 public:
  CUnpackDlg(std::string archive, std::string destination, std::string ignored, bool visible,
             CWnd* parent = nullptr);
  ~CUnpackDlg() override;
  BOOL OnInitDialog() override;
  bool Unpack();
  long Extracted() const { return extracted_; }
  CTextProgressCtrl& Progress() { return progress_; }
  // The unpack window of this process while one exists.
  static CUnpackDlg* Current();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string archive_, destination_;
  bool visible_;
  long extracted_ = 0;
  CTextProgressCtrl progress_;
};

class CDlgWorkProgress : public CDialog {
 public:
  // Creates and shows the modeless window; `keepGoing` is cleared by Escape.
  CDlgWorkProgress(std::atomic<bool>* keepGoing, const char* caption = nullptr, const char* text = nullptr);
  ~CDlgWorkProgress() override;
  void SetText(const std::string& text);
  // Handles every waiting message (a WM_QUIT among them is posted again and
  // gives false), then idles until there is no more work.
  bool PumpMessages();
  void Close();
  void OnCancel() override;

 private:
  std::atomic<bool>* keepGoing_;
};

}  // namespace launch
