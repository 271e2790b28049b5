// PLMTRun's start sequence: read the edition data, ask the manager server for
// the current version, update the installation when it differs (only with
// files the publisher signed), make sure of the video codec, start the main
// client and wait for its launch signal.
//
// Every message box has the title as caption. The address prompt (the
// server-address dialog) is a hook so the sequence runs without a person.
#pragma once

#include <functional>
#include <string>

#include "LaunchSignal.h"
#include "plat/types.h"

namespace plmtrun {

struct LauncherState {
  std::string title = "Palomet";
  std::string appFolder;
  std::string currentVersion;
  std::string serverAddress;
  std::string altServerAddress;
  int managerPort = 7084;
  std::string mainProgram = "PLMTMAIN.exe";
  std::string serverVersion;
  bool upgraded = false;
};

// "setup.zip" becomes "setup.exe" on systems of version 5.2 and later (the
// platform's version record, read once per process).
std::string AdjustUpdateFileName(const std::string& name);
// Forgets the version record read before (tests change it).
void ForgetVersionRecord();

class Launcher {
 public:
  // Shows the address dialog with the address; false for Cancel.
  using AddressPrompt = std::function<bool(std::string* address)>;

  explicit Launcher(HWND owner = nullptr);
  void SetOwner(HWND owner) { owner_ = owner; }
  void SetAddressPrompt(AddressPrompt prompt) { prompt_ = std::move(prompt); }
  // Called when the launch signal, a reset or the time limit ends the wait.
  void SetOnSignal(std::function<void()> onSignal) { onSignal_ = std::move(onSignal); }

  // True when PLMTRun waits for the launch signal.
  bool RunStartSequence();
  bool ReadEditionData();
  bool CopyEditionDataIfNewer();
  bool CheckVersion();
  bool IsInstallationComplete();
  bool RunUpgrade(const std::string& server, const std::string& updateFile);
  bool CheckVideoCodec();
  bool StartMainProgram();
  void SaveServerAddress();

  const LauncherState& State() const { return state_; }
  CLaunchSignalSocket& Listener() { return listener_; }
  // Folders the sequence uses.
  std::string ProgramEditionPath() const;
  std::string LocalFolder() const;
  std::string LocalEditionPath() const;
  std::string UpgradeFolder() const;

 private:
  int Box(const std::string& text, UINT icon);
  // Downloads `fileName` from the server's software folder into the Upgrade
  // folder and checks its signature; the path in *target.
  bool FetchSigned(const std::string& server, const std::string& fileName, std::string* target);

  HWND owner_;
  AddressPrompt prompt_;
  std::function<void()> onSignal_;
  LauncherState state_;
  CLaunchSignalSocket listener_;
};

}  // namespace plmtrun
