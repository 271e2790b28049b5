// Update files against the web server of tools/: downloads block by block,
// the publisher's signatures, ZIP archives that try to leave their folder.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "launch/UpdateFiles.h"
#include "signupdate/SignUpdate.h"
#include "webserver/WebServer.h"

namespace launch {
namespace {

namespace fs = std::filesystem;

// Tests downloading, signature checks and unpacking against a web server that serves a fresh
// temporary folder. Put stores a file under root/soft, Url gives its web address and Out a path in
// a separate folder, so a served file and its downloaded copy stay distinct. The port is known
// once the server has started, which is why Url asks for it on each call. TearDown stops the
// server before deleting the folder it serves. The name checks need none of this and run as a
// plain test.
class UpdateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plmt_update_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so the pattern needs a
    // writable buffer and holds the real path afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
    fs::create_directories(folder_ + "/root/soft");
    fs::create_directories(folder_ + "/out");
    server_ = std::make_unique<webserver::WebServer>(webserver::Options{.root = folder_ + "/root"});
    ASSERT_TRUE(server_->Start());
  }
  void TearDown() override {
    server_->Stop();
    fs::remove_all(folder_);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/root/soft/" + name, std::ios::binary) << bytes;
  }
  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/soft/" + name;
  }
  std::string Out(const std::string& name) const { return folder_ + "/out/" + name; }

  std::string folder_;
  std::unique_ptr<webserver::WebServer> server_;
};

TEST_F(UpdateFiles, DownloadsBlockByBlockWithItsRange) {
  // 12,298 bytes make three full blocks of 4096 and a last one of 10.
  Put("setup.bin", std::string(3 * 4096 + 10, 'x'));
  long range = -1;
  std::vector<long> positions;
  ASSERT_TRUE(DownloadToFile(Url("setup.bin"), Out("setup.bin"), [&](long r) { range = r; },
                             [&](long p) { positions.push_back(p); }));
  // The range counts full blocks, 12,298 / 4096 = 3, while the short last block is reported as
  // well. The final position is therefore one past the range.
  EXPECT_EQ(range, 3);
  EXPECT_EQ(positions, (std::vector<long>{1, 2, 3, 4}));
  EXPECT_EQ(fs::file_size(Out("setup.bin")), 3u * 4096 + 10);
}

TEST_F(UpdateFiles, NotFoundAndEmptyFiles) {
  // A missing file: status 404, its page says "Not Found"; nothing is written.
  EXPECT_FALSE(DownloadToFile(Url("missing.zip"), Out("missing.zip"), {}, {}));
  EXPECT_FALSE(fs::exists(Out("missing.zip")));
  // "Not Found" inside the first block of a served file: nothing written.
  Put("first.bin", "<h1>Not Found</h1>" + std::string(5000, 'y'));
  // The server delivers this file normally, so it is the text in the block that makes the download
  // fail. Both callbacks are left empty, which is allowed.
  EXPECT_FALSE(DownloadToFile(Url("first.bin"), Out("first.bin"), {}, {}));
  EXPECT_FALSE(fs::exists(Out("first.bin")));
  // In a later block: fails after the first block was written.
  Put("later.bin", std::string(4096, 'z') + "Not Found");
  EXPECT_FALSE(DownloadToFile(Url("later.bin"), Out("later.bin"), {}, {}));
  // The 4096 z bytes fill the first block exactly, so the text begins the second one. A failed
  // download can thus leave a partial file behind.
  EXPECT_EQ(fs::file_size(Out("later.bin")), 4096u);
  // Text after a zero byte in the block is not looked at.
  Put("zero.bin", std::string("a\0Not Found", 11));
  // The explicit length 11 in the line above keeps the text after the zero byte: 1 + 1 + 9
  // characters.
  EXPECT_TRUE(DownloadToFile(Url("zero.bin"), Out("zero.bin"), {}, {}));
  // 0 bytes: success without a file.
  Put("empty.bin", "");
  EXPECT_TRUE(DownloadToFile(Url("empty.bin"), Out("empty.bin"), {}, {}));
  EXPECT_FALSE(fs::exists(Out("empty.bin")));
  // An address nobody answers.
  EXPECT_FALSE(DownloadToFile("http://127.0.0.1:1/x", Out("x"), {}, {}));
}

