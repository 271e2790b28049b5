/*
 * Drives a file sender and a file receiver through their whole exchange against fake ports, with
 * no network and no real windows. Each test builds the peer's packets by hand, feeds them and the
 * session and transfer events to one flow, and then compares what the ports recorded: packets,
 * boxes, bar positions, transfers and the number of ends. The order matters: a sender goes through
 * Init, OnSend, the acceptance packet and the session opening, and a receiver through Init,
 * OnAccept, the accepted and uploaded packets and the session opening. A scratch folder per test
 * holds the file sent, its encrypted copy and the downloads.
 */
#include "FileTransferFlows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FakeTransferPorts.h"
#include "plat/win.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder with a 12-byte file to send, and the helpers that play the peer.
// Offer id 77 is fixed in StartSending and Offer, so packets for those flows carry 77 as well.
class TransferFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string that ends with them.
    std::string pattern = (fs::temp_directory_path() / "flowsXXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    file_ = (root_ / "report.pdf").string();
    // The temporary stream closes at the end of the statement, so all 12 bytes are on disk before
    // a flow reads the size.
    std::ofstream(file_) << "twelve bytes";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A packet as the peer sends it.
  static std::vector<unsigned char> Packet(int code, std::uint32_t offerId, std::vector<unsigned char> payload = {}) {
    // An empty payload gives length 0, which suits the codes that carry no position, such as an
    // acceptance or a refusal.
    return BuildFileOfferPacket("peer", code, offerId, payload.data(), static_cast<std::uint32_t>(payload.size()));
  }
  // Dereferences the parse result unchecked, so the bytes must form a packet the reader takes. In
  // View(Packet(...)) the temporary bytes live until the whole OnPacket call has returned.
  static FileOfferView View(const std::vector<unsigned char>& bytes) { return *ReadFileOfferPacket(bytes.data(), bytes.size()); }
  // Encodes a bar position as four little-endian bytes: 80 becomes 80, 0, 0, 0. The two upper
  // bytes are fixed at 0, which is enough for positions of 0 to 100.
  static std::vector<unsigned char> Position(std::uint32_t at) {
    return {static_cast<unsigned char>(at), static_cast<unsigned char>(at >> 8), 0, 0};
  }

  // A sender that sent its offer and got it accepted and its session opened.
  void StartSending(FileSendFlow& flow) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(flow.Init(77));
    flow.OnSend();
    // The receiver accepts by sending the request code back with the same offer id.
    flow.OnPacket(View(Packet(kOfferRequest, 77)));
    flow.OnSessionOpen();
  }
  // The default size matches the file made in SetUp, so 6 bytes received count as half of the
  // download.
  std::vector<unsigned char> Offer(const std::string& name, std::uint32_t size = 12) {
    const auto payload = BuildFileOfferPayload(size, name);
    return BuildFileOfferPacket("peer", kOfferRequest, 77, payload.data(), static_cast<std::uint32_t>(payload.size()));
  }

  fs::path root_;
  std::string file_;
};

// The two transfers share one bar: the upload fills 0 to 50 and the download 50 to 100. Fractions
// are cut, not rounded: 3,000,000,000 of 4,000,000,000 gives 37.5, so 37 for the upload and 50 +
// 37 = 87 for the download. One byte short of the end therefore still shows 49 or 99. A size of 0
// must not reach the division.
TEST(TransferPositions, SixtyFourBitsAndEmptyFiles) {
  struct Row {
    std::uint64_t done, size;
    int upload, download;
  } rows[] = {
      // done           size             upload download
      {0, 0, 50, 100},  // an empty file is done at once
      {0, 100, 0, 50},
      {50, 100, 25, 75},
      {100, 100, 50, 100},
      {150, 100, 50, 100},                                   // the component overshooting stays in range
      {3000000000ull, 4000000000ull, 37, 87},                // past 42 MB, 100 x done overflowed 32 bits
      {0xFFFFFFFEull, 0xFFFFFFFFull, 49, 99},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UploadPosition(row.done, row.size), row.upload) << row.done << "/" << row.size;
    EXPECT_EQ(DownloadPosition(row.done, row.size), row.download) << row.done << "/" << row.size;
  }
}

