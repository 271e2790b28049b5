// Two portal clients (a host and a controller) through an in-process
// gateway, on the headless display, with a test window on the host's screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "deskgateway/DeskGateway.h"
#include "plat/deskportal.h"
#include "plat/display.h"

namespace desktest {

namespace desk = plat::desk;

constexpr char kKey[] = "test-secure-key";
constexpr char kPassword[] = "pw";

// Pumps the thread's messages until `done` holds or `realMs` of wall time
// passed (the platform clock may be a manual one).
inline bool PumpFor(const std::function<bool()>& done, int realMs = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    plat::PumpPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A window that records the clicks it gets (client coordinates).
struct ClickWindow {
  HWND hwnd = nullptr;
  std::vector<POINT> clicks;
  ClickWindow(int x, int y, int width, int height, COLORREF fill);
  ~ClickWindow();
  void Fill(RECT area, COLORREF colour);
};

struct ViewLink : desk::DeskControlUI {
  int data = 0, closes = 0, errors = 0, logouts = 0;
  void Data() override { ++data; }
  void Close() override { ++closes; }
  void Error() override { ++errors; }
  void LogOut() override { ++logouts; }
};

struct ChatLink : desk::ChatUI {
  std::vector<std::string> messages;
  void Message(const std::string& user, const std::string& text) override { messages.push_back(user + ":" + text); }
};

// Marks in the envelope stream of the chat kind that no module acts on: when
// the host has seen one, it has handled everything the controller sent before.
struct BarrierModule : desk::PortalModule {
  static constexpr std::uint8_t kMark = 0x7F;
  int seen = 0;
  BarrierModule() : PortalModule(desk::Module::Chat) {}
  void OnEnvelope(const desk::Envelope& envelope) override {
    if (!envelope.payload.empty() && envelope.payload[0] == kMark) ++seen;
  }
  void Mark(const std::string& user) { SendTo(user, {kMark}); }
};

struct Portal {
  desk::DeskPortalClient client;
  int logins = 0, starts = 0, logouts = 0;
  std::vector<std::string> errors, fatals, usersIn, usersOut;
  Portal(int port, const std::string& name, const std::string& key = kKey, const std::string& password = kPassword);
  bool LogIn();
};

class DeskPortalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Host "host" and controller "ctl" logged in; the controller views the host's desktop.
  void StartBoth();
  void OpenDesktop();
  // Waits until the controller's image holds `colour` at (x, y).
  bool ViewerShows(int x, int y, COLORREF colour);
  // Every message sent before it has reached the host when this returns.
  void Barrier();
  static COLORREF At(const plat::Image& image, int x, int y);

  std::unique_ptr<deskgateway::DeskGateway> gateway;
  std::unique_ptr<Portal> host, ctl;
  desk::DeskHostModule hostDesk;
  desk::ChatModule hostChat;
  desk::FileTransferModule hostFiles;
  desk::DeskControlModule ctlDesk;
  desk::ChatModule ctlChat;
  desk::FileTransferModule ctlFiles;
  BarrierModule hostBarrier, ctlBarrier;
  ViewLink view;
  ChatLink hostChatLink, ctlChatLink;
  std::filesystem::path folder;
  int barriers = 0;
};

}  // namespace desktest
