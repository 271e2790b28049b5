// The frame of every native movie library: one class per movie answering the
// host's invoke requests, and the exports that wrap it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "plat/movieinvoke.h"
#include "plat/nativemovie.h"

namespace plat::movies {

// A movie class needs a public constructor from PlmtMovieHostCalls, because PlmtMovie_Open makes
// it with `new Movie(*host)`; `using NativeMovie::NativeMovie` is enough. Invoke and Frame bring
// the host's requests in, while CallHost and Repaint carry the movie's own news out, often from a
// thread the movie started.
class NativeMovie {
 public:
  explicit NativeMovie(const PlmtMovieHostCalls& host) : host_(host) {}
  // PlmtMovie_Close calls Close and then deletes the movie, so a class whose destructor also calls
  // Close, as FlvRecording's does, runs it twice and must allow that. Threads have to be joined by
  // the derived class: when this destructor runs, the derived members are already gone.
  virtual ~NativeMovie() = default;
  // The reply value of a call; nullopt when the movie has no such function.
  virtual std::optional<std::string> Invoke(const InvokeRequest& request) = 0;
  // False becomes 0 in PlmtMovie_Frame. The export has already refused null pixels and sizes below
  // 1, so an override may divide by width and height.
  virtual bool Frame(int /*width*/, int /*height*/, std::uint32_t* /*pixels*/) { return false; }
  // Stops every thread; no host call follows.
  virtual void Close() {}

 protected:
  // Call this with no lock held that Frame also takes: the host holds its own lock while it asks
  // for a picture and takes the same one to deliver this call, so the two threads could block each
  // other.
  void CallHost(const std::string& request) const {
    if (host_.callHost) host_.callHost(host_.context, request.c_str());
  }
  // Store the new picture first and release its lock, as FlvRecording::Keep does, so that a Frame
  // call made in response finds the picture and can lock it.
  void Repaint() const {
    if (host_.repaint) host_.repaint(host_.context);
  }

 private:
  // A copy, never changed after construction, so the movie's threads read it without a lock.
  PlmtMovieHostCalls host_;
};

}  // namespace plat::movies

// The five exports of a movie library over the class `Movie`.
#define PLMT_NATIVE_MOVIE_EXPORTS(Movie)                                                              \
  extern "C" {                                                                                        \
  __attribute__((visibility("default"))) void* PlmtMovie_Open(const PlmtMovieHostCalls* host) {       \
    return host ? new Movie(*host) : nullptr;                                                         \
  }                                                                                                   \
  __attribute__((visibility("default"))) char* PlmtMovie_Invoke(void* movie, const char* request) {  \
    plat::movies::InvokeRequest parsed;                                                               \
    if (!movie || !request || !plat::movies::ParseInvoke(request, &parsed)) return nullptr;          \
    const std::optional<std::string> value = static_cast<Movie*>(movie)->Invoke(parsed);              \
    if (!value) return nullptr;                                                                       \
    const std::string reply = plat::movies::ReplyText(*value);                                        \
    char* out = static_cast<char*>(std::malloc(reply.size() + 1));                                    \
    if (out) std::memcpy(out, reply.c_str(), reply.size() + 1);                                       \
    return out;                                                                                       \
  }                                                                                                   \
  __attribute__((visibility("default"))) void PlmtMovie_FreeReply(char* reply) { std::free(reply); } \
  __attribute__((visibility("default"))) int PlmtMovie_Frame(void* movie, int width, int height,      \
                                                             std::uint32_t* pixels) {                 \
    return movie && pixels && width > 0 && height > 0 &&                                              \
           static_cast<Movie*>(movie)->Frame(width, height, pixels);                                  \
  }                                                                                                   \
  __attribute__((visibility("default"))) void PlmtMovie_Close(void* movie) {                          \
    if (!movie) return;                                                                               \
    static_cast<Movie*>(movie)->Close();                                                              \
    delete static_cast<Movie*>(movie);                                                                \
  }                                                                                                   \
  }
