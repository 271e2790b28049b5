// Memos: a short text one user sends another through the conference server
// (user message 12). The receiver gets a notice and reads the memo in a
// window of its own, from which it can answer.
//
// The payload: the sender id NUL-padded to 52 bytes, the text length in bytes
// (u32, little-endian), then the text as UTF-16LE without a terminating NUL.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ChatRichEdit.h"
#include "DlgSkin.h"
#include "plat/afx.h"

inline constexpr UINT IDD_MEMO = 19183;
inline constexpr UINT IDC_MEMO_BODY = 1016;
// Posted to the memo host's window when a memo window is done (lParam: it).
inline constexpr UINT WM_MEMO_CLOSED = 1174;
inline constexpr int kMemoUserMessageCode = 12;
inline constexpr int kMemoSenderIdBytes = 52;
inline constexpr int kMemoHeaderBytes = 56;
// The most a received memo keeps, and the most the body takes (characters).
inline constexpr int kMemoReceivedTextBytes = 38400;
inline constexpr int kMemoBodyCharacters = 4096;
// A memo whose payload has this many bytes or more is never shown by its
// receiver.
inline constexpr int kMemoDeliverableBytes = 4096;

// The payload of `text` (UTF-16LE bytes) from `senderId` (cut to 51 bytes).
std::string BuildMemoPayload(const std::string& senderId, const std::string& text);

struct ReceivedMemo {
  std::string senderId;  // at most 51 bytes
  std::string text;      // UTF-16LE, an even count of at most 38,400 bytes
};
// False when the bytes are shorter than the header or the length runs past them.
bool ReadMemoPayload(const void* bytes, int length, ReceivedMemo* out);

class CDlgMemo : public CDlgSkin {
 public:
  // `owner`: the window the memo was opened from (none for a received memo).
  CDlgMemo(bool received, HWND owner);
  ~CDlgMemo() override;

  void SetRecipient(const char* userId);
  void SetReceivedText(const void* bytes, int length);
  BOOL OnInitDialog() override;
  // OK: "Reply" on a received memo, else sends and closes.
  void OnOK() override;
  // Cancel and Escape: the window is done.
  void OnCancel() override;
  // Sends the body to the recipient; true when sent (the window is then done).
  bool Send();
  void StartReply();
  void UpdateHeader();

  bool IsReceived() const { return received_; }
  HWND Owner() const { return owner_; }
  const std::vector<std::string>& Recipients() const { return recipients_; }
  int RecipientMode() const { return recipientMode_; }
  const std::string& ReceivedText() const { return receivedText_; }
  const CString& HeaderText() const { return header_; }
  CChatRichEdit& Body() { return body_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadBackground();
  void PaintHeader(HDC dc);
  void Done();

  bool received_;
  HWND owner_;
  std::vector<std::string> recipients_;
  int recipientMode_ = -1;
  std::string receivedText_;
  CString header_;
  CChatRichEdit body_;
};

// The open memo windows, kept by the window that owns them (the file-offer
// window). Every operation holds the list's lock.
class MemoWindowList {
 public:
  MemoWindowList() = default;
  MemoWindowList(const MemoWindowList&) = delete;
  MemoWindowList& operator=(const MemoWindowList&) = delete;
  ~MemoWindowList();

  CDlgMemo* OpenForSend(const char* userId, HWND owner);
  CDlgMemo* OpenReceived(const char* senderId, const void* text, int length);
  // Destroys and frees the window if it is listed.
  void Remove(HWND memo);
  // Last to first: every window opened from `owner`.
  void CloseByOwner(HWND owner);
  void DestroyAll();
  std::vector<CDlgMemo*> Windows() const;

 private:
  CDlgMemo* Add(CDlgMemo* memo, HWND parent);
  mutable std::recursive_mutex mutex_;
  std::vector<CDlgMemo*> windows_;
};

// The window that owns the memo list (the file-offer window) registers itself
// while it exists: memo windows post WM_MEMO_CLOSED to it, and the online
// users window opens memos through it.
class MemoHost {
 public:
  virtual ~MemoHost() = default;
  virtual HWND MemoHostWindow() const = 0;
  virtual void OpenMemo(const char* userId, HWND owner) = 0;
  virtual void OpenReceivedMemo(const char* senderId, const void* text, int length) = 0;
};
void SetMemoHost(MemoHost* host);
MemoHost* TheMemoHost();
