// File transfer between two users through the gateway. The payload after
// FileOp::Record is one record of the file protocol (plat/fileprotocol.h):
//   sender -> receiver   Upload (text name, u64 size), Data (at most 64 KiB),
//                        End (u32 CRC-32), Cancel
//   receiver -> sender   Done (u32 code) for each Data: the window of eight
//                        chunks in flight moves on; Ready (u32 code, u64
//                        size) answers Upload (a refusal) and End (the file
//                        landed, or 100 for a wrong CRC).
// A received file lands as "<inbox>/<plain name>.part", renamed once whole.
#include <filesystem>
#include <fstream>

#include "plat/clock.h"
#include "plat/deskportal.h"
#include "plat/fileprotocol.h"

namespace plat::desk {

namespace fp = plat::fileproto;

namespace {

// Limits how far the sender runs ahead of the receiver. Pump reads chunks until eight await a Done
// record; a Done frees one place and calls Pump again, so a slow peer holds back the reading of
// the file. In OnEnvelope, records from a receiver move Outgoing on and records from a sender fill
// Incoming, and both directions report through Notify.
constexpr int kChunksInFlight = 8;

// The last component of a peer's file name, never "." or ".." or empty.
std::string PlainFileName(const std::string& name) {
  // Separators of Windows and POSIX both count, as the peer may run either. "C:\docs\a.txt" gives
  // "a.txt", while "docs/" and "C:" give an empty name that becomes "file" below.
  const size_t cut = name.find_last_of("/\\:");
  std::string plain = cut == std::string::npos ? name : name.substr(cut + 1);
  // The cast keeps bytes from 128 up, as in UTF-8 names, from looking negative where char is
  // signed and being replaced as control characters.
  for (char& c : plain)
    if (static_cast<unsigned char>(c) < 32) c = '_';
  if (plain.empty() || plain == "." || plain == "..") plain = "file";
  return plain;
}

Bytes Payload(const fp::Record& record) {
  Bytes out{static_cast<std::uint8_t>(FileOp::Record)};
  const std::vector<std::uint8_t> encoded = fp::Encode(record);
  out.insert(out.end(), encoded.begin(), encoded.end());
  return out;
}

// Turns the bytes left and the average speed into seconds, rounded to the nearest by adding 0.5:
// 3,000,000 bytes at 500 bytes per ms are 6000 ms, so "6 s". Without a speed yet the text is
// empty.
std::string Estimate(std::uint64_t remaining, double bytesPerMs) {
  if (bytesPerMs <= 0) return "";
  return std::to_string(static_cast<std::uint64_t>(remaining / bytesPerMs / 1000.0 + 0.5)) + " s";
}

}  // namespace

// Sending to one user, for a whole queue of files. The first Send makes it; the Ready that finds
// the queue empty, or a logout, drops it.
struct FileTransferModule::Outgoing {
  std::deque<std::string> queue;  // paths after the current one
  std::ifstream file;
  bool sending = false;
  std::uint32_t crc = 0;
  int inFlight = 0;
  bool ended = false;
  TransferProgress progress;
  // Zero means not started. Files queued later share the first one's start time, so the speed is
  // an average over the batch.
  std::uint64_t startMs = 0;
};

struct FileTransferModule::Incoming {
  std::ofstream file;
  std::string partPath, finalPath;
  // Kept after a refusal because the sender does not wait for the answer to Upload: chunks already
  // on their way still arrive and are dropped.
  bool refused = false;
  std::uint32_t crc = 0;
  TransferProgress progress;
  std::uint64_t startMs = 0;
};

FileTransferModule::FileTransferModule() : PortalModule(Module::Files) {}

// Links can outlive the module, so their back pointer is cleared; FileTransferUI::Send and
// CloseLink test it before use.
FileTransferModule::~FileTransferModule() {
  for (auto& [user, link] : links_) link->module_ = nullptr;
}

void FileTransferModule::EnsureUI(const std::string& user) {
  if (!links_.count(user) && onNewUI) onNewUI(user);
}

void FileTransferModule::Open(const std::string& user) {
  SendTo(user, {static_cast<std::uint8_t>(FileOp::Open)});
  EnsureUI(user);
}

void FileTransferModule::Notify(const std::string& user, const TransferProgress& progress, bool receiving) {
  auto found = links_.find(user);
  if (found == links_.end()) return;
  if (receiving) found->second->ReceiveProgress(progress);
  else found->second->SendProgress(progress);
}

// Queues one file: true means queued, not delivered. The right asked for is the download right,
// since a file sent from here is a download for the user who gets it. The size joins the total
// now, so progress covers waiting files too.
bool FileTransferModule::Send(const std::string& user, const std::string& path) {
  if (rights && !rights->MayDownload(user)) return false;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path, error)) return false;
  EnsureUI(user);
  auto& outgoing = outgoing_[user];
  if (!outgoing) outgoing = std::make_unique<Outgoing>();
  outgoing->queue.push_back(path);
  outgoing->progress.totalBytes += size;
  outgoing->progress.done = false;
  if (!outgoing->startMs) outgoing->startMs = GetClock().NowMs();
  Pump();
  return true;
}

