// The file-transfer component against the file server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fileserver/FileServer.h"
#include "plat/afxole.h"
#include "plat/base64.h"
#include "plat/comobj.h"
#include "plat/fileclientevents.h"
#include "plat/handle.h"
#include "plat/kernel.h"
#include "plat/win.h"

namespace fs = std::filesystem;

namespace {


// One event as the sink received it. The thread id lets a test prove that events arrive on the
// thread that pumps messages.
struct Heard {
  DISPID id;
  // A text argument takes no slot here, so for an item event numbers[0] is the folder flag and not
  // the name.
  std::vector<long long> numbers;  // I4 and BOOL arguments in declaration order
  std::string text;                // a BSTR argument
  DWORD thread;
};

// The event sink the fixture connects to the component. Events are appended without a lock, which
// relies on their arriving on the test's own thread; RoundTrip checks exactly that.
class EventLog final : public plat::DispatchObject<IDispatch> {
 public:
  std::vector<Heard> heard;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    Heard event{id, {}, "", GetCurrentThreadId()};
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT* v = plat::DispatchArgument(params, i);
      // Other values are read as I4 and widened through an unsigned 32-bit type. The low half of a
      // 64-bit size or time may have its top bit set, and a negative number would spoil joining
      // the halves: -1 becomes 4294967295.
      if (v->vt == VT_BSTR) event.text = plat::Utf8FromBstr(v->bstrVal);
      else if (v->vt == VT_BOOL) event.numbers.push_back(v->boolVal ? 1 : 0);
      else event.numbers.push_back(static_cast<std::uint32_t>(v->lVal));
    }
    heard.push_back(std::move(event));
    return S_OK;
  }
  std::vector<Heard> Of(DISPID id) const {
    std::vector<Heard> found;
    for (const Heard& event : heard)
      if (event.id == id) found.push_back(event);
    return found;
  }

 protected:
  // The events interface is answered with the IDispatch pointer because events come in through
  // Invoke. Other interface ids get null.
  void* FindOther(REFIID iid) override {
    return iid == plat::kFileClientEventsIid ? static_cast<IDispatch*>(this) : nullptr;
  }
};

// The generator's sequence is fixed by the standard, so a seed gives the same content on each run.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A missing file reads as an empty string, so comparing it with non-empty content fails without a
// separate check.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two key pairs of security mode 2: 128 bytes each, as base64.
std::string KeyText(unsigned char seed) {
  std::vector<BYTE> bytes(128);
  // The cast wraps modulo 256: seed 1 gives 1, 8, 15 and so on, and index 37 gives 260, stored as
  // 4. Different seeds differ at every position.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(seed + i * 7);
  return plat::EncodeBase64(bytes);
}
// Both ends share the public key in all cases. The other private key makes a pair that is well
// formed but does not match.
const std::string kPublicKey = KeyText(1), kPrivateKey = KeyText(2), kOtherPrivateKey = KeyText(3);

// Gives each test its own temporary folder, server, component registry and event sink. Requests
// return at once with their acceptance; the outcome comes later as an event, which the helpers
// wait for by pumping messages.
class FileClientTest : public ::testing::Test {
 protected:
  // The server holds the pair; sessions of mode 0 do not use it.
  void ServerOptions(fileserver::Options& options) {
    options.publicKey = kPublicKey;
    options.privateKey = serverPrivateKey_;
  }

