// The file-transfer component's binding: the sink's routing and argument
// checks over hand-made events, then two owners at once against the file
// server on loopback.
#include "FileClientBinding.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FileClientTestSupport.h"
#include "fileserver/FileServer.h"
#include "plat/debugout.h"
#include "plat/kernel.h"
#include "plat/win.h"

namespace fs = std::filesystem;

namespace {

// Writes every event it hears as one text.
class RecordingOwner : public FileClientOwner {
 public:
  std::vector<std::string> heard;
  void OnSessionRejected(int code) override { Note("rejected " + std::to_string(code)); }
  void OnSessionOpen() override { Note("open"); }
  void OnCreateFolderDone(int code) override { Note("create " + std::to_string(code)); }
  void OnDeleteFileDone(int code) override { Note("delete file " + std::to_string(code)); }
  void OnDeleteFolderDone(int code) override { Note("delete folder " + std::to_string(code)); }
  void OnDownloadDone(int code) override { Note("download " + std::to_string(code)); }
  void OnDownloadProgress(std::uint64_t count, std::uint64_t size) override {
    Note("download progress " + std::to_string(count) + "/" + std::to_string(size));
  }
  // The last argument isn't noted. The size is written as one 64-bit number, so a wrongly joined
  // pair of halves shows in the text.
  void OnHaveListItem(const std::string& name, bool folder, std::uint64_t size, std::uint64_t) override {
    Note("item " + name + (folder ? " folder " : " file ") + std::to_string(size));
  }
  void OnListFolderDone(int code) override { Note("listed " + std::to_string(code)); }
  void OnRenameFileDone(int code) override { Note("rename file " + std::to_string(code)); }
  void OnRenameFolderDone(int code) override { Note("rename folder " + std::to_string(code)); }
  void OnUploadDone(int code) override { Note("upload " + std::to_string(code)); }
  void OnUploadProgress(std::uint64_t count, std::uint64_t size) override {
    Note("upload progress " + std::to_string(count) + "/" + std::to_string(size));
  }
  // Compares whole lines, so "download 0" isn't found in a "download progress" line.
  bool Heard(const std::string& text) const { return std::find(heard.begin(), heard.end(), text) != heard.end(); }

