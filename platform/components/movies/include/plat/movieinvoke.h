// The call protocol of the native movies: what a movie reads from its host
// (invoke requests and their fields) and what it writes back (replies and
// its own calls to the host). Only bytes in and text out: no window, no
// thread, no socket.
//
//   request  <invoke name="StartPlay" returntype="xml"><arguments>
//              <string>rtmp://h/vod&#1;lesson&#1;640&#1;480&#2;</string>
//            </arguments></invoke>          (one line; &amp; &lt; &gt; &quot;
//                                            and &apos; stand for their characters)
//   reply    <string>OK</string>
//   host call <invoke name="PlayTimeInfo" returntype="xml"><arguments>
//              <number>3</number></arguments></invoke>
//
// An argument carries fields, each ended by 0x01 except the last, which
// 0x02 ends; bytes after 0x02 are not a field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::movies {

struct InvokeRequest {
  std::string name;
  // The arguments in order, <string> and <number> alike, their entities read.
  std::vector<std::string> arguments;
};

// False for a text that is not one whole invoke request (no name, an
// argument not closed, an unknown element among the arguments).
bool ParseInvoke(std::string_view text, InvokeRequest* out);

// The fields of an argument; empty when the argument has no 0x02 end.
std::vector<std::string> SplitFields(std::string_view argument);

// `text` with the five XML entities written out.
std::string EscapeXml(std::string_view text);
// A reply to the host: "<string>value</string>".
std::string ReplyText(std::string_view value);
// A movie's call to its host with one number argument, or with none.
std::string HostCall(std::string_view name, long long number);
std::string HostCall(std::string_view name);

// "rtmp://host[:port]/app": our streaming server at host:port (1935 when no
// port is given) and the application; false for any other form, a port
// outside 1..65535 or names that are not plain.
struct ServerAddress {
  std::string host;
  int port = 1935;
  std::string app;
};
bool ParseServerAddress(std::string_view text, ServerAddress* out);
// A plain name: not empty, no '/', '\', NUL or other control byte, not "." or "..".
bool IsPlainName(std::string_view name);

}  // namespace plat::movies