  void SetUp() override {
    // mkdtemp writes the chosen name over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/fileclient-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "server");
    fs::create_directories(base_ / "local");
    fileserver::Options options;
    options.root = (base_ / "server").string();
    ServerOptions(options);
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // The component registers itself (as the installer's self-registration
    // does) into this test's own registry.
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    HMODULE library = LoadLibrary("bsFileClientSDK.dll");
    ASSERT_NE(library, nullptr);
    // Registration must come before CreateDispatch, which finds the component by its registered
    // name.
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    FreeLibrary(library);
    ASSERT_TRUE(AfxOleInit());
    ASSERT_TRUE(client_.CreateDispatch("bsFileClientSDK.FileClient"));
    // The usual COM way to receive events: ask the object for its container, find the point for
    // the events interface, and hand it the sink. The cookie is what Unadvise needs later.
    plat::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(client_.m_lpDispatch->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(plat::kFileClientEventsIid, point_.Out()), S_OK);
    ASSERT_EQ(point_->Advise(static_cast<IDispatch*>(log_.Get()), &cookie_), S_OK);
  }
  // The order matters: the session closes while the sink is still connected, the COM references go
  // before OleUninitialize, and the folder is removed once the server has stopped using it.
  void TearDown() override {
    Close();
    point_->Unadvise(cookie_);
    point_.Reset();
    client_.ReleaseDispatch();
    server_->Stop();
    OleUninitialize();
    fs::remove_all(base_);
  }

  // Only starts the opening. Event 203 reports success and 201 a rejection, so callers must wait
  // for one of them. A negative port means the running server's own.
  void Open(int port = -1) {
    if (mode_ == 2) {
      client_.SetProperty(241, VT_BSTR, kPublicKey.c_str());
      client_.SetProperty(242, VT_BSTR, clientPrivateKey_.c_str());
    }
    client_.SetProperty(240, VT_I4, mode_);
    // InvokeHelper takes variable arguments, and this list tells it their types; it must match the
    // arguments in number and order.
    static const BYTE kArgs[] = VTS_BSTR VTS_I4 VTS_BSTR VTS_BSTR;
    client_.InvokeHelper(209, DISPATCH_METHOD, VT_EMPTY, nullptr, kArgs, "127.0.0.1", port < 0 ? server_->Port() : port,
                         "", "");
  }
  void Close() {
    // Does nothing when the component object was not created.
    if (client_.m_lpDispatch) client_.InvokeHelper(211, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
  }
  // Calls a member with one or two texts and gives its acceptance.
  BOOL Call(DISPID id, const char* first, const char* second = nullptr) {
    static const BYTE kOne[] = VTS_BSTR;
    static const BYTE kTwo[] = VTS_BSTR VTS_BSTR;
    static const BYTE kTransfer[] = VTS_BSTR VTS_BSTR VTS_BOOL;
    BOOL accepted = FALSE;
    // The two transfers, 214 for download and 230 for upload, take a third argument, a BOOL passed
    // here as FALSE.
    if (id == 214 || id == 230) client_.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, kTransfer, first, second, FALSE);
    else if (second) client_.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, kTwo, first, second);
    else client_.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, kOne, first);
    return accepted;
  }
  BOOL CallNoArgs(DISPID id) {
    BOOL accepted = FALSE;
    client_.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &accepted, nullptr);
    return accepted;
  }
  // Pumps until event `id` arrived `count` times; its last arrival.
  Heard WaitFor(DISPID id, size_t count = 1) {
    // Events are delivered while messages are pumped, so a plain sleep would not do. The 20 second
    // limit turns a missing event into a failure that lists what both sides saw.
    const bool arrived = plat::PumpUntil([&] { return log_->Of(id).size() >= count; }, 20000);
    EXPECT_TRUE(arrived) << "event " << id << DescribeEvents();
    auto found = log_->Of(id);
    // Gives the arrival asked for, even if more have come since. If it is missing, the placeholder
    // lets the test go on without indexing past the end.
    return found.size() >= count ? found[count - 1] : Heard{0, {}, "", 0};
  }
  std::string DescribeEvents() const {
    std::string text = "\nheard:";
    for (const Heard& event : log_->heard) text += " " + std::to_string(event.id);
    text += "\nserver:";
    for (const std::string& line : server_->RequestLog()) text += " [" + line + "]";
    return text;
  }
  // The first number of an event is its result code. -1 cannot be mistaken for a received value,
  // since Invoke stores none below zero. The count runs from the start of the log, so the second
  // 204 of a test needs count 2.
  long long Code(DISPID id, size_t count = 1) {
    const Heard event = WaitFor(id, count);
    return event.numbers.empty() ? -1 : event.numbers[0];
  }
  void OpenAndWait() {
    Open();
    WaitFor(203);
  }

  // Read by Open, so a test must set the mode and the client's key before opening. The equal
  // private keys below let mode 2 succeed by default.
  int mode_ = 0;
  std::string clientPrivateKey_ = kPrivateKey;
  std::string serverPrivateKey_ = kPrivateKey;
  fs::path base_;
  std::unique_ptr<fileserver::FileServer> server_;
  COleDispatchDriver client_;
  plat::ComPtr<IConnectionPoint> point_;
  plat::ComPtr<EventLog> log_{new EventLog};
  DWORD cookie_ = 0;
};