 private:
  void Note(std::string text) { heard.push_back(std::move(text)); }
};

// Keeps the low 32 bits of the value, as an event argument of this type holds no more. A low half
// of 0x80000000 turns into a negative LONG, so the sink has to take it as unsigned.
VARIANT I4(std::int64_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = static_cast<LONG>(static_cast<std::uint32_t>(value));
  return v;
}

// Raises `id` on `sink` with `arguments` in declaration order.
HRESULT Raise(IDispatch* sink, DISPID id, std::vector<VARIANT> arguments) {
  // IDispatch takes its arguments last first, so the list is turned round here.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  const HRESULT hr = sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  // The copies share any string with the caller's variants, and this frees it. A text variant
  // passed to Raise must not be used or cleared again.
  for (VARIANT& v : reversed) VariantClear(&v);
  return hr;
}

struct SinkHolder {
  plat::ComPtr<FileClientEventSink> sink;
  SinkHolder(int kind, FileClientOwner* owner) : sink(new FileClientEventSink(kind, owner)) {}
  IDispatch* operator->() const { return static_cast<IDispatch*>(sink.Get()); }
  IDispatch* get() const { return static_cast<IDispatch*>(sink.Get()); }
};

TEST(FileClientSink, RoutesEachEventToTheKindsThatTakeIt) {
  struct Case {
    DISPID id;
    std::vector<int> kinds;  // the owner kinds it reaches
  } cases[] = {{201, {1, 2, 3}},    {203, {1, 2, 3, 4}}, {204, {1, 4}}, {205, {1, 4}}, {206, {1, 4}},
               {207, {}},           {208, {1, 3, 4}},    {209, {1, 3, 4}}, {214, {1, 4}}, {217, {1, 4}},
               {218, {1, 4}},       {228, {1, 2, 4}},    {229, {1, 2, 4}}, {202, {}},     {219, {}}};
  // 15 events with 4 kinds each give 60 pairs, every one with a fresh owner and sink, so exactly
  // one note or none is expected.
  for (const Case& c : cases) {
    for (int kind = 1; kind <= 4; ++kind) {
      RecordingOwner owner;
      SinkHolder sink(kind, &owner);
      std::vector<VARIANT> arguments;
      // The number of arguments has to fit the event, or the sink would drop it and a routed event
      // would look like an unrouted one.
      const std::size_t count = (c.id == 209 || c.id == 229) ? 4 : (c.id == 203 ? 0 : 1);
      for (std::size_t i = 0; i < count; ++i) arguments.push_back(I4(7));
      // S_OK comes back for events that reach nobody too, so only `heard` tells the routing.
      EXPECT_EQ(Raise(sink.get(), c.id, arguments), S_OK);
      const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(owner.heard.size(), expected ? 1u : 0u) << "event " << c.id << " kind " << kind;
    }
  }
}

TEST(FileClientSink, DropsNullOwnersAndEventsWithOtherArguments) {
  std::string debug;
  // The hook writes to a local string by reference, so it is taken off at the end of the test,
  // before `debug` goes away.
  plat::SetDebugOutputHook([&](const std::string& text) { debug += text; });
  SinkHolder orphan(1, nullptr);
  EXPECT_EQ(Raise(orphan.get(), 208, {I4(0)}), S_OK);
  // d0 is 208 in hexadecimal: the event is logged though there is no owner.
  EXPECT_NE(debug.find("DISP_ID: d0\n"), std::string::npos);

  RecordingOwner owner;
  SinkHolder sink(1, &owner);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = plat::BstrFromUtf8("report.doc_u1.ecf");
  VARIANT folder;
  VariantInit(&folder);
  folder.vt = VT_BOOL;
  folder.boolVal = VARIANT_FALSE;
  EXPECT_EQ(Raise(sink.get(), 208, {}), S_OK);                  // too few
  EXPECT_EQ(Raise(sink.get(), 208, {I4(0), I4(1)}), S_OK);      // too many
  EXPECT_EQ(Raise(sink.get(), 213, {I4(1), I4(1), I4(1), I4(1), I4(1), I4(1)}), S_OK);  // a number for the name
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_NE(debug.find("with other arguments dropped"), std::string::npos);
  // The size comes as a low and a high half: 1 * 4294967296 + 5 = 4294967301. Raise frees the
  // string in `text`.
  EXPECT_EQ(Raise(sink.get(), 213, {text, folder, I4(5), I4(1), I4(0), I4(0)}), S_OK);
  EXPECT_EQ(owner.heard, std::vector<std::string>{"item report.doc_u1.ecf file 4294967301"});
  plat::SetDebugOutputHook({});
}

TEST(FileClientSink, ProgressIsAWholePercentageOf64BitCounts) {
  RecordingOwner owner;
  SinkHolder sink(4, &owner);
  const std::uint64_t five = 5ull << 30, ten = 10ull << 30;
  // 5368709120 is 0x140000000, sent as low 0x40000000 and high 1; 10737418240 is 0x280000000, sent
  // as low 0x80000000 and high 2.
  EXPECT_EQ(Raise(sink.get(), 209, {I4(five), I4(five >> 32), I4(ten), I4(ten >> 32)}), S_OK);
  EXPECT_EQ(owner.heard, std::vector<std::string>{"download progress 5368709120/10737418240"});
  // A size of 0 gives 0 instead of a division by zero, 1 of 3 is cut to 33, and a count one past
  // the size still gives 100.
  struct Case {
    std::uint64_t count, size;
    int percent;
  } cases[] = {{0, 0, 0}, {10, 0, 0}, {five, ten, 50}, {1, 3, 33}, {ten, ten, 100}, {ten + 1, ten, 100}};
  for (const Case& c : cases) EXPECT_EQ(FileClientProgressPercent(c.count, c.size), c.percent) << c.count << "/" << c.size;
}

TEST(FileClientSink, ErrorTexts) {
  EXPECT_EQ(FileClientErrorText(0), "");
  EXPECT_EQ(FileClientErrorText(2), "Illegal operation");
  EXPECT_EQ(FileClientErrorText(216), "Cannot rename temporary file (client)");
  EXPECT_EQ(FileClientErrorText(302), "Access denied");
  EXPECT_EQ(FileClientErrorText(318), "Cannot rename temporary file (server)");
  // 217 and 319 follow directly on the known 216 and 318, so a range check one too wide shows
  // here.
  for (int code : {1, 4, 99, 217, 300, 319, -1}) EXPECT_EQ(FileClientErrorText(code), "Unknown error") << code;
}

// The real component against the file server: a document box and a shared
// folder open at once, each hearing only its own session.
class FileClientLive : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/docs-fileclient-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "server" / "DocFiles" / "Contents");
    fs::create_directories(base_ / "server" / "DocFiles" / "SharedFolder");
    // The contents give the sizes checked in the listings: 3 bytes here and 7 in the shared file.
    std::ofstream(base_ / "server" / "DocFiles" / "Contents" / "report.doc_u1") << "box";
    std::ofstream(base_ / "server" / "DocFiles" / "SharedFolder" / "notes.txt_u2") << "shared!";
    fileserver::Options options;
    options.root = (base_ / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // The value is copied before setenv, which may make the pointer from getenv invalid.
    // hadConfig_ keeps apart a variable that was unset and one that was empty, so TearDown can
    // restore either.
    const char* config = getenv("XDG_CONFIG_HOME");
    savedConfig_ = config ? config : "";
    hadConfig_ = config != nullptr;
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    // Registration comes after the variable is set, and the macro is needed because a fatal
    // failure in a helper leaves only the helper.
    ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent());
  }
  void TearDown() override {
    // The test's controls are locals and are gone before this runs, so OLE is closed after their
    // last use.
    server_->Stop();
    OleUninitialize();
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(base_);
  }
  fs::path base_;
  std::unique_ptr<fileserver::FileServer> server_;
  std::string savedConfig_;
  bool hadConfig_ = false;
};