TEST_F(UpdateFiles, OnlyFilesTheSignatureCoversPass) {
  const std::string privateKey = folder_ + "/publisher.key", publicKey = folder_ + "/publisher.pem";
  ASSERT_TRUE(signupdate::MakeKeyPair(privateKey, publicKey));
  // The private key may be read and written by its owner, with no rights for group or others.
  EXPECT_EQ(fs::status(privateKey).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  Put("setup.zip", "archive bytes");
  // The file is signed inside the served folder, because VerifyDownload gets the web address and
  // fetches the signature from there.
  ASSERT_TRUE(signupdate::SignFile(privateKey, folder_ + "/root/soft/setup.zip"));
  ASSERT_TRUE(DownloadToFile(Url("setup.zip"), Out("setup.zip"), {}, {}));
  EXPECT_TRUE(VerifyDownload(Url("setup.zip"), Out("setup.zip"), publicKey));
  // The signature must not remain beside the checked file.
  EXPECT_FALSE(fs::exists(Out("setup.zip.sig")));
  // Altered on the way.
  std::ofstream(Out("setup.zip"), std::ios::app) << "!";
  // One byte was appended to the local copy while the served file and its signature are unchanged,
  // so the check must read the local bytes.
  EXPECT_FALSE(VerifyDownload(Url("setup.zip"), Out("setup.zip"), publicKey));
  // Unsigned.
  Put("plain.exe", "program");
  ASSERT_TRUE(DownloadToFile(Url("plain.exe"), Out("plain.exe"), {}, {}));
  EXPECT_FALSE(VerifyDownload(Url("plain.exe"), Out("plain.exe"), publicKey));
  // Signed by someone else.
  ASSERT_TRUE(signupdate::MakeKeyPair(folder_ + "/other.key", folder_ + "/other.pem"));
  ASSERT_TRUE(signupdate::SignFile(folder_ + "/other.key", folder_ + "/root/soft/plain.exe"));
  // The program is unaltered and now has a signature that fits it, so the key is the one thing
  // that does not match.
  EXPECT_FALSE(VerifyDownload(Url("plain.exe"), Out("plain.exe"), publicKey));
  // No key installed.
  EXPECT_FALSE(VerifyDownload(Url("plain.exe"), Out("plain.exe"), folder_ + "/none.pem"));
}

TEST(UpdateNames, PlainNamesHostsAndPaths) {
  for (const char* good : {"setup.zip", "PLMTWUdr.exe", "a b.exe"}) EXPECT_TRUE(IsPlainFileName(good)) << good;
  // Backslashes and a drive prefix count as path parts here, although they are ordinary file name
  // characters on Unix.
  for (const char* bad : {"", "..", "..\\x.exe", "../x.exe", "a/b", "C:x.exe", "a\\b"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  for (const char* good : {"10.0.0.5", "update.example", "host-1"}) EXPECT_TRUE(IsHostText(good)) << good;
  // Characters such as @, :, / and ? would end or change the host part of a URL into which the
  // text is put.
  for (const char* bad : {"", "a/b", "a@b", "a:80", "-x", "a b", "a?b"}) EXPECT_FALSE(IsHostText(bad)) << bad;
  std::string encoded;
  ASSERT_TRUE(EncodeUrlPath("admintool/software", &encoded));
  EXPECT_EQ(encoded, "admintool/software");
  ASSERT_TRUE(EncodeUrlPath("my files/a?b#c", &encoded));
  // The slash stays as the separator, while ? and # are encoded because they would start a query
  // or a fragment. A ".." segment is refused below, not encoded.
  EXPECT_EQ(encoded, "my%20files/a%3Fb%23c");
  EXPECT_FALSE(EncodeUrlPath("a/../b", &encoded));
}

// Builds a ZIP with the given entries (name -> bytes; a name ending in '/' is a folder).
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
             const std::string& linkEntry = "") {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(archive);
  for (const auto& [name, bytes] : entries) {
    if (name.back() == '/') {
      zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // libzip reads the buffer as late as zip_close, so it gets its own copy, and the final 1 makes
    // it free that copy. strdup stops at a zero byte, so the test bytes must not contain one.
    zip_source_t* source = zip_source_buffer(archive, strdup(bytes.c_str()), bytes.size(), 1);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // The upper 16 bits of the external attributes hold the Unix file mode. With S_IFLNK there the
    // entry is a symbolic link, and its bytes are the link's target.
    if (name == linkEntry)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(UpdateFiles, UnpacksIntoTheDestinationOnly) {
  const std::string zipPath = folder_ + "/good.zip", destination = folder_ + "/dest";
  MakeZip(zipPath, {{"bin/", ""}, {"bin/app.txt", "app"}, {"readme.txt", "hello"}});
  ZipArchive archive;
  ASSERT_EQ(archive.Open(zipPath), UnzipStatus::Ok);
  // The folder entry "bin/" counts like a file, hence three.
  ASSERT_EQ(archive.Count(), 3);
  for (long i = 0; i < archive.Count(); ++i) EXPECT_EQ(archive.Extract(i, destination), UnzipStatus::Ok);
  std::ifstream in(destination + "/bin/app.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "app");

  struct Row {
    const char* name;
    const char* link;
  };
  // Each name gets an archive of its own. For "a/../../evil.txt" the first .. cancels a and the
  // second leaves the destination. The others use backslashes, an absolute path, a drive prefix
  // and a symbolic link.
  for (const Row& row : {Row{"../evil.txt", ""}, Row{"a/../../evil.txt", ""}, Row{"a\\..\\..\\evil.txt", ""},
                         Row{"/tmp/evil.txt", ""}, Row{"C:evil.txt", ""}, Row{"link", "link"}}) {
    const std::string bad = folder_ + "/bad.zip";
    MakeZip(bad, {{row.name, "evil"}}, row.link);
    ZipArchive refused;
    ASSERT_EQ(refused.Open(bad), UnzipStatus::Ok);
    // Opening succeeds, as the refusal is made for each entry when it is extracted.
    EXPECT_EQ(refused.Extract(0, destination), UnzipStatus::UnsafeEntry) << row.name;
  }
  // One level above the destination is where "../evil.txt" would have landed.
  EXPECT_FALSE(fs::exists(folder_ + "/evil.txt"));
  EXPECT_FALSE(fs::exists(destination + "/link"));

  // An archive without entries is its end record alone.
  const std::string empty = folder_ + "/empty.zip";
  // 4 signature bytes and 18 zeros make the shortest possible end record of 22 bytes, with an
  // entry count of zero.
  std::ofstream(empty, std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
  ZipArchive none;
  ASSERT_EQ(none.Open(empty), UnzipStatus::Ok);
  EXPECT_EQ(none.Count(), 0);
  std::ofstream(folder_ + "/noise.zip") << "this is no archive";
  // The same object is opened again after a success. CUnpackDlg offers a retry for this status.
  EXPECT_EQ(none.Open(folder_ + "/noise.zip"), UnzipStatus::NoCentralDirectory);
}

}  // namespace
}  // namespace launch
