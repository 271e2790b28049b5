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

class CUserMessageChannel {
 public:
  virtual ~CUserMessageChannel() = default;

  // `packet`: a whole ServerPacket of `size` bytes (header and body).
  void DispatchPacket(const char* packet, int size);

  // A pushed user message (command 61): the body is one UserMessage.
  virtual void OnUserMessage(const char* /*body*/, int /*length*/) {}
  // User message code 70 (my idle state: 1 idle, 0 active) to one user; 1 when sent.
  virtual int SendUserMessage70(const char* /*targetId*/, int /*value*/) { return 0; }

  // Called with every packet DispatchPacket receives, before it is handled
  // (tests and the benchmark watch the road with it); null for none.
  static void SetObserver(std::function<void(const char* packet, int size)> observer);
};

// The global channel; a test may install a subclass (null: the default again).
CUserMessageChannel& TheUserMessageChannel();
void SetUserMessageChannel(CUserMessageChannel* channel);
