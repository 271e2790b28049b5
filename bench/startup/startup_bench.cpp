// Spawn to first visible window of the main client, headless on loopback:
// the lobby (edition 50, signed in from the launch line) and the sign-in
// dialog (edition 53), beside a bare platform program that shows one window.
// The window is seen through the platform's cross-program window list; the
// system check dialog that comes first is not counted.
// Usage: startup_bench [runs]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SiteBlock.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/com.h"
#include "plat/kernel.h"
#include "plat/win.h"
#include "relayserver/RelayServer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The first window that counts: visible, of some size, and not a captioned
// fixed-frame dialog (the system check).
bool Counts(const plat::WindowSummary& w, DWORD pid) {
  if (w.processId != pid || !(w.style & WS_VISIBLE)) return false;
  if (w.rect.right - w.rect.left <= 0 || w.rect.bottom - w.rect.top <= 0) return false;
  const bool systemCheck = (w.style & WS_CAPTION) == WS_CAPTION && !(w.style & WS_THICKFRAME);
  return !systemCheck;
}

class Bench {
 public:
  explicit Bench(const fs::path& root) : root_(root) {
    fs::create_directories(root_ / "program" / "Config");
    fs::copy_file(PLMTMAIN_PROGRAM, root_ / "program" / "PLMTMAIN");
    const fs::path skins = fs::path(PLMTMAIN_PROGRAM).parent_path() / "Skins";
    if (fs::exists(skins)) fs::copy(skins, root_ / "program" / "Skins", fs::copy_options::recursive);
    model_.Attach(server_);
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"demo1", "palomet", "Demo One", "", 0});
      return 0;
    });
    ok_ = server_.Start() != 0 && relay_.Start() != 0;
  }
  ~Bench() {
    server_.Stop();
    relay_.Stop();
  }
  bool ok() const { return ok_; }
  std::string Program() const { return (root_ / "program" / "PLMTMAIN").string(); }

  void WriteEdition(int siteCode) {
    const fs::path path = root_ / "program" / "Config" / "PLMT.dat";
    fs::remove(path);
    { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fclose(f); }
    fs::resize_file(path, SiteBlock::kMinFileSize);
    SiteBlock block;
    std::strcpy(block.ProgramTitle, "Palomet");
    std::strcpy(block.AppFolderName, "Palomet");
    block.SiteCode = siteCode;
    block.LoginMode = 1;
    std::strcpy(block.ServerAddress, "127.0.0.1");
    block.ServerPort = server_.Port();
    block.RelayServerPort = relay_.Port();
    block.Write(path.string());
  }

  // Milliseconds from spawn to the first window that counts; -1 on failure.
  double Measure(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> env = {"PLMT_DISPLAY=headless", "PATH=/usr/bin:/bin"};
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(30)) {
      bool seen = false;
      for (const plat::WindowSummary& w : plat::ListTopLevelWindows()) seen |= Counts(w, static_cast<DWORD>(pid));
      if (seen) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // SIGTERM: the client signs out and writes its settings before it ends.
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ms;
  }

 private:
  fs::path root_;
  confserver::ConfServer server_;
  confserver::Model model_;
  relayserver::RelayServer relay_;
  bool ok_ = false;
};

void Report(const char* name, const std::vector<double>& samples) {
  std::printf("%-36s p50 %7.1f ms   p90 %7.1f ms   (%zu runs)\n", name, Percentile(samples, 0.5),
              Percentile(samples, 0.9), samples.size());
}

// Registers the file-transfer component for the user of this run, so the
// system check finds it at once.
bool RegisterFileTransferComponent() {
  HMODULE component = LoadLibrary("bsFileClientSDK.dll");
  auto registerServer =
      component ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(component, "DllRegisterServer")) : nullptr;
  return registerServer && SUCCEEDED(registerServer());
}

void MeasureEditions(Bench& bench, const char* label, int runs) {
  const std::string line = "Palomet,Mirlan,127.0.0.1,demo1,palomet,Demo One,,,,,";
  std::vector<double> reference, lobby, signIn;
  for (int i = 0; i < runs; ++i) {
    reference.push_back(bench.Measure(REFERENCE_PROGRAM, {}));
    bench.WriteEdition(50);
    lobby.push_back(bench.Measure(bench.Program(), {line}));
    bench.WriteEdition(53);
    signIn.push_back(bench.Measure(bench.Program(), {line}));
    if (std::getenv("PLMT_BENCH_VERBOSE"))
      std::fprintf(stderr, "run %d: %.1f %.1f %.1f\n", i, reference.back(), lobby.back(), signIn.back());
  }
  for (const auto* samples : {&reference, &lobby, &signIn}) {
    if (std::find(samples->begin(), samples->end(), -1.0) != samples->end()) {
      std::printf("%s: a program showed no window within 30 s\n", label);
      return;
    }
  }
  std::printf("%s\n", label);
  Report("  reference (one platform window)", reference);
  Report("  PLMTMAIN lobby (edition 50)", lobby);
  Report("  PLMTMAIN sign-in (edition 53)", signIn);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path root = fs::temp_directory_path() / ("plmt_startup_bench_" + std::to_string(::getpid()));
  // This program and the ones it starts share the user folders of the run
  // (the component registration) and a runtime folder (the window list
  // reaches the programs whose endpoints live in it).
  fs::create_directories(root / "home");
  fs::create_directories(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "home" / ".local" / "share").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  {
    Bench bench(root);
    if (!bench.ok()) {
      std::fprintf(stderr, "the test servers could not start\n");
      return 1;
    }
    MeasureEditions(bench, "without the file-transfer component (the system check walks its missing stages)", runs);
    if (RegisterFileTransferComponent()) {
      MeasureEditions(bench, "with the file-transfer component registered", runs);
    } else {
      std::printf("the file-transfer component could not be registered\n");
    }
  }
  fs::remove_all(root);
  return 0;
}