// Goes through the transfers of all users, starts a queued file where none is running and tops up
// the chunks in flight. Send calls it for a new file, Done for a freed place and Ready for the
// next file.
void FileTransferModule::Pump() {
  for (auto& [user, outgoing] : outgoing_) {
    Outgoing& out = *outgoing;
    if (!out.sending) {
      if (out.queue.empty()) continue;
      const std::string path = out.queue.front();
      out.queue.pop_front();
      out.file = std::ifstream(path, std::ios::binary);
      std::error_code error;
      const std::uint64_t size = std::filesystem::file_size(path, error);
      if (!out.file || error) {
        out.progress.totalBytes -= std::min(out.progress.totalBytes, error ? 0 : size);
        continue;
      }
      out.sending = true;
      out.ended = false;
      out.crc = 0;
      out.inFlight = 0;
      out.progress.fileName = std::filesystem::path(path).filename().string();
      out.progress.fileCount = static_cast<int>(out.queue.size()) + 1;
      out.progress.fileBytes = size;
      out.progress.fileDone = 0;
      SendTo(user, Payload(fp::Writer(fp::Type::Upload).Text(out.progress.fileName).U64(size).Take()));
      if (onFile) onFile(user, out.progress.fileName, false);
    }
    // With eight chunks unanswered the loop stops; the next Done brings inFlight to seven and lets
    // one more out.
    while (out.sending && !out.ended && out.inFlight < kChunksInFlight) {
      std::vector<char> chunk(fp::kChunkBytes);
      out.file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const size_t got = static_cast<size_t>(out.file.gcount());
      // Nothing more to read. An empty file comes here on the first pass and goes out as Upload
      // and End with CRC 0.
      if (got == 0) {
        SendTo(user, Payload(fp::Writer(fp::Type::End).U32(out.crc).Take()));
        out.ended = true;
        break;
      }
      out.crc = fp::Crc32(out.crc, chunk.data(), got);
      SendTo(user, Payload(fp::Writer(fp::Type::Data).Bytes(chunk.data(), got).Take()));
      ++out.inFlight;
    }
  }
}

