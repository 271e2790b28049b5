// What the relay tests share: a relay server on a loopback port with this
// process signed in as "alice" in conference 77 (relay client, host window,
// log folder), and relay packets of a channel from another member, to inject
// with the server's SendRaw.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PLMTRUDPorxy.h"
#include "RelayChannel.h"
#include "RelayPacket.h"
#include "VideoTestSupport.h"
#include "plat/com.h"
#include "plat/media_test.h"
#include "relayserver/RelayServer.h"

namespace e2etest {

using Bytes = std::vector<std::uint8_t>;

class RelayMember {
 public:
  explicit RelayMember(const std::string& name)
      : folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder);
    plat::media::UseAudioDriverForTests("dummy");
    CoInitialize(nullptr);
    port_ = server.Start(0);
    host = videotest::HostWindow((name + "Host").c_str(), 400, 300);
  }
  ~RelayMember() {
    PLMTRUDProxy_ConfExit();
    PLMTRUDProxy_Release();
    DestroyWindow(host);
    server.Stop();
    CoUninitialize();
    std::filesystem::remove_all(folder);
  }
  // Signs in as "alice" and joins conference 77.
  bool Join() {
    char address[64] = {};
    int natPort = 0;
    if (port_ <= 0 || PLMTRUDProxy_Init(host, folder.c_str(), port_) != 1) return false;
    PLMTRUDProxy_SetSelfInfo("alice", 1);
    return PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &natPort) == 1 && PLMTRUDProxy_ConfJoin(77) == 1;
  }
  // Sends `payload` on `channel` to alice as if `sender` had sent it to the conference.
  bool Inject(int channel, const std::string& sender, const Bytes& payload) {
    RelayPacketHeader header{};
    header.type = kRelayChannelTypes[channel].toConference;
    header.flag = kRelayFlagClient;
    header.conferenceId = 77;
    std::memcpy(header.senderId, sender.data(), std::min(sender.size(), sizeof header.senderId));
    header.length = std::uint16_t(payload.size());
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    return server.SendRaw("alice", bytes);
  }

  std::filesystem::path folder;
  relayserver::RelayServer server;
  HWND host = nullptr;

 private:
  int port_ = 0;
};

}  // namespace e2etest