// Opens a session in mode_ and runs every member against the server.
class RoundTrip : public FileClientTest {
 public:
  void Run();
};

TEST_F(RoundTrip, EveryMemberRoundTripsWithTheServer) { Run(); }

// The same over a sealed link (security mode 2).
TEST_F(RoundTrip, EveryMemberRoundTripsOverASealedLink) {
  mode_ = 2;
  Run();
  // The server logs this line from the mode in the first Hello, so a client that had silently
  // opened in mode 0 would leave "HELLO" here.
  EXPECT_EQ(server_->RequestLog().front(), "HELLO sealed");
}

void RoundTrip::Run() {
  OpenAndWait();
  // 204817 bytes are three full 64 KiB chunks and a tail of 8209, so the short last chunk is
  // covered as well.
  const std::string content = RandomBytes(200 * 1024 + 17, 1);
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // upload reads it. The Korean name checks that non-ASCII text survives the trip.
  std::ofstream(base_ / "local" / "보고서.bin", std::ios::binary) << content;

  ASSERT_TRUE(Call(210, "\\DocFiles\\Contents\\room1"));
  EXPECT_EQ(Code(204), 0);
  ASSERT_TRUE(Call(210, "\\DocFiles\\Contents\\room1"));  // an existing folder is created again
  EXPECT_EQ(Code(204, 2), 0);

  // The target ends in a backslash and names a folder; the uploaded file keeps its local name in
  // it.
  ASSERT_TRUE(Call(230, (base_ / "local" / "보고서.bin").c_str(), "\\DocFiles\\Contents\\room1\\"));
  EXPECT_EQ(Code(228), 0);
  EXPECT_EQ(ReadFile(base_ / "server" / "DocFiles" / "Contents" / "room1" / "보고서.bin"), content);
  const auto progress = log_->Of(229);
  ASSERT_GE(progress.size(), 2u);  // the first chunk, at most one every 100 ms, the last
  ASSERT_LE(progress.size(), 4u);  // never more than one per 64 KiB chunk
  EXPECT_EQ(progress.front().numbers[0], 64 * 1024);
  // Two sizes, each as low and high half. Both equal the full length at the end, and the high
  // halves are 0 because it fits in 32 bits.
  EXPECT_EQ(progress.back().numbers, (std::vector<long long>{static_cast<long long>(content.size()), 0,
                                                             static_cast<long long>(content.size()), 0}));

  ASSERT_TRUE(Call(210, "\\DocFiles\\Contents\\room1\\sub"));
  EXPECT_EQ(Code(204, 3), 0);
  ASSERT_TRUE(Call(215, "\\DocFiles\\Contents\\room1"));
  EXPECT_EQ(Code(214), 0);
  const auto items = log_->Of(213);
  ASSERT_EQ(items.size(), 2u);
  // The server lists in directory order, which is not fixed, so the entries are told apart by name
  // and not by position.
  for (const Heard& item : items) {
    // aName, aFolder, aSizeLo, aSizeHi, aTimeLo, aTimeHi
    ASSERT_EQ(item.numbers.size(), 5u);
    // Joins the two halves of the time. This works because the low half was stored as a
    // non-negative number.
    const long long time = item.numbers[3] | (item.numbers[4] << 32);
    EXPECT_GT(time, 130000000000000000LL) << item.text;  // a FILETIME after 2012
    if (item.text == "sub") {
      EXPECT_EQ(item.numbers[0], 1);
    } else {
      EXPECT_EQ(item.text, "보고서.bin");
      EXPECT_EQ(item.numbers[0], 0);
      EXPECT_EQ(item.numbers[1], static_cast<long long>(content.size()));
    }
  }

  fs::create_directories(base_ / "down");
  ASSERT_TRUE(Call(214, "\\DocFiles\\Contents\\room1\\보고서.bin", (base_ / "down").c_str()));
  EXPECT_EQ(Code(208), 0);
  EXPECT_EQ(ReadFile(base_ / "down" / "보고서.bin"), content);
  // The partial file must be gone under its own name once the download has its final one.
  EXPECT_FALSE(fs::exists(base_ / "down" / "보고서.bin.part"));
  EXPECT_EQ(log_->Of(209).back().numbers[0], static_cast<long long>(content.size()));

  ASSERT_TRUE(Call(222, "\\DocFiles\\Contents\\room1\\보고서.bin", "\\DocFiles\\Contents\\room1\\renamed.bin"));
  EXPECT_EQ(Code(217), 0);
  ASSERT_TRUE(Call(223, "\\DocFiles\\Contents\\room1\\sub", "\\DocFiles\\Contents\\room1\\moved"));
  EXPECT_EQ(Code(218), 0);
  EXPECT_TRUE(fs::is_directory(base_ / "server" / "DocFiles" / "Contents" / "room1" / "moved"));
  ASSERT_TRUE(Call(212, "\\DocFiles\\Contents\\room1\\renamed.bin"));
  EXPECT_EQ(Code(205), 0);
  ASSERT_TRUE(Call(212, "\\DocFiles\\Contents\\room1\\renamed.bin"));
  EXPECT_EQ(Code(205, 2), 311);  // gone already
  // The folder still holds "moved", so this also shows that deletion is recursive.
  ASSERT_TRUE(Call(213, "\\DocFiles\\Contents"));
  EXPECT_EQ(Code(206), 0);
  EXPECT_FALSE(fs::exists(base_ / "server" / "DocFiles" / "Contents"));

  for (const Heard& event : log_->heard) EXPECT_EQ(event.thread, GetCurrentThreadId()) << event.id;
}

