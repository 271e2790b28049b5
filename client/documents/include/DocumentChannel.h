// The document channel: brings the other participants' DocumentPackets into
// the shared-document window and applies them. Two library callbacks (pushed
// server messages 158 to 161 and 208; relay channel 3) queue what arrives; a
// worker waits on its stop event and on a packet event and hands each packet
// to the window thread with one synchronous send; there the packet is read,
// its sender judged, the named page shown, the sender's zoom and scroll
// adopted, and the command applied. Page list, canvas, zoom and scroll thus
// have one thread, and packets keep their order.
//
// Rules:
// - Start and stop on the window thread. The callbacks and the stop share one
//   lock: once the stop has cleared the callbacks and taken the lock, no
//   callback is inside and none will enter; then the worker is joined (its
//   pending send fails at once, as the platform's join guard makes it).
// - What does not fit a queue slot (above 38,400 bytes, a sender id of 32
//   bytes or more) is dropped and logged. A packet that lies, whose names
//   would become paths, or whose sender may not send it, is dropped and logged.
// - The channel's messages (1125, 1126, 1295, 1296 and the hand-off) go to a
//   hidden window of the channel's own, private to this program: from
//   another program they are refused and logged.
// - Calls into the window, toolbar, view, side panel and room window go
//   through DocumentChannelHost.
#pragma once

#include <memory>
#include <string>

#include "DocumentPacket.h"
#include "DocumentRoom.h"
#include "PacketQueue.h"
#include "PageList.h"
#include "ServerPacket.h"
#include "plat/win.h"

// Messages of the channel's window.
inline constexpr UINT WM_DOCSHARE_SHOW_PAGE = 1125;    // lParam: the DocumentPacket
inline constexpr UINT WM_DOCSHARE_WEB_ADDRESS = 1126;  // lParam: the address text
inline constexpr UINT WM_DOCSHARE_WEB_SCROLL = 1295;   // lParam: two i32 (x, y)
inline constexpr UINT WM_DOCSHARE_WEB_SYNC = 1296;
inline constexpr UINT WM_DOCCHANNEL_PACKET = WM_APP + 0x125;  // the worker's hand-off
inline constexpr UINT WM_DOCCHANNEL_WEB_TICK = WM_APP + 0x126;  // the worker's 200 ms tick

// The windows the channel applies packets to (the shared-document window
// and its toolbar, page view, side panel and room window).
class DocumentChannelHost {
 public:
  virtual ~DocumentChannelHost() = default;
  // Makes the named page the shown one; 1 when it is shown.
  virtual int ShowPageByName(const std::string& pageName) = 0;
  // The drawing toolbar takes the sender's zoom (999 or 1 to 300), when it exists.
  virtual void ApplyReceivedZoom(int zoom) = 0;
  // The page view's scroll position; false without a page view.
  virtual bool GetViewScroll(int& x, int& y) = 0;
  virtual void ScrollView(int x, int y) = 0;
  // The side panel removes a content (flag 1) or one page (flag 0), when it exists.
  virtual void RemoveContent(const std::string& name, int flag) = 0;
  // The page view draws and stores a drawing command (and ignores the rest).
  virtual void ApplyDocumentPacket(const DocumentPacketView& packet) = 0;
  // The room window changes the conference mode.
  virtual void ChangeConferenceMode(int mode) = 0;
  // Navigates the shared web page to the address and shares it.
  virtual void OpenWebAddress(const std::string& address) = 0;
  virtual void ScrollWebPage(int x, int y) = 0;
  // Sends the shared web page's scroll position when it changed.
  virtual void SyncWebScroll() = 0;
};

// The reading of a pushed document message (`size` = 8 + body bytes, as the
// server link hands it over): the body within the header's length; null and
// `out` when it is a sound relay body, else the reason.
const char* ReadPushedDocumentBody(const ServerPacket* packet, int size, DocumentRelayBodyView& out);

class DocumentChannel {
 public:
  DocumentChannel(DocumentRoom& room, DocumentChannelHost& host, PageList& pages);
  ~DocumentChannel();
  DocumentChannel(const DocumentChannel&) = delete;
  DocumentChannel& operator=(const DocumentChannel&) = delete;

  // Registers the callbacks, makes the window and starts the worker; 1, or 0
  // when another channel runs or the window or thread cannot be made.
  int StartDocumentChannel();
  void StopDocumentChannel();

  // The library callbacks (any thread).
  static int ServerDocCallback(const ServerPacket* packet, int size);
  static int RelayDocCallback(const char* senderId, const void* data, int length);

  // Pops and applies one packet (window thread); 0 when the queue was empty
  // or the page was not shown, else 1.
  int ProcessDocumentPacket();
  // The page is "Whiteboard", or a page of the list has the image
  // "<room page folder>\<name>" and that file exists.
  bool IsPageLocal(const std::string& pageName) const;

  HWND Window() const { return window_; }

 private:
  bool Push(std::string_view senderId, const void* data, int length);
  DWORD Worker();
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  int ApplyWebAddress(const DocumentPacketView& packet);
  int ApplyWebScroll(const DocumentPacketView& packet);
  int ShowNamedPage(const DocumentPacketView& packet);

  DocumentRoom& room_;
  DocumentChannelHost& host_;
  PageList& pages_;
  PacketQueue queue_;
  HWND window_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE packetReady_ = nullptr;
  HANDLE thread_ = nullptr;
  // Pop buffers (window thread).
  std::unique_ptr<DocumentPacket> packet_;
};