// Takes one message from a peer. Upload, Data and End work on incoming_, Done and Ready on
// outgoing_, so two users can send to one another at the same time. Malformed records are dropped
// without an answer.
void FileTransferModule::OnEnvelope(const Envelope& envelope) {
  if (envelope.payload.empty()) return;
  const std::string& user = envelope.from;
  const auto op = static_cast<FileOp>(envelope.payload[0]);
  if (op == FileOp::Open) {
    if (rights && !rights->MayUpload(user) && !rights->MayDownload(user)) return;
    if (onUserOpen) onUserOpen(user);
    EnsureUI(user);
    return;
  }
  if (op == FileOp::Close) {
    if (onUserClose) onUserClose(user);
    if (FileTransferUI* link = FileTransferUI::Take(links_, user)) link->Close();
    return;
  }
  if (op != FileOp::Record) return;
  // A new decoder for each envelope means a record cannot be split over two, and a payload with a
  // second record is dropped whole.
  fp::Decoder decoder;
  if (!decoder.Feed(envelope.payload.data() + 1, envelope.payload.size() - 1)) return;
  std::optional<fp::Record> record = decoder.Next();
  if (!record || decoder.Next()) return;
  fp::Reader in(*record);
  const std::uint64_t now = GetClock().NowMs();
  auto speed = [now](const TransferProgress& p, std::uint64_t start) {
    const double elapsed = static_cast<double>(std::max<std::uint64_t>(1, now - start));
    return static_cast<double>(p.totalDone) / elapsed;  // bytes per ms
  };

  switch (record->type) {
    // ---- Receiving
    case fp::Type::Upload: {
      std::string name;
      std::uint64_t size = 0;
      if (!in.Text(&name) || !in.U64(&size) || !in.AtEnd()) return;
      auto& incoming = incoming_[user];
      if (!incoming) {
        incoming = std::make_unique<Incoming>();
        incoming->startMs = now;
      }
      Incoming& inc = *incoming;
      // An Upload that comes before the End of the last file abandons that file. The stream is
      // closed first, since Windows may not remove an open file.
      inc.file.close();
      std::error_code ignored;
      if (!inc.partPath.empty()) std::filesystem::remove(inc.partPath, ignored);
      inc.refused = rights && !rights->MayUpload(user);
      inc.crc = 0;
      if (inc.refused) {
        SendTo(user, Payload(fp::Writer(fp::Type::Ready).U32(fp::kAccessDenied).U64(0).Take()));
        return;
      }
      EnsureUI(user);
      std::error_code error;
      std::filesystem::create_directories(inbox, error);
      const std::string plain = PlainFileName(name);
      inc.finalPath = (std::filesystem::path(inbox) / plain).string();
      inc.partPath = inc.finalPath + ".part";
      inc.file = std::ofstream(inc.partPath, std::ios::binary | std::ios::trunc);
      inc.progress.fileName = plain;
      inc.progress.fileCount = 1;
      inc.progress.fileBytes = size;
      inc.progress.fileDone = 0;
      inc.progress.totalBytes += size;
      inc.progress.done = false;
      if (onFile) onFile(user, plain, true);
      Notify(user, inc.progress, true);
      return;
    }
    case fp::Type::Data: {
      auto found = incoming_.find(user);
      if (found == incoming_.end() || found->second->refused || !found->second->file.is_open()) return;
      Incoming& inc = *found->second;
      const size_t size = record->body.size();
      inc.file.write(reinterpret_cast<const char*>(record->body.data()), static_cast<std::streamsize>(size));
      inc.crc = fp::Crc32(inc.crc, record->body.data(), size);
      inc.progress.fileDone += size;
      inc.progress.totalDone += size;
      inc.progress.speedKbps = speed(inc.progress, inc.startMs) * 8.0;  // bytes/ms -> kbit/s
      // The inner min keeps the unsigned difference at zero when more bytes arrive than were
      // announced.
      inc.progress.estimate = Estimate(inc.progress.totalBytes - std::min(inc.progress.totalBytes, inc.progress.totalDone),
                                       speed(inc.progress, inc.startMs));
      SendTo(user, Payload(fp::Writer(fp::Type::Done).U32(fp::kOk).Take()));
      Notify(user, inc.progress, true);
      return;
    }
    case fp::Type::End: {
      std::uint32_t crc = 0;
      auto found = incoming_.find(user);
      if (!in.U32(&crc) || found == incoming_.end() || found->second->refused) return;
      Incoming& inc = *found->second;
      inc.file.close();
      std::error_code error;
      // Both must hold: the CRC of the bytes received and the length announced by Upload.
      const bool whole = crc == inc.crc && inc.progress.fileDone == inc.progress.fileBytes;
      if (whole) std::filesystem::rename(inc.partPath, inc.finalPath, error);
      if (!whole || error) std::filesystem::remove(inc.partPath, error);
      inc.partPath.clear();
      inc.progress.completedBytes += inc.progress.fileDone;
      SendTo(user, Payload(fp::Writer(fp::Type::Ready).U32(whole ? fp::kOk : fp::kWrongCrc).U64(inc.progress.fileDone).Take()));
      inc.progress.done = inc.progress.totalDone >= inc.progress.totalBytes;
      Notify(user, inc.progress, true);
      if (inc.progress.done) incoming_.erase(found);
      return;
    }
    // ---- Sending
    case fp::Type::Done: {
      auto found = outgoing_.find(user);
      std::uint32_t code = 0;
      if (found == outgoing_.end() || !in.U32(&code) || !found->second->sending) return;
      Outgoing& out = *found->second;
      // A surplus Done must not take the count below zero, which would let more than eight chunks
      // out.
      if (out.inFlight > 0) --out.inFlight;
      // Done carries no byte count, so a full chunk is credited and the last one is cut to what
      // remains: with 64 KiB chunks a file of 150,000 bytes counts 65,536, 65,536 and 18,928.
      const std::uint64_t step = std::min<std::uint64_t>(fp::kChunkBytes, out.progress.fileBytes - out.progress.fileDone);
      out.progress.fileDone += step;
      out.progress.totalDone += step;
      out.progress.speedKbps = speed(out.progress, out.startMs) * 8.0;
      out.progress.estimate = Estimate(out.progress.totalBytes - std::min(out.progress.totalBytes, out.progress.totalDone),
                                       speed(out.progress, out.startMs));
      Notify(user, out.progress, false);
      Pump();
      return;
    }
    case fp::Type::Ready: {
      auto found = outgoing_.find(user);
      std::uint32_t code = 0;
      std::uint64_t size = 0;
      if (found == outgoing_.end() || !in.U32(&code) || !in.U64(&size) || !found->second->sending) return;
      Outgoing& out = *found->second;
      out.sending = false;
      out.file.close();
      // A failed file takes just its unacknowledged part off the total, since the rest is already
      // in totalDone: a refusal before the first Done takes off the whole size.
      if (code == fp::kOk) out.progress.completedBytes += out.progress.fileBytes;
      else out.progress.totalBytes -= std::min(out.progress.totalBytes, out.progress.fileBytes - out.progress.fileDone);
      out.progress.done = out.queue.empty();
      Notify(user, out.progress, false);
      // Erasing destroys what out refers to, so Notify has to come first.
      if (out.progress.done) outgoing_.erase(found);
      else Pump();
      return;
    }
    default: return;
  }
}

// Drops both directions. The unfinished .part file is removed by hand, since destroying the stream
// merely closes it.
void FileTransferModule::OnUserLoggedOut(const std::string& user) {
  outgoing_.erase(user);
  auto in = incoming_.find(user);
  if (in != incoming_.end()) {
    in->second->file.close();
    std::error_code error;
    if (!in->second->partPath.empty()) std::filesystem::remove(in->second->partPath, error);
    incoming_.erase(in);
  }
  if (FileTransferUI* link = FileTransferUI::Take(links_, user)) link->Error();
}

void FileTransferModule::OnLoggedOut() {
  outgoing_.clear();
  for (auto& [user, in] : incoming_) {
    in->file.close();
    std::error_code error;
    if (!in->partPath.empty()) std::filesystem::remove(in->partPath, error);
  }
  incoming_.clear();
  FileTransferUI::LogOutAll(links_);
}

bool FileTransferUI::Send(const std::string& path) { return module_ && module_->Send(user_, path); }

void FileTransferUI::CloseLink() {
  if (!module_) return;
  module_->SendTo(user_, {static_cast<std::uint8_t>(FileOp::Close)});
  Unbind();
}

}  // namespace plat::desk
