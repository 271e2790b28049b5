// The two modeless dialogs of a peer file transfer: CDlgFileSend (19179:
// Send 1032, Cancel, bar 1014) and CDlgFileReceive (19177: Accept 1049,
// Reject, bar 1014). Each is the window of its flow (FileTransferFlows.h):
// it shows the flow's state, drives its own file-transfer component and
// takes the packets of its offer from the file-offer window.
//
// Rules:
// - Packets arrive on the relay thread (DeliverOfferPacket): they are queued
//   and handled on the window thread, as the component's events and the
//   buttons are.
// - 352 x 158, centred, on the task bar; the other user's alias, the file
//   name, its size and "[status]" painted over the skin picture.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DlgSkin.h"
#include "FileClientBinding.h"
#include "FileOfferRouter.h"
#include "FileTransferFlows.h"

class CFileOfferWnd;

inline constexpr UINT IDD_FILE_SEND = 19179;
inline constexpr UINT IDD_FILE_RECEIVE = 19177;
inline constexpr UINT IDC_FILE_SEND = 1032;
inline constexpr UINT IDC_FILE_ACCEPT = 1049;
inline constexpr UINT IDC_FILE_PROGRESS = 1014;

// What both dialogs share: the ports of their flow, the packet queue, the
// component and the painting.
class CFileTransferDialog : public CDlgSkin,
                            public FileTransferPorts,
                            public FileOfferEndpoint,
                            public FileClientOwner {
 public:
  CFileTransferDialog(UINT templateId, CFileOfferWnd& host, HWND owner, UINT doneMessage, int ownerKind);
  ~CFileTransferDialog() override;

  HWND Owner() const { return owner_; }
  // A message box of this dialog is open: the dialog must outlive it.
  bool InBox() const { return boxDepth_ > 0; }
  const std::string& Status() const { return status_; }
  // The texts painted last: alias, file name, size, "[status]".
  const std::vector<std::string>& Painted() const { return painted_; }

  // FileOfferEndpoint
  void DeliverOfferPacket(const FileOfferView& packet) override;

  // FileTransferPorts
  void SendPacket(int code, std::uint32_t offerId, const void* payload, std::uint32_t length) override;
  bool SendOffer(const std::string& targetId, const void* packet, int length) override;
  int Box(const std::string& text, unsigned type) override;
  void SetBar(int position) override;
  void SetStatus(const std::string& text) override;
  void SetRetryTimer(bool on) override;
  void End() override;
  bool OpenSession() override;
  bool Upload(const std::string& localFile, const std::string& remoteFolder) override;
  bool Download(const std::string& remoteFile, const std::string& localFolder) override;
  bool EncryptionOn() override;
  bool EncryptFile(const std::string& plain, const std::string& encrypted) override;
  bool DecryptFile(const std::string& encrypted, const std::string& plain) override;
  std::string RemoteFolder() override;
  std::string SenderTempFolder() override;
  std::string DownloadFolder() override;
  std::string AliasOf(const std::string& userId) override;

 protected:
  // Creates the window, shows it and makes the component; false when the
  // component cannot be made (the flow then ends).
  bool SetUpWindow(const char* picture);
  virtual void OnPacket(const FileOfferView& packet) = 0;
  virtual void OnRetry() {}
  virtual std::string PeerAlias() = 0;
  virtual std::string FileName() const = 0;
  virtual std::uint32_t FileSize() const = 0;
  void Paint();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}

  CFileOfferWnd& host_;
  HWND owner_;
  FileClientControl control_;

 private:
  void HandleQueuedPackets();
  UINT doneMessage_;
  std::mutex queueMutex_;
  std::deque<std::vector<unsigned char>> queue_;
  std::string status_;
  std::vector<std::string> painted_;
  bool ended_ = false;
  int boxDepth_ = 0;
};

class CDlgFileSend : public CFileTransferDialog {
 public:
  CDlgFileSend(CFileOfferWnd& host, const std::string& myId, const std::string& targetId, const std::string& path,
               HWND owner);
  // Creates the window for offer `offerId` and shows it; false when the
  // window could not be made (a file it cannot send ends it by End()).
  bool Open(std::uint32_t offerId);

  FileSendFlow& Flow() { return flow_; }
  std::uint32_t OfferId() const override { return flow_.offerId(); }
  const std::string& PeerId() const override { return flow_.targetId(); }

  void EnableAction(bool enabled) override;
  void OnSessionRejected(int) override { flow_.OnSessionRejected(); }
  void OnSessionOpen() override { flow_.OnSessionOpen(); }
  void OnUploadProgress(std::uint64_t count, std::uint64_t) override { flow_.OnUploadProgress(count); }
  void OnUploadDone(int code) override { flow_.OnUploadDone(code); }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override { flow_.OnCancel(); }
  void OnPacket(const FileOfferView& packet) override { flow_.OnPacket(packet); }
  std::string PeerAlias() override { return AliasOf(flow_.targetId()); }
  std::string FileName() const override { return flow_.fileName(); }
  std::uint32_t FileSize() const override { return flow_.fileSize(); }

 private:
  FileSendFlow flow_;
};

class CDlgFileReceive : public CFileTransferDialog {
 public:
  CDlgFileReceive(CFileOfferWnd& host, const std::string& senderId, HWND owner);
  // Takes the offer, creates and shows the window; false when the offer
  // was refused or the window could not be made.
  bool Open(const FileOfferView& offer);

  FileReceiveFlow& Flow() { return flow_; }
  std::uint32_t OfferId() const override { return flow_.offerId(); }
  const std::string& PeerId() const override { return flow_.senderId(); }

  void EnableAction(bool enabled) override;
  void ShowCancel() override;
  void OnSessionRejected(int) override { flow_.OnSessionRejected(); }
  void OnSessionOpen() override { flow_.OnSessionOpen(); }
  void OnDownloadProgress(std::uint64_t count, std::uint64_t) override { flow_.OnDownloadProgress(count); }
  void OnDownloadDone(int code) override { flow_.OnDownloadDone(code); }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override { flow_.OnReject(); }
  void OnPacket(const FileOfferView& packet) override { flow_.OnPacket(packet); }
  void OnRetry() override { flow_.OnRetryTimer(); }
  std::string PeerAlias() override { return AliasOf(flow_.senderId()); }
  std::string FileName() const override { return flow_.fileName(); }
  std::uint32_t FileSize() const override { return flow_.fileSize(); }

 private:
  FileReceiveFlow flow_;
};