// Follows one sender from Init to the receipt. The upload moves its bar to 50, and the receiver's
// reports move it on from there.
TEST_F(TransferFlowTest, SenderOffersUploadsAndEndsOnReceipt) {
  FakeTransferPorts ports(root_);
  FileSendFlow flow(ports, "me", "peer", file_);
  ASSERT_TRUE(flow.Init(77));
  EXPECT_EQ(flow.fileName(), "report.pdf");
  EXPECT_EQ(flow.fileSize(), 12u);
  EXPECT_TRUE(ports.actionEnabled);

  flow.OnSend();
  EXPECT_EQ(flow.state(), FileSendFlow::kWaiting);
  EXPECT_FALSE(ports.actionEnabled);
  EXPECT_EQ(ports.status, "Waiting for response from Alias of peer.");
  EXPECT_EQ(ports.offerTarget, "peer");
  // The offer is parsed back from its raw bytes, so the check covers what the peer would read.
  const auto offer = ReadFileOfferPacket(ports.offer.data(), ports.offer.size());
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->senderId, "me");
  EXPECT_EQ(offer->code, kOfferRequest);
  EXPECT_EQ(offer->offerId, 77u);
  EXPECT_EQ(ReadFileOfferDetails(*offer)->name, "report.pdf");
  EXPECT_EQ(ReadFileOfferDetails(*offer)->size, 12u);

  // The receiver repeats its acceptance: one session, one 101 each time.
  flow.OnPacket(View(Packet(kOfferRequest, 77)));
  // A receiver repeats its acceptance until it is answered, so each repeat needs its own 101,
  // while a second session would upload the file twice.
  flow.OnPacket(View(Packet(kOfferRequest, 77)));
  EXPECT_EQ(ports.sessions, 1);
  EXPECT_EQ(ports.Codes(), (std::vector<int>{101, 101}));

  flow.OnSessionOpen();
  EXPECT_EQ(flow.state(), FileSendFlow::kSending);
  EXPECT_EQ(ports.status, "Sending file...");
  ASSERT_EQ(ports.uploads.size(), 1u);
  EXPECT_EQ(ports.uploads[0], file_ + " -> \\UserFiles\\files\\");

  // 6 of 12 bytes is half of the upload's share, so the bar goes to 25 and the peer is told 25.
  flow.OnUploadProgress(6);
  flow.OnUploadDone(0);
  // Positions from the receiver already count the upload's half, so 80 goes to the bar as it is,
  // with no packet in answer.
  flow.OnPacket(View(Packet(kOfferDownloadAt, 77, Position(80))));
  flow.OnPacket(View(Packet(kOfferDownloadAt, 77, Position(100))));
  EXPECT_EQ(ports.bars, (std::vector<int>{25, 50, 80, 100}));
  EXPECT_EQ(ports.Codes(), (std::vector<int>{101, 101, 103, 105}));
  // Index 2 is the first packet after the two 101 answers.
  EXPECT_EQ(ports.packets[2].payload, Position(25));
  // A reported position of 100 does not end the flow. The receiver may still have to decrypt, so
  // the end waits for its receipt.
  EXPECT_EQ(ports.ends, 0);
  flow.OnPacket(View(Packet(kOfferReceived, 77)));
  EXPECT_EQ(ports.ends, 1);
  EXPECT_TRUE(ports.boxes.empty());
}

TEST_F(TransferFlowTest, SenderUploadsAnEncryptedCopyWhenEncryptionIsOn) {
  FakeTransferPorts ports(root_);
  ports.encryption = true;
  FileSendFlow flow(ports, "me", "peer", file_);
  StartSending(flow);
  // The flow joins folder and name with a backslash, so the expected path is built as a string and
  // not with fs::path.
  const std::string copy = (root_ / "temp").string() + "\\report.pdf.ecf";
  EXPECT_EQ(ports.crypts, (std::vector<std::string>{"encrypt " + file_ + " " + copy}));
  // The copy goes up under its .ecf name, the same name a receiver with encryption on asks for.
  EXPECT_EQ(ports.uploads, (std::vector<std::string>{copy + " -> \\UserFiles\\files\\"}));
  EXPECT_TRUE(fs::is_directory(root_ / "temp"));
}