TEST_F(FileClientTest, RefusedRequestsSetTheLastError) {
  // A refused call returns FALSE at once and raises no event to wait for. The reason is read from
  // the last error directly afterwards, before another call can change it.
  EXPECT_FALSE(Call(215, "\\"));  // no session
  EXPECT_EQ(GetLastError(), 3u);
  OpenAndWait();
  EXPECT_FALSE(Call(230, (base_ / "local" / "missing.txt").c_str(), "\\"));
  EXPECT_EQ(GetLastError(), 212u);

  // With replies held, the list request cannot finish, so the next call is sure to meet a busy
  // client and not depend on timing.
  server_->HoldReplies(true);  // the first request stays in progress
  ASSERT_TRUE(Call(215, "\\"));
  EXPECT_FALSE(Call(210, "\\x"));
  EXPECT_EQ(GetLastError(), 205u);
  EXPECT_FALSE(CallNoArgs(204));  // no download to cancel
  server_->HoldReplies(false);
  // The held request still completes, so the refused calls in between did not disturb it.
  EXPECT_EQ(Code(214), 0);
}

TEST_F(FileClientTest, SessionsThatCannotOpenAreRejected) {
  // The code travels in the Welcome record and comes out unchanged in event 201.
  server_->RejectSessions(302);
  Open();
  EXPECT_EQ(Code(201), 302);

  // The port is noted while the server runs; after Stop nobody listens there, so the connection
  // attempt itself fails with 101. The count of 2 skips the rejection above.
  const int unusedPort = server_->Port();
  server_->Stop();
  Open(unusedPort);
  EXPECT_EQ(Code(201, 2), 101);

  EXPECT_TRUE(log_->Of(203).empty());
}

