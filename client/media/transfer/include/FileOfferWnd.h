// CFileOfferWnd: the hidden child (4102) of the startup window that owns
// relay channel 6 and the windows of peer exchanges: the memo windows, the
// send dialogs and the receive dialogs. It routes every FileOfferPacket of
// the channel to the dialog of its offer (FileOfferRouter), answers odd codes
// of offers it has no dialog for with 108, and destroys dialogs when they
// finish.
//
// Rules:
// - One instance; Instance() while it exists. The channel-6 callback runs
//   on the relay receive thread and only routes: dialogs post the packet to
//   their own window thread.
// - Destruction clears the callback, waits for a running one, then destroys
//   every window it holds.
// - A reply is sent once at once and once more 200 ms later from the window
//   thread, so the relay thread never waits.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "FileOfferRouter.h"
#include "Memo.h"
#include "NotifyManager.h"
#include "plat/afx.h"

// Posted by a finished dialog with itself as lParam (WM_MEMO_CLOSED 1174 by a memo window).
inline constexpr UINT WM_FILE_SEND_DONE = 1175;
inline constexpr UINT WM_FILE_RECEIVE_DONE = 1176;

inline constexpr UINT kFileOfferWindowId = 4102;

class CDlgFileSend;
class CDlgFileReceive;
class CFileTransferDialog;

class CFileOfferWnd : public CWnd, public MemoHost, public NotifyActions {
 public:
  CFileOfferWnd();
  ~CFileOfferWnd() override;
  static CFileOfferWnd* Instance();

  bool Create(HWND parent);

  // ----- memos
  HWND MemoHostWindow() const override { return m_hWnd; }
  void OpenMemo(const char* userId, HWND owner) override { OpenMemoWindow(userId, owner); }
  void OpenReceivedMemo(const char* senderId, const void* text, int length) override;
  void OpenMemoWindow(const char* userId, HWND owner);
  // A memo notice's data (user message 12's text) opened in a memo window.
  void ShowReceivedMemo(const char* senderId, const void* data, int length) override;
  MemoWindowList& Memos() { return memos_; }

  // ----- file offers
  CDlgFileSend* OpenSendDialog(const char* targetId, const std::string& path, HWND owner);
  // `packet` is the offer (user message 14's text), already checked against
  // its sender by the message road.
  void OpenReceiveDialog(const char* senderId, const void* packet, int length) override;
  void AskToAccept(const char* senderId, const char* fileName) override;
  void SendReply(std::uint32_t offerId, int code) override;
  // A packet of an offer to the whole conference on relay channel 6.
  void SendPacket(int code, std::uint32_t offerId, const void* payload, std::uint32_t length);
  // Destroys the memo windows and send dialogs of `owner`, and every receive dialog.
  void CloseWindowsOf(HWND owner);

  FileOfferRouter& Router() { return router_; }
  std::vector<CDlgFileSend*> SendDialogs() const;
  std::vector<CDlgFileReceive*> ReceiveDialogs() const;

  // The relay's channel-6 entry (receive thread).
  static int OnRelayPacket(const char* senderId, const void* data, int length);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct PendingReply {
    std::uint32_t offerId;
    int code;
    std::uint64_t dueMs;
  };
  void OnSendDone(CDlgFileSend* dialog);
  void OnReceiveDone(CDlgFileReceive* dialog);
  void SendDueReplies();
  // The reply timer set to the earliest copy due.
  void ArmReplyTimer();
  // Deletes a dialog already out of its list, or keeps it until its message box closes.
  void Retire(CFileTransferDialog* dialog);
  void DeleteRetired();
  void DestroyEverything();

  MemoWindowList memos_;
  FileOfferRouter router_;
  std::mutex repliesMutex_;
  std::vector<PendingReply> replies_;
  std::vector<CFileTransferDialog*> retired_;
};

// Opens a received file or its folder as the settings say: the folder with
// `opendownloadfolder`, the file with `opendownloadfile`, except programs and
// launchers, whose folder is opened instead. Through plat::ShellOpen.
void OpenReceivedFile(const std::string& path);