TEST_F(TransferFlowTest, SenderRefusalsFromTheReceiverEndItOnce) {
  const struct {
    int code;
    const char* box;
  } rows[] = {{kOfferReceiveFailed, "Send file failed."}, {kOfferRefused, "Receiving rejected"}};
  for (const auto& row : rows) {
    FakeTransferPorts ports(root_);
    FileSendFlow flow(ports, "me", "peer", file_);
    StartSending(flow);
    flow.OnPacket(View(Packet(row.code, 77)));
    // These two packets reach a flow that has already ended. The first packet alone decides the
    // box, and nothing is shown or ended a second time.
    flow.OnPacket(View(Packet(kOfferRefused, 77)));
    flow.OnPacket(View(Packet(kOfferReceiveFailed, 77)));
    EXPECT_EQ(ports.boxes, (std::vector<std::string>{row.box})) << row.code;
    EXPECT_EQ(ports.boxTypes[0], static_cast<unsigned>(MB_OK | MB_ICONINFORMATION)) << "not top-most";
    EXPECT_EQ(ports.ends, 1);
  }
}

// Each row breaks one step of a started transfer. Whatever fails, the peer gets the send-failed
// code, the user sees one top-most error box and the flow ends once.
TEST_F(TransferFlowTest, SenderFailuresTellThePeerAndShowTheirBox) {
  const char* failed1 = transfer_text::kFailed1;
  const char* failed2 = transfer_text::kFailed2;
  struct Row {
    const char* name;
    // Sets up the fake before the flow exists; act runs after StartSending. The rows whose failure
    // already happens inside StartSending leave act empty.
    void (*arrange)(FakeTransferPorts&);
    void (*act)(FileSendFlow&);
    const char* box;
  } rows[] = {
      {"session rejected", [](FakeTransferPorts&) {}, [](FileSendFlow& f) { f.OnSessionRejected(); }, failed1},
      {"upload refused", [](FakeTransferPorts& p) { p.uploadTaken = false; }, [](FileSendFlow&) {}, failed2},
      {"encryption fails",
       [](FakeTransferPorts& p) {
         p.encryption = true;
         p.cryptWorks = false;
       },
       [](FileSendFlow&) {}, failed2},
      {"upload done with an error", [](FakeTransferPorts&) {}, [](FileSendFlow& f) { f.OnUploadDone(3); }, failed1},
  };
  for (const Row& row : rows) {
    FakeTransferPorts ports(root_);
    row.arrange(ports);
    FileSendFlow flow(ports, "me", "peer", file_);
    StartSending(flow);
    row.act(flow);
    // The 101 answer to the acceptance comes earlier in the list, so the last code is the one
    // compared.
    EXPECT_EQ(ports.Codes().back(), kOfferSendFailed) << row.name;
    EXPECT_EQ(ports.boxes, (std::vector<std::string>{row.box})) << row.name;
    EXPECT_EQ(ports.boxTypes[0], static_cast<unsigned>(MB_OK | MB_ICONERROR | MB_TOPMOST)) << row.name;
    EXPECT_EQ(ports.ends, 1) << row.name;
  }
}

// Sets two early failures side by side: a file that cannot be opened ends the flow in Init, while
// an offer that could not be sent leaves it open for another try.
TEST_F(TransferFlowTest, SenderCannotOpenOrOfferItsFile) {
  FakeTransferPorts missing(root_);
  FileSendFlow gone(missing, "me", "peer", (root_ / "absent.txt").string());
  EXPECT_FALSE(gone.Init(1));
  EXPECT_EQ(missing.boxes, (std::vector<std::string>{transfer_text::kOpenFailed}));
  EXPECT_EQ(missing.ends, 1);

  // The conference server did not take the offer: ready again, nobody waits.
  FakeTransferPorts unsent(root_);
  unsent.offerSent = false;
  FileSendFlow flow(unsent, "me", "peer", file_);
  ASSERT_TRUE(flow.Init(1));
  flow.OnSend();
  EXPECT_EQ(unsent.boxes, (std::vector<std::string>{"Send file failed."}));
  EXPECT_EQ(flow.state(), FileSendFlow::kReady);
  EXPECT_TRUE(unsent.actionEnabled);
  EXPECT_EQ(unsent.ends, 0);
}

TEST_F(TransferFlowTest, SenderIgnoresAcceptanceOfAnOfferNeverSent) {
  FakeTransferPorts ports(root_);
  FileSendFlow flow(ports, "me", "peer", file_);
  ASSERT_TRUE(flow.Init(77));
  // The id is right but OnSend was not called. The flow must go by its state and not by the id
  // alone, or a stray packet could start an upload the user did not ask for.
  flow.OnPacket(View(Packet(kOfferRequest, 77)));
  EXPECT_EQ(ports.sessions, 0);
  EXPECT_TRUE(ports.packets.empty());
}

