/*
 * Turns the XML text of function calls into a name and arguments, and builds replies and host
 * calls as the same kind of text. ParseInvoke resolves the entities while it reads; an argument
 * that packs several fields can then be cut by SplitFields, and an address field taken apart by
 * ParseServerAddress. Going out, names and reply values pass through EscapeXml, whose five
 * entities Unescape turns back. The functions share no state, and ParseInvoke and
 * ParseServerAddress fill `out` only once the whole text is accepted, so a refused text leaves the
 * caller's value as it was.
 */
#include "plat/movieinvoke.h"

#include <cstdlib>

namespace plat::movies {
namespace {

// Reads the entities of an XML text; false for an unknown or unclosed one.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out->push_back(text[i]);
      continue;
    }
    const std::size_t end = text.find(';', i);
    if (end == std::string_view::npos) return false;
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp") out->push_back('&');
    else if (entity == "lt") out->push_back('<');
    else if (entity == "gt") out->push_back('>');
    else if (entity == "quot") out->push_back('"');
    else if (entity == "apos") out->push_back('\'');
    else if (entity.size() >= 2 && entity.size() <= 4 && entity[0] == '#') {
      // One to three digits after '#', so the value stays at 999 or less and cannot overflow.
      int value = 0;
      for (std::size_t k = 1; k < entity.size(); ++k) {
        if (entity[k] < '0' || entity[k] > '9') return false;
        value = value * 10 + (entity[k] - '0');
      }
      // Only single-byte characters other than zero are taken: "&#1;" gives the byte 0x01, while
      // "&#0;" and "&#200;" are refused.
      if (value < 1 || value > 127) return false;
      out->push_back(static_cast<char>(value));
    } else {
      return false;
    }
    // The loop's own ++i then steps past the ';'.
    i = end;
  }
  return true;
}

// Removes `prefix` only when it matches, so a failed try leaves `text` in place for the next
// alternative.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

bool ParseInvoke(std::string_view text, InvokeRequest* out) {
  InvokeRequest request;
  if (!Consume(text, "<invoke name=\"")) return false;
  const std::size_t quote = text.find('"');
  if (quote == std::string_view::npos || quote == 0) return false;
  if (!Unescape(text.substr(0, quote), &request.name)) return false;
  text.remove_prefix(quote + 1);
  // Whatever stands between the name and '>' (returntype, for one) is skipped unread.
  const std::size_t close = text.find('>');
  if (close == std::string_view::npos) return false;
  text.remove_prefix(close + 1);
  if (Consume(text, "<arguments>")) {
    while (!Consume(text, "</arguments>")) {
      std::string_view kind;
      if (Consume(text, "<string>")) kind = "</string>";
      else if (Consume(text, "<number>")) kind = "</number>";
      else if (Consume(text, "<true/>") || Consume(text, "<false/>") || Consume(text, "<null/>")) {
        // These elements carry no text: an empty argument holds their place, so the arguments
        // after them keep their index.
        request.arguments.emplace_back();
        continue;
      } else {
        return false;
      }
      const std::size_t end = text.find(kind);
      if (end == std::string_view::npos) return false;
      std::string value;
      if (!Unescape(text.substr(0, end), &value)) return false;
      request.arguments.push_back(std::move(value));
      text.remove_prefix(end + kind.size());
    }
  }
  // An exact match, so bytes after the closing tag refuse the request.
  if (text != "</invoke>") return false;
  *out = std::move(request);
  return true;
}

std::vector<std::string> SplitFields(std::string_view argument) {
  // The end mark is required: without it there are no fields at all, while a lone end mark gives
  // one empty field. Bytes after it are ignored.
  const std::size_t end = argument.find('\x02');
  if (end == std::string_view::npos) return {};
  std::vector<std::string> fields;
  std::string_view body = argument.substr(0, end);
  for (;;) {
    const std::size_t separator = body.find('\x01');
    // Without a separator the length is npos, and substr takes all that is left as the last field.
    fields.emplace_back(body.substr(0, separator));
    if (separator == std::string_view::npos) break;
    body.remove_prefix(separator + 1);
  }
  return fields;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ReplyText(std::string_view value) { return "<string>" + EscapeXml(value) + "</string>"; }

std::string HostCall(std::string_view name, long long number) {
  return "<invoke name=\"" + EscapeXml(name) + "\" returntype=\"xml\"><arguments><number>" + std::to_string(number) +
         "</number></arguments></invoke>";
}

std::string HostCall(std::string_view name) {
  return "<invoke name=\"" + EscapeXml(name) + "\" returntype=\"xml\"><arguments></arguments></invoke>";
}

// The name must be a single path component: no separators, no control characters, and neither "."
// nor "..".
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == 0x7f) return false;
  return true;
}

bool ParseServerAddress(std::string_view text, ServerAddress* out) {
  ServerAddress address;
  if (!Consume(text, "rtmp://")) return false;
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view authority = text.substr(0, slash);
  const std::string_view app = text.substr(slash + 1);
  if (!IsPlainName(app)) return false;
  // The last colon splits off the port. In "a:b:1" the host left over is "a:b", which the check
  // for ':' below refuses.
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // At most five digits keep `value` within 99999; the range check then refuses 65536.
    if (port.empty() || port.size() > 5) return false;
    int value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    address.port = value;
    authority = authority.substr(0, colon);
  }
  if (!IsPlainName(authority) || authority.find_first_of(":@?#[] ") != std::string_view::npos) return false;
  address.host = std::string(authority);
  address.app = std::string(app);
  *out = std::move(address);
  return true;
}

}  // namespace plat::movies
