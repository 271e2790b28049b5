// CUserMessageChannel: the one global object that dispatches the packets the
// conference server pushes and carries the user messages between
// participants. DispatchPacket runs on the window thread, one packet at a
// time (the InterfaceManager's pump delivers them): it reads the command,
// splits the body into fields and calls the user directory, the room list,
// the controller and the windows of PushTargets.h.
//
// Rules: the body read is the smaller of the header's body length and the
// bytes that arrived (a header announcing more than arrived drops the packet);
// a handler acts only when the split gave more fields than the highest
// position it reads; unknown commands are ignored.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct DeviceStatus;

class CUserMessageChannel {
 public:
  virtual ~CUserMessageChannel() = default;

  // `packet`: a whole ServerPacket of `size` bytes (header and body).
  void DispatchPacket(const char* packet, int size);

  // A pushed user message (command 61): the body is one UserMessage (u8 code,
  // three zeros, u32 text length, text). Text form: sender id, 0x01, the
  // payload of ','-ended items, 0x02; raw form (codes 12 and 14): the bytes,
  // the sender id in the first 52. A peer's command is obeyed only from a
  // sender entitled to give it (UserMessages.cpp); others are logged.
  virtual void OnUserMessage(const char* body, int length);

  // ----- Sending (request 60). True when the server accepted the request;
  // false when the link is down, the request failed or the message cannot be
  // built. The payload is the item list as it travels.
  bool SendText(int code, const char* targetId, const std::string& payload);
  bool SendTextToList(int code, const std::vector<std::string>& targetIds, const std::string& payload);
  bool SendData(int code, const char* targetId, const void* bytes, int length);

  bool SendUserMessage1(const char* targetId, int room);
  bool SendUserMessage1To(const std::vector<std::string>& targetIds, int room);
  bool SendUserMessage2(const char* targetId, int result);
  bool SendUserMessage10To(const std::vector<std::string>& targetIds, int number);
  bool SendUserMessage11(const char* targetId, int value);
  bool SendUserMessage14Data(const char* targetId, const void* offer, int length);
  bool SendUserMessage16(const char* targetId, int mode);
  bool SendUserMessage17To(const std::vector<std::string>& targetIds, int state);
  bool SendUserMessage18To(const std::vector<std::string>& targetIds, int number);
  bool SendUserMessage19To(const std::vector<std::string>& targetIds, int number);
  bool SendUserMessage20To(const std::vector<std::string>& targetIds);
  // Mic mute, speaker mute, mic volume, speaker volume.
  bool SendUserMessage21(const char* targetId, const int (&audio)[4]);
  bool SendUserMessage21To(const std::vector<std::string>& targetIds, const int (&audio)[4]);
  bool SendUserMessage30(const char* targetId, const std::string& text);
  bool SendUserMessage31(const char* targetId, int room, const std::string& text);
  bool SendUserMessage40(const char* targetId);
  // My status report (code 41), built from the device facades.
  bool SendUserMessage41(const char* targetId);
  bool SendUserMessage41To(const std::vector<std::string>& targetIds);
  // Codes 42 to 45 carry a payload the caller builds; one more ',' follows it.
  bool SendUserMessage42(const char* targetId, const std::string& payload);
  bool SendUserMessage43(const char* targetId, const std::string& payload);
  bool SendUserMessage44(const char* targetId, const std::string& payload);
  bool SendUserMessage45(const char* targetId, const std::string& payload);
  bool SendUserMessage50(const char* targetId, int value);
  bool SendUserMessage51To(const std::vector<std::string>& targetIds, int value);
  bool SendUserMessage60(const char* targetId, int grant);
  bool SendUserMessage61(const char* targetId, int value);
  bool SendUserMessage61To(const std::vector<std::string>& targetIds, int value);
  bool SendUserMessage62(const char* targetId, const std::string& text);
  bool SendUserMessage63To(const std::vector<std::string>& targetIds, int command, int argument);
  bool SendUserMessage64To(const std::vector<std::string>& targetIds, int operation);
  // Relay fallback: once sent, I use the exchange server for that user too.
  bool SendUserMessage65(const char* targetId, int number);
  // Code 70 (my idle state: 1 idle, 0 active) to one user; 1 when sent.
  virtual int SendUserMessage70(const char* targetId, int value);
  bool SendUserMessage71(const char* targetId, int value);

  // The seat-reply callback: receives the answers of code 31 (sender id,
  // payload, payload length); empty by default.
  using SeatReplyCallback = std::function<void(const char* senderId, const char* payload, int length)>;
  void SetSeatReplyCallback(SeatReplyCallback callback) { m_seatReply = std::move(callback); }

  // The code-41 payload of a device status (items each followed by ',').
  static std::string FormatStatusReport(const DeviceStatus& status, int siteCode);

  // Called with every packet DispatchPacket receives, before it is handled
  // (tests and the benchmark watch the road with it); null for none.
  static void SetObserver(std::function<void(const char* packet, int size)> observer);

 private:
  SeatReplyCallback m_seatReply;
};

// The global channel; a test may install a subclass (null: the default again).
CUserMessageChannel& TheUserMessageChannel();
void SetUserMessageChannel(CUserMessageChannel* channel);
