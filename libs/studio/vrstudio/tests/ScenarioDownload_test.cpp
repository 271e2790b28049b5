// The scenario download against the file server of tools/ through the real
// file-transfer component, the dialog run modally by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "DlgScenarioDownload.h"
#include "StudioSupport.h"
#include "StudioTestSupport.h"
#include "fileserver/FileServer.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/testdriver.h"
#include "plat/win.h"

namespace {

namespace fs = std::filesystem;
using studio_test::Item;
using studio_test::ScenarioWriter;
using studio_test::StudioFolders;

constexpr char kTitle[] = "Lecture";

struct Listed {
  std::string fileName;
  int kind;
};

// Field 3 carries the file name and field 4 the kind, so {"logo.png", 2} becomes f0, 1, f2,
// logo.png, 2, f5, each followed by 0x01 except the last, which is followed by 0x02. The pieces
// are joined with + because a hex escape takes in every hex digit after it: written as one
// literal, "\x01" followed by "1" or "f2" would be a different character.
std::string ListText(const std::vector<Listed>& records) {
  std::string text;
  for (const Listed& r : records)
    text += std::string("f0\x01") + "1\x01" + "f2\x01" + r.fileName + "\x01" + std::to_string(r.kind) + "\x01" + "f5\x02";
  return text;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected text also
// fails when the file is missing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// folders_ is declared first and therefore destroyed last, after the server that serves from it.
// clock_ goes first, which is why TearDown has to detach it from plat before the fixture is
// destroyed.
class ScenarioDownload : public ::testing::Test {
 public:
  void SetUp() override {
    // ServeScenario writes with plain output streams, which do not create folders, so the title's
    // folder has to exist beforehand.
    fs::create_directories(ServerFolder());
    fileserver::Options options;
    options.root = (folders_.Root() / "server").string();
    server_ = std::make_unique<fileserver::FileServer>(options);
    ASSERT_TRUE(server_->Start());
    // The component is registered by calling its own DllRegisterServer, before OleInitialize and
    // before a test opens the dialog. The function pointer is used only while the library is
    // loaded.
    HMODULE library = LoadLibrary("bsFileClientSDK.dll");
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
    FreeLibrary(library);
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    plat::SetClock(&clock_);
    // Constructing folders_ reset the settings to their defaults, so these values have to be set
    // here, after it. The port comes from the server that is already running.
    StudioSettings& settings = TheStudioSettings();
    settings.title = "Studio";
    settings.fileServerAddress = "127.0.0.1";
    settings.fileServerPort = server_->Port();
  }
  void TearDown() override {
    plat::SetClock(nullptr);
    server_->Stop();
    OleUninitialize();
  }

  fs::path ServerFolder() const { return folders_.Root() / "server" / "DocFiles" / "scenarios" / kTitle; }
  // The spelling of "Scnarios" and "ScnarioFolder" is part of the paths on disk. Changing it only
  // here would make the tests look in folders that are not used.
  fs::path LocalScenario() const { return folders_.StudioData() / "Scnarios" / (std::string(kTitle) + ".vrs"); }
  fs::path LocalMedia() const { return folders_.StudioData() / "ScnarioFolder" / kTitle; }

  // The scenario on the server: its items, and a file for every listed name.
  void ServeScenario(const std::vector<ScenarioItem>& items, const std::vector<std::string>& media) {
    ScenarioWriter writer{(ServerFolder() / (std::string(kTitle) + ".vrs")).string()};
    writer.Size(1920, 1080);
    writer.Items(items);
    for (const std::string& name : media) std::ofstream(ServerFolder() / name) << "media " << name;
  }
  void List(const std::vector<Listed>& records) {
    const std::string text = ListText(records);
    TheStudioSettings().SetScenarioList(text.data(), static_cast<int>(text.size()));
  }
  // Runs the dialog; the session opens once timer 0 is due.
  INT_PTR Run(const std::string& title = kTitle, std::function<void(HWND)> atStart = nullptr) {
    // DoModal blocks until the dialog ends, so the script has to be in place before it. atStart
    // runs before the clock moves and sees the dialog while timer 0 is still waiting; the 1000
    // then makes it due.
    plat::test::ModalScript script;
    script.Expect("시나리오 다운로드", [this, atStart](HWND dialog) {
      if (atStart) atStart(dialog);
      clock_.Advance(1000);
    });
    CDlgScenarioDownload dialog(title);
    return dialog.DoModal();
  }
  // rfind with position 0 matches only at the start of a line, so a request that merely contains
  // the word is not counted. The log covers the server's whole life, which is one test.
  int Downloads() const {
    int count = 0;
    for (const std::string& line : server_->RequestLog()) count += line.rfind("DOWNLOAD", 0) == 0;
    return count;
  }

  StudioFolders folders_;
  std::unique_ptr<fileserver::FileServer> server_;
  plat::ManualClock clock_;
};

TEST_F(ScenarioDownload, FetchesTheFileAndItsMediaAndPointsTheItemsAtTheLocalCopies) {
  // 224 characters: short enough to be a file name of its own, but too long for the item's path
  // field once the media folder is put in front.
  const std::string longName = std::string(220, 'L') + ".png";
  ServeScenario({Item(0, "D:\\made\\here\\bg.jpg"), Item(1, ""), Item(2, "D:\\made\\logo.png", 10, 20, 110, 70),
                 Item(0, "ab"), Item(2, "E:\\" + longName, 1, 2, 3, 4), Item(2, "D:\\evil.png")},
                {"bg.jpg", "logo.png", "evil.png", longName});
  // The five downloads expected below are Lecture.vrs itself, bg.jpg, logo.png, evil.png and the
  // long name.
  List({{"bg.jpg", 0}, {"ab", 0}, {"", 1}, {"x.png", 3}, {"logo.png", 2}, {"../../evil.png", 2}, {longName, 2}});
  plat::test::MessageBoxScript boxes;  // none may show
  EXPECT_EQ(Run(), IDOK);
  EXPECT_TRUE(boxes.Boxes().empty());

  // "ab" (a colour) and the kind 1 and 3 records were not fetched; the
  // listed "../../evil.png" landed as a plain name in the media folder.
  EXPECT_EQ(Downloads(), 5) << ::testing::PrintToString(server_->RequestLog());
  EXPECT_TRUE(fs::exists(LocalMedia() / "bg.jpg"));
  EXPECT_TRUE(fs::exists(LocalMedia() / "evil.png"));
  EXPECT_FALSE(fs::exists(folders_.Root() / "evil.png"));
  EXPECT_FALSE(fs::exists(LocalMedia() / "ab"));

  // Built with backslashes from the folder string, not with fs::path, because it is compared
  // character by character with the path stored in the item.
  const std::string media = GetStudioDataFolder() + "\\ScnarioFolder\\" + kTitle;
  ScenarioWriter local{LocalScenario().string()};
  const ScenarioItem original[] = {Item(0, "D:\\made\\here\\bg.jpg"), Item(1, ""), Item(2, "D:\\made\\logo.png", 10, 20, 110, 70),
                                   Item(0, "ab"), Item(2, "E:\\" + longName, 1, 2, 3, 4), Item(2, "D:\\evil.png")};
  // nullptr and "" both mean that the path must be as served. Item 4 is such a case although its
  // file was fetched: the joined path would not fit, so the old one stays instead of a cut one.
  const char* expected[] = {"bg.jpg", "", "logo.png", nullptr, nullptr, "evil.png"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const ScenarioItem item = local.Read(i);
    if (expected[i] && *expected[i]) {
      EXPECT_EQ(std::string(item.path), media + "\\" + expected[i]);
    } else {
      EXPECT_STREQ(item.path, original[i].path) << "unchanged";
    }
    // Only the path changed.
    EXPECT_EQ(std::memcmp(&item, &original[i], 24), 0);
    // The 300-byte item is 24 bytes of numbers, the 260-byte path and 16 bytes for the four edges.
    // The two comparisons cover everything around the path.
    EXPECT_EQ(std::memcmp(&item.left, &original[i].left, 16), 0);
  }
  EXPECT_GE(media.size() + 1 + longName.size(), 260u) << "the long name cannot fit the path field";
}

TEST_F(ScenarioDownload, EverythingPresentEndsAtOnceWithoutFetchingAndShowsTheWaitingText) {
  ServeScenario({Item(2, "logo.png")}, {"logo.png"});
  List({{"logo.png", 2}, {"ab", 0}});
  fs::create_directories(LocalScenario().parent_path());
  fs::create_directories(LocalMedia());
  // The local copies differ from what the server offers, so a needless download would show in the
  // content as well as in the request count.
  std::ofstream(LocalScenario()) << "[info]\nwidth=1\n";
  std::ofstream(LocalMedia() / "logo.png") << "local";

  int redInside = 0, redOutside = 0;
  // Capturing the counters by reference works because Run returns only after the dialog has ended.
  // A failed ASSERT leaves just this lambda; redInside then stays 0 and the check after the run
  // fails too.
  const INT_PTR result = Run(kTitle, [&](HWND dialog) {
    UpdateWindow(dialog);
    plat::WindowPixels pixels;
    ASSERT_TRUE(plat::GetWindowPixels(dialog, &pixels));
    const RECT marker = plat::test::ScreenRect(GetDlgItem(dialog, kScenarioDownloadTextId));
    const RECT window = plat::test::ScreenRect(dialog);
    for (int y = 0; y < pixels.height; ++y) {
      // Rows are stepped by strideBytes, since a row may take more bytes than its visible pixels.
      const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(pixels.bits) +
                                                                y * pixels.strideBytes);
      for (int x = 0; x < pixels.width; ++x) {
        const std::uint32_t p = row[x];
        const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        if (red < 160 || green > 90 || blue > 90) continue;  // red text, smoothed edges included
        // Pixel positions count from the window's corner while the marker rectangle is in screen
        // coordinates, so the corner is added before the two are compared.
        const POINT at{window.left + x, window.top + y};
        (PtInRect(&marker, at) ? redInside : redOutside)++;
      }
    }
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Downloads(), 0);
  EXPECT_EQ(ReadFile(LocalScenario()), "[info]\nwidth=1\n") << "not rewritten";
  EXPECT_GT(redInside, 20);
  EXPECT_EQ(redOutside, 0);
}

TEST_F(ScenarioDownload, FailuresEndWithCancel) {
  struct Row {
    const char* what;
    std::function<void(ScenarioDownload&)> prepare;
    std::string title;
    bool box;  // "시나리오 다운로드 실패"
  };
  // The rows share one fixture, so files served by an earlier row are still on the server in later
  // ones. The rows differ in whether the user is told: failed fetches and unusable lists show the
  // box, a refused session or title ends silently.
  const Row rows[] = {
      {"a listed file is missing on the server",
       [](ScenarioDownload& t) {
         t.ServeScenario({Item(2, "a.png")}, {});
         t.List({{"a.png", 2}});
       },
       kTitle, true},
      {"an empty list", [](ScenarioDownload& t) { t.List({}); }, kTitle, true},
      {"a name that reduces to nothing",
       [](ScenarioDownload& t) {
         t.ServeScenario({Item(2, "a.png")}, {});
         t.List({{"..", 2}});
       },
       kTitle, true},
      {"a rejected session",
       [](ScenarioDownload& t) {
         t.List({{"a.png", 2}});
         t.server_->RejectSessions(302);
       },
       kTitle, false},
      {"a title that is no plain name", [](ScenarioDownload& t) { t.List({{"a.png", 2}}); }, "..\\x", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Undoes a rejection set by an earlier row, which would otherwise decide the outcome of the
    // next one.
    server_->RejectSessions(0);
    row.prepare(*this);
    plat::test::MessageBoxScript boxes;
    if (row.box) boxes.Expect("시나리오 다운로드 실패", IDOK, "Studio");
    if (row.title == kTitle) {
      EXPECT_EQ(Run(row.title), IDCANCEL);
    } else {
      // The studio folder is removed first, so that finding none afterwards proves the refused
      // title created nothing. Run is not used because its script waits for a dialog that never
      // appears.
      fs::remove_all(folders_.StudioData());
      CDlgScenarioDownload dialog(row.title);  // ends before any loop
      EXPECT_EQ(dialog.DoModal(), IDCANCEL);
      EXPECT_FALSE(fs::exists(folders_.StudioData())) << "nothing created";
    }
    EXPECT_EQ(boxes.Boxes().size(), row.box ? 1u : 0u);
  }
}

TEST_F(ScenarioDownload, AClosedSessionEndsWithCancelAndNoBox) {
  ServeScenario({Item(2, "big.bin")}, {});
  std::ofstream(ServerFolder() / "big.bin", std::ios::binary) << std::string(512 * 1024, 'b');
  List({{"big.bin", 2}});
  // The link drops after 64 of the 512 KiB, in the middle of the file. The partial content must
  // not remain under the final name, where a later run could take it for a complete copy.
  server_->DropLinkAfter(64 * 1024);
  plat::test::MessageBoxScript boxes;
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(fs::exists(LocalMedia() / "big.bin"));
}

}  // namespace
