// Reading a web address block by block: an internet session opens an address
// (http or https only, the proxy from the environment, never from a cache)
// and hands back a file whose status, length and bytes the caller reads at
// its own pace. Reads block the calling thread until bytes arrive or the
// transfer ends; call them from a worker thread, never a window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class InternetFile {
 public:
  ~InternetFile();
  InternetFile(const InternetFile&) = delete;
  InternetFile& operator=(const InternetFile&) = delete;

  // The HTTP status of the answer (200, 404, ...).
  int StatusCode() const { return status_; }
  // The length the server announced; -1 when it announced none.
  std::int64_t ContentLength() const { return length_; }
  // Reads up to `size` bytes. The count read; 0 at the end of the data; -1
  // when the transfer broke (the error text then says why).
  long Read(void* buffer, std::size_t size);
  const std::string& ErrorText() const { return error_; }

 private:
  friend class InternetSession;
  struct Transfer;
  explicit InternetFile(std::unique_ptr<Transfer> transfer);
  // Runs the transfer until `want` bytes wait or it ended; false on an error.
  bool Fill(std::size_t want);

  std::unique_ptr<Transfer> transfer_;
  int status_ = 0;
  std::int64_t length_ = -1;
  std::string error_;
};

class InternetSession {
 public:
  explicit InternetSession(std::string agent = "Palomet");
  // Opens `url` and waits for the answer's head. Null when the address is not
  // http or https, or no answer came (`error` then says why, when given).
  std::unique_ptr<InternetFile> OpenUrl(const std::string& url, std::string* error = nullptr) const;

 private:
  std::string agent_;
};

}  // namespace plat
