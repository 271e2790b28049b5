// The hidden windows of client media and transfers that the startup window
// creates as its children and destroys at shutdown: stand-ins until that
// subsystem builds them (each makes its window and nothing more).
#pragma once

#include <string>
#include <vector>

#include "Memo.h"
#include "plat/afx.h"

// The notification manager: keeps the notice pop-ups stacked on the screen.
// Of the notices with bytes attached it shows the memo (kind 6) and opens it
// in a memo window when the user accepts the notice.
class CNotifyManager : public CWnd {
 public:
  ~CNotifyManager() override;
  bool Create(HWND parent);
  // A payload of 4,096 bytes or more shows nothing.
  void ShowNotifyWithData(const char* senderId, const char* text, int kind, const void* payload, int length,
                          int displayMs);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Pending {
    CWnd* popup;
    int kind;
    std::string payload;
  };
  std::vector<Pending> pending_;
};

// The file-offer window: owns the memo windows and the file offers.
class CFileOfferWnd : public CWnd, public MemoHost {
 public:
  ~CFileOfferWnd() override;
  bool Create(HWND parent);
  HWND MemoHostWindow() const override { return m_hWnd; }
  void OpenMemo(const char* userId, HWND owner) override;
  void OpenReceivedMemo(const char* senderId, const void* text, int length) override;
  void CloseMemosOf(HWND owner);
  MemoWindowList& Memos() { return memos_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  MemoWindowList memos_;
};

inline constexpr UINT kFieldRecorderWindowId = 4101;

// The field-device recorder window, child 4101.
class FieldRecorderWnd : public CWnd {
 public:
  bool Create(HWND parent);
  // Asks the recorder program to stop; no recorder program exists yet.
  void StopRecorder() {}
};

// A hidden child of `parent` of no size with the child id; false without a parent.
bool CreateHiddenChild(CWnd& window, HWND parent, UINT childId);
