// The transfer runs on libcurl's multi interface, driven only from Read: the
// body is kept in a small queue between the library's write callback and the
// caller, so at most one network chunk waits beyond what the caller asked for.
#include "plat/inetsession.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "curl_common.h"

namespace plat {

struct InternetFile::Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string pending;     // body bytes not yet read
  std::size_t offset = 0;  // read position inside `pending`
  bool done = false;
  CURLcode result = CURLE_OK;

  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }
  // The library's write callback: keeps the body bytes for Read.
  static size_t KeepBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    if (transfer->offset > 0 && transfer->offset == transfer->pending.size()) {
      transfer->pending.clear();
      transfer->offset = 0;
    }
    transfer->pending.append(data, size * count);
    return size * count;
  }
  std::size_t Waiting() const { return pending.size() - offset; }
  // One step of the transfer; false when the library failed.
  bool Step() {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
      if (message->msg == CURLMSG_DONE) {
        done = true;
        result = message->data.result;
      }
    if (!done && running == 0) done = true;
    if (!done && curl_multi_poll(multi, nullptr, 0, 100, nullptr) != CURLM_OK) return false;
    return true;
  }
};

namespace {

bool IsWebAddress(const std::string& url) {
  auto startsWith = [&](const char* scheme) { return strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0; };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

InternetFile::InternetFile(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

InternetFile::~InternetFile() = default;

bool InternetFile::Fill(std::size_t want) {
  while (!transfer_->done && transfer_->Waiting() < want)
    if (!transfer_->Step()) {
      error_ = "transfer failed";
      return false;
    }
  if (transfer_->done && transfer_->result != CURLE_OK) {
    error_ = curl_easy_strerror(transfer_->result);
    return transfer_->Waiting() >= want;  // bytes that arrived before the break are still read
  }
  return true;
}

long InternetFile::Read(void* buffer, std::size_t size) {
  if (size == 0) return 0;
  const bool ok = Fill(size);
  const std::size_t count = std::min(size, transfer_->Waiting());
  if (count == 0) return ok ? 0 : -1;
  std::memcpy(buffer, transfer_->pending.data() + transfer_->offset, count);
  transfer_->offset += count;
  if (transfer_->offset >= 65536) {  // drop what was read, so a long body never piles up
    transfer_->pending.erase(0, transfer_->offset);
    transfer_->offset = 0;
  }
  return static_cast<long>(count);
}

InternetSession::InternetSession(std::string agent) : agent_(std::move(agent)) {}

std::unique_ptr<InternetFile> InternetSession::OpenUrl(const std::string& url, std::string* error) const {
  auto fail = [&](const std::string& text) -> std::unique_ptr<InternetFile> {
    if (error) *error = text;
    return nullptr;
  };
  if (!IsWebAddress(url)) return fail("not an http or https address");
  InitCurlOnce();
  auto transfer = std::make_unique<InternetFile::Transfer>();
  transfer->multi = curl_multi_init();
  transfer->easy = curl_easy_init();
  if (!transfer->multi || !transfer->easy) return fail("no transfer");
  SetWebTransferOptions(transfer->easy, url.c_str());
  // Always from the server: a cached or stored copy would hide a changed picture.
  transfer->headers = curl_slist_append(transfer->headers, "Cache-Control: no-cache");
  transfer->headers = curl_slist_append(transfer->headers, "Pragma: no-cache");
  curl_easy_setopt(transfer->easy, CURLOPT_HTTPHEADER, transfer->headers);
  curl_easy_setopt(transfer->easy, CURLOPT_USERAGENT, agent_.c_str());
  curl_easy_setopt(transfer->easy, CURLOPT_WRITEFUNCTION, InternetFile::Transfer::KeepBody);
  curl_easy_setopt(transfer->easy, CURLOPT_WRITEDATA, transfer.get());
  curl_multi_add_handle(transfer->multi, transfer->easy);

  // The head has arrived once a status is known; the body may follow later.
  long status = 0;
  while (!transfer->done) {
    if (!transfer->Step()) return fail("transfer failed");
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && (transfer->Waiting() > 0 || transfer->done)) break;
  }
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) return fail(transfer->result != CURLE_OK ? curl_easy_strerror(transfer->result) : "no answer");
  curl_off_t length = -1;
  curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  std::unique_ptr<InternetFile> file(new InternetFile(std::move(transfer)));
  file->status_ = static_cast<int>(status);
  file->length_ = length;
  return file;
}

}  // namespace plat