// Security mode 2 opens only when both ends hold the same pair; every other
// case is refused, never opened unsealed.
TEST_F(FileClientTest, SealedSessionsOpenOnlyWithTheSamePair) {
  struct Case {
    const char* what;
    std::string serverPrivate;  // empty: the server holds no pair
    std::string clientPrivate;  // empty: the client was given no usable pair
    std::uint32_t rejection;    // 0: the server accepts the session
    long long expected;         // 0: open, else the OnSessionRejected code
  };
  const Case cases[] = {
      {"same pair", kPrivateKey, kPrivateKey, 0, 0},
      {"another pair on the server", kOtherPrivateKey, kPrivateKey, 0, 302},
      {"no pair on the server", "", kPrivateKey, 0, 302},
      {"no usable pair on the client", kPrivateKey, "bm90IGEga2V5", 0, 2},
      {"the server rejects the user", kPrivateKey, kPrivateKey, 305, 305},
  };
  // Each case starts its own server with its own keys, so the fixture's one is stopped first.
  server_->Stop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fileserver::Options options;
    options.root = (base_ / "server").string();
    if (!c.serverPrivate.empty()) {
      options.publicKey = kPublicKey;
      options.privateKey = c.serverPrivate;
    }
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    server_->RejectSessions(c.rejection);
    mode_ = 2;
    clientPrivateKey_ = c.clientPrivate;
    // Events still queued from the previous case are delivered and then discarded, so the waits
    // and the empty check below see this case alone.
    plat::PumpPending();
    log_->heard.clear();
    Open();
    if (c.expected == 0) {
      WaitFor(203);
    } else {
      EXPECT_EQ(Code(201), c.expected);
      // A rejection must not be accompanied by an opened event.
      EXPECT_TRUE(log_->Of(203).empty());
    }
    Close();
    server_->Stop();
  }
}

TEST_F(FileClientTest, PathsOutsideTheRootAreRefusedAndTouchNothing) {
  OpenAndWait();
  std::ofstream(base_ / "local" / "a.txt") << "a";
  // These calls are accepted and fail through their done event, unlike the requests that are
  // refused on the spot.
  ASSERT_TRUE(Call(210, "..\\escape"));
  EXPECT_EQ(Code(204), 302);
  ASSERT_TRUE(Call(230, (base_ / "local" / "a.txt").c_str(), "C:\\Windows"));
  EXPECT_EQ(Code(228), 302);
  // Seen from the server's root this points at local/a.txt, which exists, so the refusal cannot
  // come from a missing file.
  ASSERT_TRUE(Call(214, "\\..\\local\\a.txt", (base_ / "local").c_str()));
  EXPECT_EQ(Code(208), 302);
  ASSERT_TRUE(Call(213, "\\"));
  EXPECT_EQ(Code(206), 302);  // the root itself is not deleted
  // The place where "..\escape" would have landed, next to the root folder.
  EXPECT_FALSE(fs::exists(base_ / "escape"));
  EXPECT_TRUE(fs::exists(base_ / "server"));
}

TEST_F(FileClientTest, BrokenLinkGivesOneSessionClosedAndNoDoneEvent) {
  OpenAndWait();
  std::ofstream(base_ / "local" / "big.bin", std::ios::binary) << RandomBytes(300 * 1024, 2);
  // The limit is well below the 300 KiB of the file, so the link breaks in the middle of the
  // upload.
  server_->DropLinkAfter(64 * 1024);
  ASSERT_TRUE(Call(230, (base_ / "local" / "big.bin").c_str(), "\\"));
  EXPECT_EQ(Code(207), 101);
  // Pumping once more gives a duplicate close or a late done event the chance to arrive before the
  // counts are checked.
  plat::PumpPending();
  EXPECT_EQ(log_->Of(207).size(), 1u);
  EXPECT_TRUE(log_->Of(228).empty());
  // The server removes its temporary file before it shuts the link down, so this check does not
  // race with it.
  EXPECT_TRUE(fs::is_empty(base_ / "server"));  // no partial upload is left
  EXPECT_FALSE(Call(215, "\\"));
  EXPECT_EQ(GetLastError(), 3u);
}

