// The events of the file-transfer component "bsFileClientSDK.FileClient" and
// a sink for them: a program connects the sink to the component it created,
// hears every event through its handler, and disconnects it (Unadvise) before
// it lets the component go.
#pragma once

#include "plat/com.h"
#include "plat/comobj.h"

namespace plat {

inline constexpr const char* kFileClientProgId = "bsFileClientSDK.FileClient";
// The component's outgoing dispatch interface.
inline constexpr IID kFileClientEventsIid = {0x99466507, 0x09B8, 0x49D6,
                                             {0x9B, 0xA5, 0x9F, 0xE6, 0x4D, 0x20, 0x81, 0xC0}};
// Events (dispatch ids) of the session.
inline constexpr DISPID kFileClientSessionRejected = 201;
inline constexpr DISPID kFileClientSessionOpen = 203;
inline constexpr DISPID kFileClientSessionClosed = 207;
// Methods.
inline constexpr DISPID kFileClientCloseSession = 211;

}  // namespace plat

class FileClientEventSink {
 public:
  using Handler = plat::EventSink::Handler;
  explicit FileClientEventSink(Handler handler);
  // Disconnects when still connected.
  ~FileClientEventSink();
  FileClientEventSink(const FileClientEventSink&) = delete;
  FileClientEventSink& operator=(const FileClientEventSink&) = delete;

  // Connects to the component's events; false when it offers none.
  bool Advise(IUnknown* component);
  // After this no event reaches the handler.
  void Unadvise();

 private:
  plat::ComPtr<plat::EventSink> sink_;
};
