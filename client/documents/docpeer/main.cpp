// docpeer: a whiteboard page view in a top-level window, for trying the
// drawing by hand and for tests of more than one process. With --conf and
// --relay it signs in to the test conference server as --user, enters
// --room, logs in to the relay server and joins the room's relay
// conference; the document channel then applies what the others draw.
// Room rules are fake: every signed-in user of the room is a lecturer.
// For tests: --store FOLDER keeps the drawings in "<FOLDER>\1.ini" (file
// mode), and --dump PNG --dump-after N saves the page's drawing bitmap as
// PNG and ends once N received drawing packets were applied.
//   docpeer [--user ID] [--room N] [--conf PORT] [--relay PORT] [--zoom PERCENT] [--tool 8-18]
//           [--store FOLDER] [--dump PNG --dump-after N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BRXServer.h"
#include "DlgDocToolbar.h"
#include "DocumentChannel.h"
#include "FieldList.h"
#include "PLMTRUDPorxy.h"
#include "PeerRoom.h"
#include "ViewDoc.h"
#include "GlobalSettings.h"
#include "plat/afx.h"
#include "plat/files.h"
#include "plat/display.h"

namespace {

constexpr int kStripHeight = 36;

struct Options {
  std::string user = "me";
  int room = 301;
  int confPort = 0;
  int relayPort = 0;
  int zoom = 100;
  int tool = 9;  // pen
  std::string storeFolder;
  std::string dump;
  int dumpAfter = 0;
};

// The channel's windows: only the whiteboard page exists here.
class PeerHost : public DocumentChannelHost {
 public:
  PeerHost(CViewDoc& view, const Options& options) : view_(view), options_(options) {}
  int ShowPageByName(const std::string& name) override { return name == "Whiteboard" ? 1 : 0; }
  void ApplyReceivedZoom(int) override {}
  bool GetViewScroll(int& x, int& y) override {
    const CanvasMapping m = view_.Mapping();
    x = m.scrollX, y = m.scrollY;
    return true;
  }
  void ScrollView(int x, int y) override { view_.ScrollToPosition(POINT{x, y}); }
  void RemoveContent(const std::string&, int) override {}
  void ApplyDocumentPacket(const DocumentPacketView& packet) override {
    view_.ApplyDocumentPacket(packet);
    if (options_.dump.empty() || ++applied_ != options_.dumpAfter) return;
    MemoryBitmap* drawing = view_.Canvas().Drawing();
    plat::Image image;
    const bool saved = drawing && plat::ImageFromDC(drawing->Dc(), RECT{0, 0, drawing->Width(), drawing->Height()}, &image) &&
                       plat::SaveImageFile(options_.dump, image, plat::ImageFormat::Png);
    if (!saved) std::fprintf(stderr, "docpeer: cannot save %s\n", options_.dump.c_str());
    PostQuitMessage(saved ? 0 : 3);
  }
  void ChangeConferenceMode(int) override {}
  void OpenWebAddress(const std::string&) override {}
  void ScrollWebPage(int, int) override {}
  void SyncWebScroll() override {}

 private:
  CViewDoc& view_;
  const Options& options_;
  int applied_ = 0;
};

// The drawing toolbar's document window: only zoom and clearing mean
// something on a lone whiteboard.
class PeerToolbarHost : public DocToolbarHost {
 public:
  explicit PeerToolbarHost(CViewDoc& view) : view_(view) {}
  ToolbarRoles Roles() override {
    ToolbarRoles roles;
    roles.siteCode = 50;
    roles.lecturer = roles.presenter = true;
    return roles;
  }
  int Option(char list, int index) override { return list == 'A' && index == 6 ? 4 : 0; }
  void RunDocumentAction(int button) override {
    if (button == 19) view_.ClearAllDrawings();
  }
  void ApplyZoom(float zoom) override {
    view_.SetZoom(zoom);
    view_.ShowPageId(1);
  }
  void SendZoom(int value) override { view_.Sender().SendDocumentValue(kDocZoom, value); }
  void FocusDocumentWindow() override { view_.SetFocus(); }
  HWND PageView() override { return view_.GetSafeHwnd(); }
  void RebuildEraserCursor() override { view_.RebuildEraserCursor(); }
  bool FitFlag() override { return fit_; }
  void SetFitFlag(bool on) override { fit_ = on; }
  bool FreeDrawing() override { return true; }
  void SetFreeDrawing(bool) override {}
  std::string ProgramTitle() override { return "docpeer"; }

