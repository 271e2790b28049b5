/*
 * Carries calls both ways between a parent window and the movies in its player windows. Outwards,
 * CallFunction wraps a name and an argument in invoke XML, sends it and judges the reply. Inwards,
 * OnFlashKitEvent hands the movie's request to OnFlashCall, which finds the name in kMovieCalls
 * and posts the matching message to the parent. The inward path opens during WM_CREATE, when the
 * window registers itself as listener. Players() gives the one shared table that owns the players
 * by slot; its constructor opens the movie host, whose class name is needed to create a player
 * window.
 */
#include "FlashPlayer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "PLMTFlash.h"
#include "plat/movieinvoke.h"
#include "plat/text.h"

namespace flash {
namespace {

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, so bytes above 0x7F have to go
  // through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The text between `open` and `close` inside `text`; false when either is missing.
bool Between(const std::string& text, const char* open, const char* close, std::string* inside) {
  const auto start = text.find(open);
  if (start == std::string::npos) return false;
  const auto from = start + std::strlen(open);
  const auto end = text.find(close, from);
  if (end == std::string::npos) return false;
  *inside = text.substr(from, end - from);
  return true;
}

// Text without a leading number gives 0, so a malformed argument reaches the parent as 0.
int Number(const std::string& text) { return std::atoi(text.c_str()); }

struct MovieCall {
  const char* name;
  UINT message;
  bool numberArgument;
};
// Names must be in lower case, because OnFlashCall lowers the incoming name before an exact
// compare. The row for pagechanged has no number flag, since its two fields are taken apart
// separately.
constexpr MovieCall kMovieCalls[] = {
    {"swfloaddone", WM_FLASH_SWF_LOAD_DONE, false},
    {"previewstarted", WM_FLASH_PREVIEW_STARTED, false},
    {"previewstopped", WM_FLASH_PREVIEW_STOPPED, false},
    {"recordingstarted", WM_FLASH_RECORDING_STARTED, false},
    {"recordingstopped", WM_FLASH_RECORDING_STOPPED, true},
    {"recordingstartfailed", WM_FLASH_RECORDING_START_FAILED, false},
    {"playstopped", WM_FLASH_PLAY_STOPPED, false},
    {"playtotaltimeinfo", WM_FLASH_PLAY_TOTAL_TIME_INFO, true},
    {"playtimeinfo", WM_FLASH_PLAY_TIME_INFO, true},
    {"fmsconnected", WM_FLASH_FMS_CONNECTED, false},
    {"fmsconnectfailed", WM_FLASH_FMS_CONNECT_FAILED, false},
    {"publishstarted", WM_FLASH_PUBLISH_STARTED, false},
    {"publishfailed", WM_FLASH_PUBLISH_FAILED, false},
    {"pagechanged", WM_FLASH_PAGE_CHANGED, false},
};

}  // namespace

std::vector<std::string> FieldSplitter(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // With | for a separator, "3|12|" gives "3" and "12", while "3|12" gives "3" alone.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x01' && text[i] != '\x02') continue;
    if (i - start > kMaxFieldBytes) return fields;
    fields.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

std::string BuildInvokeRequest(const std::string& name, const char* argument) {
  if (!argument)
    return "<invoke name=\"" + plat::movies::EscapeXml(name) + "\" returntype=\"xml\"></invoke>";
  return "<invoke name=\"" + plat::movies::EscapeXml(name) + "\" returntype=\"xml\"><arguments><string>" + plat::movies::EscapeXml(argument) +
         "</string></arguments></invoke>";
}

std::string ReplyValue(const std::string& reply) {
  const auto open = reply.find('>');
  // A reply without any '>' is taken whole as plain text.
  if (open == std::string::npos) return Trim(reply);
  const auto close = reply.find('<', open + 1);
  return Trim(reply.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

BOOL CFlashPlayerWnd::CreatePlayer(const char* className, const RECT& rect) {
  // The players share one child id, so they are told apart by slot and window handle, not by id.
  return Create(className, "", WS_CHILD | WS_VISIBLE, rect, m_parent, kFlashPlayerId);
}

LRESULT CFlashPlayerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // A result of -1 from the base class refuses the window, so the listener is registered only for
  // one that will exist.
  if (message == WM_CREATE && result != -1) {
    plat::MovieListenerRecord listener{OnFlashKitEvent, reinterpret_cast<LPARAM>(this)};
    SendMessage(RegisterWindowMessage(plat::kMovieListenerMessageName), 0, reinterpret_cast<LPARAM>(&listener));
    plat::MovieFlagRecord flag{1};
    SendKit(plat::kMovieFlag, &flag);
  }
  return result;
}

int CFlashPlayerWnd::CallFunction(const char* name, const char* argument) {
  const std::u16string request = plat::Utf8ToUtf16(BuildInvokeRequest(name ? name : "", argument));
  // The result starts at -1, so a message nobody answers counts as not delivered. The record
  // points into request, which must outlive the send.
  plat::MovieCallRecord call{reinterpret_cast<const WCHAR*>(request.c_str()), nullptr, -1};
  SendKit(plat::kMovieCall, &call);
  const std::string reply = plat::Utf8FromBstr(call.reply);
  // The reply is already copied and is freed before any return. SysFreeString accepts null, so a
  // missing reply needs no test.
  SysFreeString(call.reply);
  if (call.result < 0) return 0;  // not delivered: the earlier error text stays
  const std::string value = ReplyValue(reply);
  // "OK" in any case is success and leaves m_lastError as it was.
  if (Lower(value) == "ok") return 1;
  m_lastError = value;
  return 0;
}

void CFlashPlayerWnd::OnFlashCall(const std::string& request) {
  // The first quoted text is taken as the name, so the name has to be the request's first
  // attribute.
  const auto open = request.find('"');
  if (open == std::string::npos) return;
  const auto close = request.find('"', open + 1);
  if (close == std::string::npos) return;
  const std::string name = Lower(request.substr(open + 1, close - open - 1));
  const MovieCall* call = nullptr;
  for (const MovieCall& row : kMovieCalls)
    if (name == row.name) call = &row;
  if (!call) return;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::string arguments, inside;
  if (call->numberArgument) {
    if (Between(request, "<arguments>", "</arguments>", &arguments) &&
        Between(arguments, "<number>", "</number>", &inside))
      lParam = Number(inside);
  } else if (call->message == WM_FLASH_PAGE_CHANGED) {
    if (Between(request, "<arguments>", "</arguments>", &arguments) &&
        Between(arguments, "<string>", "</string>", &inside)) {
      const std::vector<std::string> fields = FieldSplitter(inside);
      // With fewer than two ended fields the message is dropped, whereas a request without the
      // argument tags is still posted, with zeros.
      if (fields.size() < 2) return;
      wParam = static_cast<WPARAM>(Number(fields[0]));
      lParam = Number(fields[1]);
    }
  }
  // Posted, not sent, so the movie's call does not wait for the parent's handler.
  if (m_parent && m_parent->GetSafeHwnd()) ::PostMessage(m_parent->GetSafeHwnd(), call->message, wParam, lParam);
}

void OnFlashKitEvent(HWND, LPARAM context, plat::MovieNotification* notification) {
  if (!notification || notification->code != plat::kMovieNotifyCall || !notification->request) return;
  auto* player = reinterpret_cast<CFlashPlayerWnd*>(context);
  if (player) player->OnFlashCall(notification->request);
}

FlashPlayerTable::FlashPlayerTable() : m_className(plat::OpenMovieHost()) {}

FlashPlayerTable::~FlashPlayerTable() {
  // The player windows are of the host's class, so they go before the host is closed.
  for (int index = 0; index < kFlashSlots; ++index) Destroy(index);
  plat::CloseMovieHost();
}

CFlashPlayerWnd* FlashPlayerTable::At(int index) const {
  if (index < 0 || index >= kFlashSlots) return nullptr;
  return m_slots[static_cast<std::size_t>(index)];
}

int FlashPlayerTable::FindFreeFlashSlot() const {
  for (int index = 0; index < kFlashSlots; ++index)
    if (!m_slots[static_cast<std::size_t>(index)]) return index;
  return -1;
}

void FlashPlayerTable::Destroy(int index) {
  CFlashPlayerWnd* player = At(index);
  if (!player) return;
  // Emptied first, so that code running while the window is destroyed no longer finds this player
  // through At.
  m_slots[static_cast<std::size_t>(index)] = nullptr;
  if (player->GetSafeHwnd()) player->DestroyWindow();
  delete player;
}

// The library's module object. It is never destroyed: the library goes only
// with its process, and at exit the window layer of the thread is gone before
// static objects are, so players left then go with the process.
FlashPlayerTable& Players() {
  static FlashPlayerTable& table = *new FlashPlayerTable;
  return table;
}

}  // namespace flash
