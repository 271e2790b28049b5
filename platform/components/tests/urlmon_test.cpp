/*
 * Exercises URLDownloadToFile against a local server, with a new temporary folder for each test. A
 * recording callback keeps the progress and the final result, and can stop the transfer. The tests
 * compare the returned code with what is left on disk: the whole target after success, and neither
 * a target nor a partial file after a failure or an abort.
 */
#include "plat/urlmon.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plat/testhttp.h"

namespace fs = std::filesystem;

namespace {

// Keeps what the download reports, for checks after the call returns. Tests create it on the
// stack, so AddRef and Release count nothing and must not delete it.
class RecordingCallback : public IBindStatusCallback {
 public:
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT OnStartBinding() override { return S_OK; }
  HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG, LPCSTR) override {
    last = progress;
    lastMax = progressMax;
    ++calls;
    // An error returned from here asks the download to stop. The default `abortAt` is the largest
    // ULONG, which the sizes used here do not reach.
    return progress >= abortAt ? E_ABORT : S_OK;
  }
  HRESULT OnStopBinding(HRESULT hr, LPCSTR error) override {
    stopped = hr;
    reason = error ? error : "";
    return S_OK;
  }
  std::string reason;
  ULONG last = 0, lastMax = 0, abortAt = ULONG(-1);
  int calls = 0;
  // Starts as 1, which is neither S_OK nor a failure code, so a missing OnStopBinding call fails
  // the checks.
  HRESULT stopped = 1;
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/plmt_dl_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path folder;
  plat::TestHttpServer server;
};

TEST_F(DownloadTest, WholeBodyArrivesWithProgress) {
  const std::string body(100000, 'x');
  server.Set("/file.bin", {200, "application/octet-stream", body});
  // The redirect has an empty body of its own; the file and the progress must describe the 100,000
  // bytes it leads to.
  server.Set("/moved", {302, "text/html", "", {"Location: /file.bin"}});
  RecordingCallback callback;
  const fs::path target = folder / "file.bin";
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/moved").c_str(), target.c_str(), 0, &callback), S_OK);
  EXPECT_EQ(Read(target), body);
  EXPECT_GT(callback.calls, 0);
  EXPECT_EQ(callback.last, body.size());
  EXPECT_EQ(callback.lastMax, body.size());
  EXPECT_EQ(callback.stopped, S_OK);
}

TEST_F(DownloadTest, FailuresLeaveNoFile) {
  const fs::path target = folder / "out.bin";
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/missing").c_str(), target.c_str(), 0, nullptr),
            INET_E_DOWNLOAD_FAILURE);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(URLDownloadToFile(nullptr, ("file://" + target.string()).c_str(), target.c_str(), 0, nullptr),
            INET_E_DOWNLOAD_FAILURE);
  // The parent folder does not exist, and the download is expected to fail rather than create it.
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/x").c_str(), (folder / "no" / "dir" / "f").c_str(), 0, nullptr),
            INET_E_DOWNLOAD_FAILURE);
  // Checking the whole folder also catches a partial file left under another name.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(DownloadTest, CallbackStopsAStalledTransfer) {
  plat::TestHttpServer::Response stalled{200, "application/octet-stream", std::string(50000, 'y')};
  stalled.stallAfter = 20000;
  server.Set("/slow", stalled);
  RecordingCallback callback;
  // The limit equals the 20,000 bytes sent before the stall, so the abort must work although the
  // other 30,000 never arrive.
  callback.abortAt = 20000;
  const fs::path target = folder / "slow.bin";
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/slow").c_str(), target.c_str(), 0, &callback), E_ABORT);
  EXPECT_EQ(callback.stopped, E_ABORT);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(DownloadTest, APlantedLinkAtThePartialFileIsNeverFollowed) {
  const fs::path victim = folder / "victim.txt";
  std::ofstream(victim) << "keep me";
  server.Set("/file.bin", {200, "application/octet-stream", "fresh"});
  struct Row {
    const char* name;
    std::string path;
    HRESULT expected;
  };
  const Row rows[] = {{"a failed download", "/missing", INET_E_DOWNLOAD_FAILURE}, {"a download", "/file.bin", S_OK}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path target = folder / "out.bin";
    // Each round plants the link again. create_symlink throws if the name is taken, so the second
    // round also relies on the first download having removed it.
    fs::create_symlink(victim, folder / "out.bin.part");
    EXPECT_EQ(URLDownloadToFile(nullptr, server.Url(row.path).c_str(), target.c_str(), 0, nullptr), row.expected);
    EXPECT_EQ(Read(victim), "keep me");
    // symlink_status looks at the link itself, while a plain exists would follow it to the victim.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "out.bin.part")));
  }
  EXPECT_EQ(Read(folder / "out.bin"), "fresh");
}

TEST_F(DownloadTest, AStalledDownloadEndsByTheLowSpeedLimitWithAClearError) {
  // The limits apply to the whole process, so they are saved here and put back for later tests.
  const plat::DownloadLimits saved = plat::GetDownloadLimits();
  EXPECT_EQ(saved.connectTimeoutSeconds, 30);
  plat::SetDownloadLimits({.connectTimeoutSeconds = 5, .lowSpeedBytesPerSecond = 1000, .lowSpeedSeconds = 1});
  plat::TestHttpServer::Response stalled{200, "application/octet-stream", std::string(50000, 'y')};
  stalled.stallAfter = 10;  // ten bytes, then nothing
  server.Set("/stalled", stalled);
  RecordingCallback callback;
  const fs::path target = folder / "stalled.bin";
  EXPECT_EQ(URLDownloadToFile(nullptr, server.Url("/stalled").c_str(), target.c_str(), 0, &callback),
            INET_E_DOWNLOAD_FAILURE);
  // The check above is an EXPECT, which does not leave the test, so the limits are restored even
  // when it fails.
  plat::SetDownloadLimits(saved);
  EXPECT_EQ(callback.stopped, INET_E_DOWNLOAD_FAILURE);
  // The message carries the limits set above, 1000 bytes and 1 second.
  EXPECT_EQ(callback.reason, "the download stalled: less than 1000 bytes per second for 1 seconds")
      << callback.reason;
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