 private:
  CViewDoc& view_;
  bool fit_ = false;
};

int Request(std::uint16_t command, const std::string& body) {
  auto request = std::make_unique<ServerPacket>();
  auto reply = std::make_unique<ServerPacket>();
  std::memset(request.get(), 0, sizeof *request);
  request->header = {command, kServerStatusRequest, 0, static_cast<std::uint16_t>(body.size())};
  std::memcpy(request->body, body.data(), body.size());
  return BRXServer_SendPacket(request.get(), reply.get(), 1, 20000) ? reply->header.status : 0;
}

bool Connect(const Options& o) {
  if (o.confPort) {
    if (!BRXServer_ConnectToServer("127.0.0.1", o.confPort)) return false;
    if (Request(14, BuildFieldList({o.user, "pw"})) != kServerStatusSuccess) return false;
    if (Request(50, BuildFieldList({std::to_string(o.room), "x", "", "", "0"})) != kServerStatusSuccess) return false;
  }
  if (o.relayPort) {
    if (PLMTRUDProxy_Init(nullptr, "", o.relayPort) != 1) return false;
    PLMTRUDProxy_SetSelfInfo(o.user.c_str(), 1);
    char address[32] = {};
    int port = 0;
    if (PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port) != 1) return false;
    if (PLMTRUDProxy_ConfJoin(o.room) != 1) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--user") o.user = value;
    else if (key == "--room") o.room = std::atoi(value.c_str());
    else if (key == "--conf") o.confPort = std::atoi(value.c_str());
    else if (key == "--relay") o.relayPort = std::atoi(value.c_str());
    else if (key == "--zoom") o.zoom = std::atoi(value.c_str());
    else if (key == "--tool") o.tool = std::atoi(value.c_str());
    else if (key == "--store") o.storeFolder = value;
    else if (key == "--dump") o.dump = value;
    else if (key == "--dump-after") o.dumpAfter = std::atoi(value.c_str());
  }
  plat::StartDisplay();
  // The skin catalogue of an ordinary conference edition draws the toolbar.
  TheSettings().SetSiteCode(50);
  TheSettings().ProgramFolder = plat::GetProgramFolder();
  if (std::getenv("PLMT_SCREENSHOT")) plat::SaveScreenshotWhenIdle(GetCurrentThreadId());
  OpenPeerRoom room(o.user, o.room);
  WhiteboardEnvironment environment;
  PageList pages;
  pages.Add(kPageWhiteboard, 1, "Whiteboard", "Whiteboard", "", "", 0, "");
  DrawingPacketStore store({.memoryMode = [&o] { return o.storeFolder.empty(); }, .pageFolder = [&o] { return o.storeFolder; }});
  DrawingToolState& tools = TheDrawingToolState();
  tools.tool = o.tool;
  tools.colour = RGB(0, 0, 200);
  tools.width = 3;
  tools.zoomSetting = o.zoom;

  CWnd frame;
  const std::string title = "docpeer " + o.user;
  if (!frame.CreateEx(0, AfxRegisterWndClass(0), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                      CRect(0, 0, 820, 640 + kStripHeight), nullptr, 0))
    return 1;
  auto* view = new CViewDoc;  // deletes itself with its window
  view->Attach(environment, room, pages, store, TheDocumentTransport(), tools);
  if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CRect(0, kStripHeight, 800, 600 + kStripHeight),
                    &frame, 1))
    return 1;
  view->SendMessage(WM_INITIALUPDATE, 0, 0);
  // The drawing toolbar above the view; the tool and zoom asked for on the
  // command line hold over its start state.
  PeerToolbarHost toolbarHost(*view);
  CDlgDocToolbar toolbar(toolbarHost, tools);
  if (!toolbar.CreateStrip(&frame)) return 1;
  toolbar.SetWindowPos(nullptr, 0, 0, 800, kStripHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  environment.SetToolbar(toolbar.GetSafeHwnd());
  tools.tool = o.tool;
  tools.colour = RGB(0, 0, 200);
  tools.width = 3;
  tools.zoomSetting = o.zoom;
  toolbar.Refresh();
  toolbar.UpdateSwatch();
  toolbar.ShowZoom(o.zoom);
  view->SetZoom(o.zoom / 100.0f);
  view->ShowPageId(1);
  PeerHost host(*view, o);
  DocumentChannel channel(room, host, pages);
  channel.StartDocumentChannel();
  // Joined only now: whatever the room sends from here on finds the channel.
  if (!Connect(o)) {
    std::fprintf(stderr, "docpeer: cannot reach the servers\n");
    return 1;
  }
  MSG msg;
  msg.message = 0;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    if (!::IsWindow(frame.GetSafeHwnd())) break;
  }
  const int exitCode = msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
  channel.StopDocumentChannel();
  PLMTRUDProxy_Release();
  BRXServer_DisconnectFromServer();
  return exitCode;
}
