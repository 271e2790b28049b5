// The two sides of a peer file transfer as state machines, apart from their
// windows: the sender's flow (offer, upload, progress 0..50) and the
// receiver's flow (accept, download, progress 50..100). The file itself goes
// through the file server; the flows talk to each other with FileOfferPackets.
//
// Rules:
// - A flow runs on its dialog's window thread only: packets from the relay
//   thread are posted to the dialog before they reach the flow.
// - Everything a flow does to the world goes through FileTransferPorts, so
//   the state tables can be driven by a test without windows, server or
//   component.
// - A flow ends once: after End() it does nothing more.
#pragma once

#include <cstdint>
#include <string>

#include "FileOfferPacket.h"

// What a flow asks of its dialog and of the machinery behind it.
class FileTransferPorts {
 public:
  virtual ~FileTransferPorts() = default;
  // A packet of this offer to the whole conference on relay channel 6.
  virtual void SendPacket(int code, std::uint32_t offerId, const void* payload, std::uint32_t length) = 0;
  // The offer packet (code 100 and the offer payload) to the target through
  // the conference server; false when it could not be sent.
  virtual bool SendOffer(const std::string& targetId, const void* packet, int length) = 0;
  // A message box captioned with the program title; the answer (IDYES ...).
  virtual int Box(const std::string& text, unsigned type) = 0;
  virtual void SetBar(int position) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // Send (sender) or Accept (receiver) enabled.
  virtual void EnableAction(bool enabled) = 0;
  // The receiver's Reject button reads "Cancel".
  virtual void ShowCancel() {}
  // The receiver's retry timer of 5000 ms (on) or none (off).
  virtual void SetRetryTimer(bool on) = 0;
  // The dialog is finished: it posts its done message.
  virtual void End() = 0;

  // The file-transfer component of this dialog. Requests answer whether the
  // component took them; the outcome comes back as an event.
  virtual bool OpenSession() = 0;
  virtual bool Upload(const std::string& localFile, const std::string& remoteFolder) = 0;
  virtual bool Download(const std::string& remoteFile, const std::string& localFolder) = 0;

  // The files and the settings behind them.
  virtual bool EncryptionOn() = 0;
  virtual bool EncryptFile(const std::string& plain, const std::string& encrypted) = 0;
  virtual bool DecryptFile(const std::string& encrypted, const std::string& plain) = 0;
  virtual std::string RemoteFolder() = 0;        // the user-files folder on the file server
  virtual std::string SenderTempFolder() = 0;    // where the encrypted copy is made
  virtual std::string DownloadFolder() = 0;      // where received files go
  // The alias of a user for the status text.
  virtual std::string AliasOf(const std::string& userId) { return userId; }
};

// Texts the flows show.
namespace transfer_text {
inline constexpr const char* kOpenFailed =
    "Failed to open the file. The file is already in use by another user or program.\nPlease close opened file "
    "first and try again.";
inline constexpr const char* kSendFailed = "Send file failed.";
inline constexpr const char* kWaiting = "Waiting for response from %s.";
inline constexpr const char* kSending = "Sending file...";
inline constexpr const char* kFailed1 =
    "Failed to send file(1).\nIf you get this message several times, please contact your system administrator.";
inline constexpr const char* kFailed2 =
    "Failed to send file(2).\nIf you get this message several times, please contact your system administrator.";
inline constexpr const char* kRejected = "Receiving rejected";
inline constexpr const char* kReceiving = "Receiving...";
inline constexpr const char* kReceiveFailed = "Receive failed.";
inline constexpr const char* kCancelSending = "Sending file.\nDo you want to cancel it? ";
inline constexpr const char* kRejectOffer = "Do you want to reject file receiving request?";
inline constexpr const char* kCancelReceiving = "Receiving file.\nDo you want to cancel it?";
}  // namespace transfer_text

// Progress of each half in whole percent, in 64 bits: the sender covers
// 0..50 while uploading, the receiver 50..100 while downloading. An empty
// file is done at once (50, then 100).
int UploadPosition(std::uint64_t done, std::uint64_t size);
int DownloadPosition(std::uint64_t done, std::uint64_t size);

class FileSendFlow {
 public:
  enum State { kReady = 0, kWaiting = 1, kSending = 2, kEnded = 4 };

  FileSendFlow(FileTransferPorts& ports, std::string myId, std::string targetId, std::string path);

  // Reads the file's name and size; false (after its box and End) when it
  // cannot be opened or is 4 GiB or more, which the offer cannot carry.
  bool Init(std::uint32_t offerId);
  void OnSend();
  void OnCancel();
  void OnPacket(const FileOfferView& packet);
  void OnSessionOpen();
  void OnSessionRejected();
  void OnUploadProgress(std::uint64_t done);
  void OnUploadDone(int code);

  State state() const { return state_; }
  std::uint32_t offerId() const { return offerId_; }
  const std::string& targetId() const { return targetId_; }
  const std::string& fileName() const { return fileName_; }
  std::uint32_t fileSize() const { return fileSize_; }
  bool ended() const { return ended_; }

 private:
  void Send(int code, const void* payload = nullptr, std::uint32_t length = 0);
  void Fail(const char* text);
  void Finish();

  FileTransferPorts& ports_;
  std::string myId_, targetId_, path_, fileName_;
  std::uint32_t fileSize_ = 0;
  std::uint32_t offerId_ = 0;
  bool accepted_ = false;
  bool ended_ = false;
  State state_ = kReady;
};

class FileReceiveFlow {
 public:
  enum State { kOffered = 0, kReceiving = 1 };

  FileReceiveFlow(FileTransferPorts& ports, std::string senderId);

  // Takes the offer packet; false (after answering 108 and End) when the
  // offer holds no usable file name. The peer's name is reduced to a plain
  // file name in the download folder.
  bool Init(const FileOfferView& offer);
  void OnAccept();
  void OnRetryTimer();
  void OnReject();
  void OnPacket(const FileOfferView& packet);
  void OnSessionOpen();
  void OnSessionRejected();
  void OnDownloadProgress(std::uint64_t done);
  void OnDownloadDone(int code);

  State state() const { return state_; }
  std::uint32_t offerId() const { return offerId_; }
  const std::string& senderId() const { return senderId_; }
  const std::string& fileName() const { return fileName_; }
  const std::string& targetPath() const { return targetPath_; }
  std::uint32_t fileSize() const { return fileSize_; }
  bool received() const { return received_; }
  bool ended() const { return ended_; }

 private:
  void Send(int code, const void* payload = nullptr, std::uint32_t length = 0);
  void Fail();
  void Finish();

  FileTransferPorts& ports_;
  std::string senderId_, fileName_, targetPath_;
  std::uint32_t offerId_ = 0;
  std::uint32_t fileSize_ = 0;
  bool downloadStarted_ = false;
  bool received_ = false;
  bool ended_ = false;
  int position_ = 0;
  State state_ = kOffered;
};