// Cancelling asks first once an offer is out, and a Yes then sends 109 to the peer. Before that
// nobody waits for the file, so the flow ends with no question and no packet.
TEST_F(TransferFlowTest, SenderCancelByState) {
  struct Row {
    const char* name;
    int steps;  // 0 ready, 1 offer sent, 2 uploading
    // What the fake's message box returns: 6 is IDYES and 7 is IDNO in Win32.
    int answer;
    int ends;
    std::vector<int> codes;
  } rows[] = {
      {"ready ends without asking", 0, 6, 1, {}},
      {"waiting, Yes", 1, 6, 1, {109}},
      {"waiting, No", 1, 7, 0, {}},
      {"sending, Yes", 2, 6, 1, {101, 109}},
      {"sending, No", 2, 7, 0, {101}},
  };
  for (const Row& row : rows) {
    FakeTransferPorts ports(root_);
    ports.answer = row.answer;
    FileSendFlow flow(ports, "me", "peer", file_);
    ASSERT_TRUE(flow.Init(77));
    // Steps add up: a row with 2 also takes step 1, since an acceptance counts only after the
    // offer was sent.
    if (row.steps >= 1) flow.OnSend();
    if (row.steps >= 2) {
      flow.OnPacket(View(Packet(kOfferRequest, 77)));
      flow.OnSessionOpen();
    }
    flow.OnCancel();
    EXPECT_EQ(ports.boxes.size(), row.steps == 0 ? 0u : 1u) << row.name;
    if (row.steps) {
      EXPECT_EQ(ports.boxes[0], transfer_text::kCancelSending) << row.name;
    }
    EXPECT_EQ(ports.ends, row.ends) << row.name;
    // The offer is recorded apart in ports.offer, so a sender that is waiting and gets a No has an
    // empty code list.
    EXPECT_EQ(ports.Codes(), row.codes) << row.name;
  }
}

