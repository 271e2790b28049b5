// A FileTransferPorts that records what a flow does and answers from fields.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FileTransferFlows.h"

// One SendPacket call. The payload is a copy, so a test can read it after the flow's own buffer is
// gone.
struct SentPacket {
  int code;
  std::uint32_t offerId;
  std::vector<unsigned char> payload;
};

// Set the answer fields before running the flow, then read the record fields. No call here sends a
// packet, opens a box or touches a file.
class FakeTransferPorts : public FileTransferPorts {
 public:
  explicit FakeTransferPorts(std::filesystem::path root) : root_(std::move(root)) {}

  void SendPacket(int code, std::uint32_t offerId, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const unsigned char*>(payload);
    // A null payload gives an empty vector whatever the length, because both ends of the range are
    // then null.
    packets.push_back({code, offerId, std::vector<unsigned char>(bytes, bytes ? bytes + length : bytes)});
  }
  bool SendOffer(const std::string& targetId, const void* packet, int length) override {
    offerTarget = targetId;
    const auto* bytes = static_cast<const unsigned char*>(packet);
    // Needs a real packet, unlike SendPacket, and keeps only the latest offer.
    offer.assign(bytes, bytes + length);
    return offerSent;
  }
  int Box(const std::string& text, unsigned type) override {
    // boxes and boxTypes grow together, so the same index in both describes one box. Every box
    // gets the same answer.
    boxes.push_back(text);
    boxTypes.push_back(type);
    return answer;
  }
  void SetBar(int position) override { bars.push_back(position); }
  // Only the last status survives, while bars keeps each position in order.
  void SetStatus(const std::string& text) override { status = text; }
  void EnableAction(bool enabled) override { actionEnabled = enabled; }
  void ShowCancel() override { cancelShown = true; }
  void SetRetryTimer(bool on) override { retryTimer = on; }
  // Counted rather than flagged, so a test can tell a flow that ends twice from one that ends
  // once.
  void End() override { ++ends; }
  bool OpenSession() override {
    ++sessions;
    return true;
  }
  bool Upload(const std::string& localFile, const std::string& remoteFolder) override {
    // Logged before the answer, so a refused upload is in the list too. Downloads and crypts work
    // the same way.
    uploads.push_back(localFile + " -> " + remoteFolder);
    return uploadTaken;
  }
  bool Download(const std::string& remoteFile, const std::string& localFolder) override {
    downloads.push_back(remoteFile + " -> " + localFolder);
    return downloadTaken;
  }
  bool EncryptionOn() override { return encryption; }
  bool EncryptFile(const std::string& plain, const std::string& encrypted) override {
    // No output file is written even when the answer is true; a test whose flow reads one must
    // create it.
    crypts.push_back("encrypt " + plain + " " + encrypted);
    return cryptWorks;
  }
  bool DecryptFile(const std::string& encrypted, const std::string& plain) override {
    crypts.push_back("decrypt " + encrypted + " " + plain);
    return cryptWorks;
  }
  std::string RemoteFolder() override { return "\\UserFiles\\files\\"; }
  // Only the path is built; neither this folder nor the download folder is created here.
  std::string SenderTempFolder() override { return (root_ / "temp").string(); }
  std::string DownloadFolder() override { return (root_ / "down").string(); }
  std::string AliasOf(const std::string& userId) override { return "Alias of " + userId; }

  // Gives the codes in sending order, for comparing a whole exchange at once.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const SentPacket& p : packets) codes.push_back(p.code);
    return codes;
  }

  // Answers and switches.
  bool offerSent = true;
  bool uploadTaken = true;
  bool downloadTaken = true;
  bool encryption = false;
  bool cryptWorks = true;
  int answer = 6;  // IDYES

  // What happened.
  std::vector<SentPacket> packets;
  std::string offerTarget;
  std::vector<unsigned char> offer;
  std::vector<std::string> boxes;
  std::vector<unsigned> boxTypes;
  std::vector<int> bars;
  std::string status;
  bool actionEnabled = false;
  bool cancelShown = false;
  bool retryTimer = false;
  int ends = 0;
  int sessions = 0;
  std::vector<std::string> uploads, downloads, crypts;

 private:
  std::filesystem::path root_;
};
