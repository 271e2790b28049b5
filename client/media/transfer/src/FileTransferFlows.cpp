// The sender's and the receiver's state machines of a peer file transfer.
#include "FileTransferFlows.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "Log.h"
#include "plat/files.h"
#include "plat/win.h"

namespace {

constexpr int kFolderWalkAttempts = 10;
// 4,294,967,295 bytes, the largest value that fits in the 32-bit fileSize_.
constexpr std::uint64_t kLargestOfferedFile = 0xFFFFFFFFull;

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// Makes `folder` exist: a file standing at its path is deleted first.
void PrepareFolder(const std::string& folder) {
  const DWORD attributes = ::GetFileAttributes(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFile(folder.c_str());
  plat::CreateFolderWalk(folder, kFolderWalkAttempts);
}

// A received file is data from a peer: it never keeps an execute bit, so
// opening it can only ever hand it to a viewer.
void ClearExecuteBits(const std::string& path) {
  const std::string native = plat::ResolvePath(path);
  struct stat info {};
  // Mode 0755, for instance, becomes 0644. If the file cannot be examined, nothing is changed.
  if (::stat(native.c_str(), &info) == 0) ::chmod(native.c_str(), info.st_mode & ~(S_IXUSR | S_IXGRP | S_IXOTH));
}

// The pattern must take exactly one string. The result is cut to 399 characters, so a long alias
// cannot overrun the buffer.
std::string Format(const char* pattern, const std::string& value) {
  char text[400];
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

constexpr unsigned kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;
constexpr unsigned kNotice = MB_OK | MB_ICONINFORMATION;

}  // namespace

// Maps the upload to the lower half of the bar: 300 of 1000 bytes give 15. An empty file counts as
// complete, which also avoids dividing by zero, and more bytes than expected still give 50.
int UploadPosition(std::uint64_t done, std::uint64_t size) {
  if (size == 0 || done >= size) return 50;
  return static_cast<int>(done * 50 / size);
}

// Maps the download to the upper half: 300 of 1000 bytes give 50 + 15 = 65.
int DownloadPosition(std::uint64_t done, std::uint64_t size) {
  if (size == 0 || done >= size) return 100;
  return 50 + static_cast<int>(done * 50 / size);
}

// ----- sender

FileSendFlow::FileSendFlow(FileTransferPorts& ports, std::string myId, std::string targetId, std::string path)
    : ports_(ports), myId_(std::move(myId)), targetId_(std::move(targetId)), path_(std::move(path)) {}

// Checks that the file can be opened and reads its size, then closes it again; the transfer itself
// works from the path. On failure the user is told and the flow ends before anything was sent to
// the peer.
bool FileSendFlow::Init(std::uint32_t offerId) {
  offerId_ = offerId;
  // Sharing for reading only makes the open fail while another program has the file open for
  // writing.
  HANDLE file = ::CreateFile(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ports_.Box(transfer_text::kOpenFailed, kErrorBox);
    Finish();
    return false;
  }
  LARGE_INTEGER size{};
  const BOOL sized = ::GetFileSizeEx(file, &size);
  ::CloseHandle(file);
  fileName_ = plat::PlainFileName(path_);
  // The offer carries the size in 32 bits: a larger file would arrive cut.
  if (!sized || size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > kLargestOfferedFile ||
      fileName_.empty()) {
    ports_.Box(transfer_text::kSendFailed, kErrorBox);
    Finish();
    return false;
  }
  fileSize_ = static_cast<std::uint32_t>(size.QuadPart);
  state_ = kReady;
  ports_.EnableAction(true);
  ports_.SetStatus("");
  return true;
}

void FileSendFlow::Send(int code, const void* payload, std::uint32_t length) {
  ports_.SendPacket(code, offerId_, payload, length);
}

// ended_ lets the first call through and turns the handlers below into no-ops.
void FileSendFlow::Finish() {
  if (ended_) return;
  ended_ = true;
  ports_.End();
}

// The peer is told before the box opens, since the box waits for the user.
void FileSendFlow::Fail(const char* text) {
  Send(kOfferSendFailed);
  ports_.Box(text, kErrorBox);
  Finish();
}

// Works from the ready state only. The state changes before the offer goes out, so a second click
// has no effect and an answer finds the flow waiting.
void FileSendFlow::OnSend() {
  if (ended_ || state_ != kReady) return;
  state_ = kWaiting;
  ports_.EnableAction(false);
  const auto offer = BuildFileOfferPayload(fileSize_, fileName_);
  const auto packet = BuildFileOfferPacket(myId_, kOfferRequest, offerId_, offer.data(),
                                           static_cast<std::uint32_t>(offer.size()));
  if (packet.empty() || !ports_.SendOffer(targetId_, packet.data(), static_cast<int>(packet.size()))) {
    // Nobody was told: back to ready, so the user may try again or close.
    ports_.Box(transfer_text::kSendFailed, kErrorBox);
    state_ = kReady;
    ports_.EnableAction(true);
    return;
  }
  ports_.SetStatus(Format(transfer_text::kWaiting, ports_.AliasOf(targetId_)));
}

void FileSendFlow::OnCancel() {
  if (ended_) return;
  switch (state_) {
    // No offer is out yet, so there is nobody to inform and no question to ask.
    case kReady: Finish(); return;
    case kWaiting:
    case kSending:
      // ended_ is tested again because packets are still handled while the question is open and
      // may have finished the flow.
      if (ports_.Box(transfer_text::kCancelSending, kQuestion) != IDYES || ended_) return;
      Send(kOfferSendFailed);
      Finish();
      return;
    case kEnded: return;
  }
}

void FileSendFlow::OnPacket(const FileOfferView& packet) {
  if (ended_) return;
  switch (packet.code) {
    case kOfferRequest:
      // An acceptance means something only for an offer that was sent.
      if (state_ != kWaiting && state_ != kSending) return;
      // The receiver repeats its acceptance until it hears back. A repeat gets the same reply, but
      // the session is opened only for the first.
      if (accepted_) {
        Send(kOfferAccepted);
        return;
      }
      ports_.OpenSession();
      Send(kOfferAccepted);
      accepted_ = true;
      return;
    case kOfferDownloadAt:
      // After the upload the bar follows the positions that the receiver reports from its
      // download.
      if (const auto position = ReadFileOfferPosition(packet)) ports_.SetBar(*position);
      return;
    case kOfferReceived: Finish(); return;
    case kOfferReceiveFailed:
    case kOfferRefused:
      if (state_ == kEnded) return;
      // Set before the box opens, so that a second refusal arriving meanwhile opens no further box
      // and OnCancel does nothing.
      state_ = kEnded;
      ports_.Box(packet.code == kOfferRefused ? transfer_text::kRejected : transfer_text::kSendFailed, kNotice);
      Finish();
      return;
    default: return;
  }
}

// Starts the upload, provided the receiver has accepted and no upload is running yet. Without
// encryption the original file is sent directly. With it, "a.doc" is first encrypted to
// "a.doc.ecf" in the temporary folder, the name the receiver will ask for.
void FileSendFlow::OnSessionOpen() {
  if (ended_ || !accepted_ || state_ == kSending) return;
  const std::string temp = ports_.SenderTempFolder();
  PrepareFolder(temp);
  std::string upload = path_;
  if (ports_.EncryptionOn()) {
    upload = Join(temp, fileName_ + ".ecf");
    if (!ports_.EncryptFile(path_, upload)) {
      Fail(transfer_text::kFailed2);
      return;
    }
  }
  if (!ports_.Upload(upload, ports_.RemoteFolder())) {
    Fail(transfer_text::kFailed2);
    return;
  }
  state_ = kSending;
  ports_.SetStatus(transfer_text::kSending);
}

void FileSendFlow::OnSessionRejected() {
  if (!ended_) Fail(transfer_text::kFailed1);
}

// Moves the local bar and sends the same position to the receiver, whose bar thus follows the
// upload.
void FileSendFlow::OnUploadProgress(std::uint64_t done) {
  if (ended_) return;
  const int position = UploadPosition(done, fileSize_);
  ports_.SetBar(position);
  const std::uint32_t word = static_cast<std::uint32_t>(position);
  Send(kOfferUploadAt, &word, sizeof word);
}

// Zero means success. The flow stays open after that, because the receiver still has to download;
// its kOfferReceived or a failure packet ends it.
void FileSendFlow::OnUploadDone(int code) {
  if (ended_) return;
  if (code != 0) {
    Fail(transfer_text::kFailed1);
    return;
  }
  ports_.SetBar(50);
  Send(kOfferUploaded);
}

// ----- receiver

FileReceiveFlow::FileReceiveFlow(FileTransferPorts& ports, std::string senderId)
    : ports_(ports), senderId_(std::move(senderId)) {}

void FileReceiveFlow::Send(int code, const void* payload, std::uint32_t length) {
  ports_.SendPacket(code, offerId_, payload, length);
}

// The retry timer is stopped as well, so no acceptance is repeated for a finished transfer.
void FileReceiveFlow::Finish() {
  if (ended_) return;
  ended_ = true;
  ports_.SetRetryTimer(false);
  ports_.End();
}

void FileReceiveFlow::Fail() {
  Send(kOfferReceiveFailed);
  ports_.Box(transfer_text::kReceiveFailed, kErrorBox);
  Finish();
}

// An offer without a usable name is refused without showing a box to the user. Otherwise the
// download folder is prepared and the flow waits for the user's choice.
bool FileReceiveFlow::Init(const FileOfferView& offer) {
  offerId_ = offer.offerId;
  const auto details = ReadFileOfferDetails(offer);
  // The name becomes a path on this disk: only its last component counts.
  if (details) fileName_ = plat::PlainFileName(details->name);
  if (!details || fileName_.empty()) {
    WriteLog("File offer %u from %s refused: no usable file name", offerId_, senderId_.c_str());
    Send(kOfferRefused);
    Finish();
    return false;
  }
  fileSize_ = details->size;
  const std::string folder = ports_.DownloadFolder();
  PrepareFolder(folder);
  targetPath_ = Join(folder, fileName_);
  state_ = kOffered;
  ports_.EnableAction(true);
  return true;
}

// The state stays kOffered until the sender replies, which is what lets OnRetryTimer repeat the
// request.
void FileReceiveFlow::OnAccept() {
  if (ended_ || state_ != kOffered) return;
  ports_.EnableAction(false);
  Send(kOfferRequest);
  ports_.SetRetryTimer(true);
}

void FileReceiveFlow::OnRetryTimer() {
  if (ended_ || state_ != kOffered) return;
  Send(kOfferRequest);
}

// The question depends on whether the transfer has begun. As in the sender's OnCancel, the flow
// may have ended while the box was open.
void FileReceiveFlow::OnReject() {
  if (ended_) return;
  const char* question = state_ == kOffered ? transfer_text::kRejectOffer : transfer_text::kCancelReceiving;
  if (ports_.Box(question, kQuestion) != IDYES || ended_) return;
  Send(kOfferRefused);
  Finish();
}

void FileReceiveFlow::OnPacket(const FileOfferView& packet) {
  if (ended_) return;
  switch (packet.code) {
    case kOfferAccepted:
      // The sender's reply ends the repeats and moves the flow on to receiving.
      ports_.SetRetryTimer(false);
      state_ = kReceiving;
      ports_.EnableAction(false);
      ports_.ShowCancel();
      ports_.SetStatus(transfer_text::kReceiving);
      return;
    case kOfferUploadAt:
      if (const auto position = ReadFileOfferPosition(packet)) {
        // The upper half belongs to the download, so a reported 70 is shown as 50.
        position_ = *position > 50 ? 50 : *position;
        ports_.SetBar(position_);
      }
      return;
    case kOfferUploaded:
      // The sender repeats every reply: the download starts once.
      if (downloadStarted_) return;
      downloadStarted_ = true;
      ports_.SetRetryTimer(false);
      ports_.SetBar(50);
      ports_.OpenSession();
      return;
    case kOfferEndReceive:
    // The sender has given up or closed the transfer, so no reply is sent.
    case kOfferSendFailed: Finish(); return;
    default: return;
  }
}

// Ignored until the sender has reported its upload, as the file is not on the server before that.
// The path is built the same way as on the sending side, including the ".ecf" ending when
// encryption is on.
void FileReceiveFlow::OnSessionOpen() {
  if (ended_ || !downloadStarted_) return;
  std::string remote = ports_.RemoteFolder() + fileName_;
  if (ports_.EncryptionOn()) remote += ".ecf";
  if (!ports_.Download(remote, ports_.DownloadFolder())) Fail();
}

void FileReceiveFlow::OnSessionRejected() {
  if (!ended_) Fail();
}

// The position also goes to the sender, which shows it on its own bar.
void FileReceiveFlow::OnDownloadProgress(std::uint64_t done) {
  if (ended_) return;
  position_ = DownloadPosition(done, fileSize_);
  ports_.SetBar(position_);
  const std::uint32_t word = static_cast<std::uint32_t>(position_);
  Send(kOfferDownloadAt, &word, sizeof word);
}

// Zero means success. With encryption on, the download is "a.doc.ecf" and is decrypted to "a.doc";
// the encrypted file is deleted whether or not that worked.
void FileReceiveFlow::OnDownloadDone(int code) {
  if (ended_) return;
  if (code != 0) {
    Fail();
    return;
  }
  if (ports_.EncryptionOn()) {
    const std::string encrypted = targetPath_ + ".ecf";
    const bool decrypted = ports_.DecryptFile(encrypted, targetPath_);
    ::DeleteFile(encrypted.c_str());
    if (!decrypted) {
      Fail();
      return;
    }
  }
  ClearExecuteBits(targetPath_);
  received_ = true;
  position_ = 100;
  ports_.SetBar(100);
  // Sent last, when the file is complete under its final name, because this packet ends the
  // sender's flow.
  Send(kOfferReceived);
  Finish();
}