TEST_F(FileClientLive, TwoOwnersEachHearOnlyTheirOwnSession) {
  // The owners are declared before the controls that point to them, so they are destroyed after
  // them.
  RecordingOwner box, shared;
  FileClientControl boxControl(kFileClientDocumentBox, &box);
  FileClientControl sharedControl(kFileClientSharedFolder, &shared);
  ASSERT_TRUE(boxControl.Bind());
  ASSERT_TRUE(sharedControl.Bind());
  boxControl.OpenSession("127.0.0.1", server_->Port());
  sharedControl.OpenSession("127.0.0.1", server_->Port());
  // Events come in through the message loop, so waiting has to pump it.
  ASSERT_TRUE(plat::PumpUntil([&] { return box.Heard("open") && shared.Heard("open"); }, 20000));
  // True says only that the request was taken; the outcome arrives later as an event, here "listed
  // 0".
  EXPECT_TRUE(boxControl.ListFolder("\\DocFiles\\Contents\\"));
  EXPECT_TRUE(sharedControl.ListFolder("\\DocFiles\\SharedFolder\\"));
  ASSERT_TRUE(plat::PumpUntil([&] { return box.Heard("listed 0") && shared.Heard("listed 0"); }, 20000));
  EXPECT_TRUE(box.Heard("item report.doc_u1 file 3"));
  EXPECT_FALSE(box.Heard("item notes.txt_u2 file 7"));
  EXPECT_TRUE(shared.Heard("item notes.txt_u2 file 7"));
  EXPECT_FALSE(shared.Heard("item report.doc_u1 file 3"));
  // A download reaches only its owner, with progress and the file.
  fs::create_directories(base_ / "down");
  EXPECT_TRUE(sharedControl.Download("\\DocFiles\\SharedFolder\\notes.txt_u2", (base_ / "down").string()));
  ASSERT_TRUE(plat::PumpUntil([&] { return shared.Heard("download 0"); }, 20000));
  EXPECT_FALSE(box.Heard("download 0"));
  std::ifstream in(base_ / "down" / "notes.txt_u2");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "shared!");
  // A failed request comes back with its code.
  EXPECT_TRUE(boxControl.DeleteFile("\\DocFiles\\Contents\\missing_u1"));
  // Waits for any code, not for a given one, so a wrong success is caught by the check below and
  // not as a timeout.
  ASSERT_TRUE(plat::PumpUntil([&] {
    for (const std::string& line : box.heard)
      if (line.rfind("delete file ", 0) == 0) return true;
    return false;
  }, 20000));
  EXPECT_FALSE(box.Heard("delete file 0"));
  boxControl.Unbind();
  sharedControl.Unbind();
  EXPECT_FALSE(boxControl.IsBound());
  // After unbinding nothing more arrives.
  const std::size_t heard = box.heard.size();
  // The condition never holds, so this pumps for the full 50 ms and gives late events a chance to
  // arrive.
  plat::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(box.heard.size(), heard);
}

}  // namespace