TEST_F(FileClientTest, DroppedOrCorruptDownloadsLeaveNoFile) {
  const std::string content = RandomBytes(300 * 1024, 3);
  std::ofstream(base_ / "server" / "big.bin", std::ios::binary) << content;

  OpenAndWait();
  // One flipped byte is enough: the checksum in the End record was taken from the unchanged data,
  // and the client reports 100.
  server_->CorruptDownloads(true);
  ASSERT_TRUE(Call(214, "\\big.bin", (base_ / "local").c_str()));
  EXPECT_EQ(Code(208), 100);
  server_->CorruptDownloads(false);

  server_->DropLinkAfter(128 * 1024);
  ASSERT_TRUE(Call(214, "\\big.bin", (base_ / "local").c_str()));
  EXPECT_EQ(Code(207), 101);
  // The one done event belongs to the corrupt download above; the dropped one gives a closed
  // session instead.
  EXPECT_EQ(log_->Of(208).size(), 1u);
  EXPECT_TRUE(fs::is_empty(base_ / "local"));
}

// A link planted at the partial file's name is replaced, never written
// through: the file it points at keeps its content.
TEST_F(FileClientTest, DownloadNeverWritesThroughALinkAtItsPartialFile) {
  const std::string content = RandomBytes(4096, 5);
  std::ofstream(base_ / "server" / "big.bin", std::ios::binary) << content;
  std::ofstream(base_ / "victim.txt", std::ios::binary) << "keep";
  fs::create_directories(base_ / "down");
  fs::create_symlink(base_ / "victim.txt", base_ / "down" / "big.bin.part");
  OpenAndWait();
  ASSERT_TRUE(Call(214, "\\big.bin", (base_ / "down").c_str()));
  EXPECT_EQ(Code(208), 0);
  // The link target keeps its text, and the download has become a real file under the final name,
  // not the renamed link.
  EXPECT_EQ(ReadFile(base_ / "victim.txt"), "keep");
  EXPECT_EQ(ReadFile(base_ / "down" / "big.bin"), content);
  EXPECT_FALSE(fs::is_symlink(base_ / "down" / "big.bin"));
  // symlink_status examines the name itself, so a leftover link would be noticed whatever it
  // points at.
  EXPECT_FALSE(fs::exists(fs::symlink_status(base_ / "down" / "big.bin.part")));
}

TEST_F(FileClientTest, CancelledTransfersEndWithUserBreakAndLeaveNoFile) {
  const std::string content = RandomBytes(300 * 1024, 4);
  std::ofstream(base_ / "server" / "big.bin", std::ios::binary) << content;
  std::ofstream(base_ / "local" / "up.bin", std::ios::binary) << content;
  OpenAndWait();

  // The held server cannot send its Ready record, so the cancel is sure to arrive before the
  // upload finishes. Member 206 cancels uploads and 204 downloads.
  server_->HoldReplies(true);
  ASSERT_TRUE(Call(230, (base_ / "local" / "up.bin").c_str(), "\\"));
  EXPECT_TRUE(CallNoArgs(206));
  server_->HoldReplies(false);
  EXPECT_EQ(Code(228), 200);
  EXPECT_FALSE(fs::exists(base_ / "server" / "up.bin"));

  fs::create_directories(base_ / "down");
  // The same hold for the download: no data can be sent before the cancel has been issued.
  server_->HoldReplies(true);
  ASSERT_TRUE(Call(214, "\\big.bin", (base_ / "down").c_str()));
  EXPECT_TRUE(CallNoArgs(204));
  server_->HoldReplies(false);
  EXPECT_EQ(Code(208), 200);
  EXPECT_TRUE(fs::is_empty(base_ / "down"));

  // The session goes on.
  ASSERT_TRUE(Call(215, "\\"));
  // A cancelled transfer must leave no stray record that the next request could take for its
  // answer.
  EXPECT_EQ(Code(214), 0);
}

}  // namespace