// Follows one receiver from the offer to the finished file, with a lost first acceptance, a
// repeated upload notice and a timer message that comes late.
TEST_F(TransferFlowTest, ReceiverAcceptsDownloadsOnceAndEndsWithThePlainFile) {
  FakeTransferPorts ports(root_);
  FileReceiveFlow flow(ports, "peer");
  ASSERT_TRUE(flow.Init(View(Offer("report.pdf"))));
  EXPECT_EQ(flow.targetPath(), (root_ / "down").string() + "\\report.pdf");
  EXPECT_TRUE(fs::is_directory(root_ / "down"));

  // Accepting sends 100 at once, and each timer tick sends it again until the sender answers: one
  // send and two ticks make three.
  flow.OnAccept();
  EXPECT_TRUE(ports.retryTimer);
  flow.OnRetryTimer();
  flow.OnRetryTimer();
  EXPECT_EQ(ports.Codes(), (std::vector<int>{100, 100, 100}));

  flow.OnPacket(View(Packet(kOfferAccepted, 77)));
  EXPECT_FALSE(ports.retryTimer);
  EXPECT_TRUE(ports.cancelShown);
  EXPECT_EQ(ports.status, "Receiving...");
  EXPECT_EQ(flow.state(), FileReceiveFlow::kReceiving);
  flow.OnRetryTimer();  // a timer message already queued sends nothing now
  EXPECT_EQ(ports.Codes().size(), 3u);

  flow.OnPacket(View(Packet(kOfferUploadAt, 77, Position(30))));
  flow.OnPacket(View(Packet(kOfferUploaded, 77)));
  // The repeated notice must not open a second session or add a bar step, so bars holds a single
  // 50 below.
  flow.OnPacket(View(Packet(kOfferUploaded, 77)));
  EXPECT_EQ(ports.sessions, 1);
  flow.OnSessionOpen();
  // The remote side names the file, while the local side is just the folder the component writes
  // into.
  EXPECT_EQ(ports.downloads, (std::vector<std::string>{"\\UserFiles\\files\\report.pdf -> " + (root_ / "down").string()}));

  // The component wrote the file, with an execute bit.
  const fs::path received = root_ / "down" / "report.pdf";
  // The fake only records the download, so the test puts the file in place before OnDownloadDone
  // works on it.
  std::ofstream(received) << "twelve bytes";
  fs::permissions(received, fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
  flow.OnDownloadProgress(6);
  flow.OnDownloadDone(0);
  EXPECT_EQ(ports.bars, (std::vector<int>{30, 50, 75, 100}));
  EXPECT_EQ(ports.Codes(), (std::vector<int>{100, 100, 100, 102, 104}));
  // Index 3 follows the three 100s. 6 of 12 bytes received is 50 + 25 = 75.
  EXPECT_EQ(ports.packets[3].payload, Position(75));
  EXPECT_TRUE(flow.received());
  EXPECT_EQ(ports.ends, 1);
  // A received file must not be left executable, whatever permissions it was written with.
  EXPECT_EQ(fs::status(received).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
}

TEST_F(TransferFlowTest, ReceiverDecryptsAndLeavesNoEncryptedCopy) {
  FakeTransferPorts ports(root_);
  ports.encryption = true;
  FileReceiveFlow flow(ports, "peer");
  ASSERT_TRUE(flow.Init(View(Offer("a.txt"))));
  flow.OnAccept();
  flow.OnPacket(View(Packet(kOfferAccepted, 77)));
  flow.OnPacket(View(Packet(kOfferUploaded, 77)));
  flow.OnSessionOpen();
  EXPECT_EQ(ports.downloads[0], "\\UserFiles\\files\\a.txt.ecf -> " + (root_ / "down").string());
  // Stands for the downloaded copy. Without it the check that no .ecf file remains would prove
  // nothing.
  std::ofstream(root_ / "down" / "a.txt.ecf") << "cipher";
  flow.OnDownloadDone(0);
  const std::string target = (root_ / "down").string() + "\\a.txt";
  EXPECT_EQ(ports.crypts, (std::vector<std::string>{"decrypt " + target + ".ecf " + target}));
  EXPECT_FALSE(fs::exists(root_ / "down" / "a.txt.ecf"));
  EXPECT_EQ(ports.Codes().back(), kOfferReceived);
}

// The name comes from the peer and becomes part of a local path, so just the part after the last
// slash, backslash or drive colon is kept. If that part is empty or "..", as with "dir\..", no
// usable name is left and Init refuses the offer itself.
TEST_F(TransferFlowTest, ReceiverReducesThePeersNameToAPlainOne) {
  struct Row {
    const char* offered;
    const char* kept;  // "" : refused with 108
  } rows[] = {
      {"..\\..\\x", "x"},
      {"../../etc/passwd", "passwd"},
      {"C:evil.exe", "evil.exe"},
      {"dir\\..", ""},
      {"", ""},
      {"..", ""},
  };
  for (const Row& row : rows) {
    FakeTransferPorts ports(root_);
    FileReceiveFlow flow(ports, "peer");
    const bool taken = flow.Init(View(Offer(row.offered)));
    // A first character of NUL marks the rows that expect a refusal.
    EXPECT_EQ(taken, *row.kept != '\0') << row.offered;
    EXPECT_EQ(flow.fileName(), row.kept) << row.offered;
    if (taken) {
      EXPECT_EQ(flow.targetPath(), (root_ / "down").string() + "\\" + row.kept);
    } else {
      EXPECT_EQ(ports.Codes(), (std::vector<int>{kOfferRefused})) << row.offered;
      EXPECT_EQ(ports.ends, 1);
    }
  }
}

// Each row breaks one step after the upload is complete. The sender gets the receive-failed code,
// the user sees one box, and received() stays false.
TEST_F(TransferFlowTest, ReceiverFailuresAnswer106) {
  struct Row {
    const char* name;
    void (*arrange)(FakeTransferPorts&);
    void (*act)(FileReceiveFlow&);
  } rows[] = {
      {"session rejected", [](FakeTransferPorts&) {}, [](FileReceiveFlow& f) { f.OnSessionRejected(); }},
      {"download refused", [](FakeTransferPorts& p) { p.downloadTaken = false; },
       [](FileReceiveFlow& f) { f.OnSessionOpen(); }},
      {"download done with an error", [](FakeTransferPorts&) {}, [](FileReceiveFlow& f) { f.OnDownloadDone(4); }},
      {"decryption fails",
       [](FakeTransferPorts& p) {
         p.encryption = true;
         p.cryptWorks = false;
       },
       [](FileReceiveFlow& f) { f.OnDownloadDone(0); }},
  };
  for (const Row& row : rows) {
    FakeTransferPorts ports(root_);
    row.arrange(ports);
    FileReceiveFlow flow(ports, "peer");
    ASSERT_TRUE(flow.Init(View(Offer("b.txt"))));
    flow.OnAccept();
    flow.OnPacket(View(Packet(kOfferAccepted, 77)));
    flow.OnPacket(View(Packet(kOfferUploaded, 77)));
    row.act(flow);
    EXPECT_EQ(ports.Codes().back(), kOfferReceiveFailed) << row.name;
    EXPECT_EQ(ports.boxes, (std::vector<std::string>{"Receive failed."})) << row.name;
    EXPECT_EQ(ports.ends, 1) << row.name;
    EXPECT_FALSE(flow.received()) << row.name;
  }
}

// The question depends on the state, yet a Yes sends the same refusal code in both. A No changes
// nothing and sends nothing.
TEST_F(TransferFlowTest, ReceiverRejectAndSenderEnds) {
  struct Row {
    const char* name;
    bool receiving;
    int answer;
    const char* question;
    int ends;
  } rows[] = {
      {"offered, Yes", false, 6, transfer_text::kRejectOffer, 1},
      {"offered, No", false, 7, transfer_text::kRejectOffer, 0},
      {"receiving, Yes", true, 6, transfer_text::kCancelReceiving, 1},
      {"receiving, No", true, 7, transfer_text::kCancelReceiving, 0},
  };
  for (const Row& row : rows) {
    FakeTransferPorts ports(root_);
    ports.answer = row.answer;
    FileReceiveFlow flow(ports, "peer");
    ASSERT_TRUE(flow.Init(View(Offer("c.txt"))));
    // OnAccept is left out so that no 100 is recorded and a refusal can be compared as the whole
    // list.
    if (row.receiving) flow.OnPacket(View(Packet(kOfferAccepted, 77)));
    flow.OnReject();
    EXPECT_EQ(ports.boxes, (std::vector<std::string>{row.question})) << row.name;
    EXPECT_EQ(ports.ends, row.ends) << row.name;
    EXPECT_EQ(ports.Codes(), row.ends ? std::vector<int>{kOfferRefused} : std::vector<int>{}) << row.name;
  }
  for (int code : {kOfferEndReceive, kOfferSendFailed}) {
    FakeTransferPorts ports(root_);
    FileReceiveFlow flow(ports, "peer");
    ASSERT_TRUE(flow.Init(View(Offer("c.txt"))));
    // Starts the retry timer, so the check below shows that the sender's ending stops it.
    // Otherwise acceptances would go on after the end.
    flow.OnAccept();
    flow.OnPacket(View(Packet(code, 77)));
    EXPECT_EQ(ports.ends, 1) << code;
    EXPECT_FALSE(ports.retryTimer) << code;
    EXPECT_TRUE(ports.boxes.empty()) << code;
  }
}

// With size 0 a report of 0 bytes already means complete: the sender shows 50 for the progress and
// again for the end, the receiver 100 twice after its 50.
TEST_F(TransferFlowTest, EmptyFileBarsReachFiftyAndHundred) {
  std::ofstream(root_ / "empty.txt").flush();
  FakeTransferPorts sender(root_);
  FileSendFlow send(sender, "me", "peer", (root_ / "empty.txt").string());
  ASSERT_TRUE(send.Init(77));
  send.OnSend();
  send.OnPacket(View(Packet(kOfferRequest, 77)));
  send.OnSessionOpen();
  send.OnUploadProgress(0);
  send.OnUploadDone(0);
  EXPECT_EQ(sender.bars, (std::vector<int>{50, 50}));

  FakeTransferPorts receiver(root_);
  FileReceiveFlow receive(receiver, "peer");
  // The size of 0 is given explicitly. With the default of 12, progress 0 would show 50 instead of
  // 100.
  ASSERT_TRUE(receive.Init(View(Offer("empty.txt", 0))));
  receive.OnAccept();
  receive.OnPacket(View(Packet(kOfferAccepted, 77)));
  receive.OnPacket(View(Packet(kOfferUploaded, 77)));
  receive.OnSessionOpen();
  receive.OnDownloadProgress(0);
  receive.OnDownloadDone(0);
  EXPECT_EQ(receiver.bars, (std::vector<int>{50, 100, 100}));
}

}  // namespace
