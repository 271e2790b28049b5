// Requests inside a conference: user messages, rights, sharing, reports,
// documents, shared files, playback, live stream and virtual studio.
#include <memory>

#include "ServerLink.h"
#include "UserMessageBody.h"

using request::FieldArg;

namespace {

// A body buffer of its own per request, as every request has.
std::unique_ptr<char[]> BodyBuffer() { return std::make_unique<char[]>(kServerPacketMaxBody); }

}  // namespace

// Returns 0 without calling Run when the link is down or no body could be built; otherwise the
// result is Run's. A caller therefore can't tell those two early exits apart by the value.
int CServerLink::SendUserMessageRequest(int code, const char* senderId, const std::vector<std::string>& targets,
                                        const char* payload) {
  if (!IsConnected()) return 0;
  // The field below is given as a pointer into this buffer, so the buffer must stay alive until
  // Run has returned; ownership in this scope ensures that.
  auto body = BodyBuffer();
  const int length = BuildUserMessageBody(code, senderId, targets, payload, body.get());
  // A length of zero or less from the builder means there is no body to send, so the request stops
  // here.
  if (length <= 0) return 0;
  return Run("SendUserMessageRequest", {FieldArg::Raw(body.get(), length)});
}
// Follows the same steps as SendUserMessageRequest, but the payload comes with an explicit length,
// so it need not be zero-terminated text. No sender id is passed to the builder.
int CServerLink::SendUserDataMessageRequest(int code, const std::vector<std::string>& targets, const void* payload,
                                            int payloadLength) {
  if (!IsConnected()) return 0;
  auto body = BodyBuffer();
  const int length = BuildUserDataMessageBody(code, targets, payload, payloadLength, body.get());
  if (length <= 0) return 0;
  return Run("SendUserDataMessageRequest", {FieldArg::Raw(body.get(), length)});
}
int CServerLink::SendTalkRightGrantRequest(int room, const char* userId, int third) {
  return Run("SendTalkRightGrantRequest", {room, userId, third});
}
int CServerLink::SendTalkRightCancelRequest(int room, const char* userId, int third) {
  return Run("SendTalkRightCancelRequest", {room, userId, third});
}
int CServerLink::SendTalkRightResetRequest(int room) { return Run("SendTalkRightResetRequest", {room}); }
// Requests with a buffer go through CopyOut, which takes length by reference. Callers should set
// it anew before each request instead of relying on the value left by the last one.
int CServerLink::SendCommand319Request(int room, char* buffer, int& length) {
  return CopyOut("SendCommand319Request", {room}, buffer, length);
}
int CServerLink::SendCommand542Request(const char* userId) { return Run("SendCommand542Request", {userId}); }
int CServerLink::SendSharingStateQueryRequest(int room, char* buffer, int& length) {
  return CopyOut("SendSharingStateQueryRequest", {room}, buffer, length);
}
// User id and screen size are packed into one field with a bar after each part, and the state
// follows as a field of its own. User u1 with 1920 by 1080 gives "u1|1920|1080|".
int CServerLink::SendSharingStateRequest(int room, const char* userId, int screenWidth, int screenHeight,
                                         const char* state) {
  // A null user id becomes empty text, because building a std::string from a null pointer is
  // undefined. The bars stay, so the width is still the second part.
  const std::string screen = std::string(userId ? userId : "") + '|' + std::to_string(screenWidth) + '|' +
                             std::to_string(screenHeight) + '|';
  return Run("SendSharingStateRequest", {room, screen, state});
}
// The parameter is a reference to an array of exactly 13 values, so a shorter or longer array
// doesn't compile. They are sent in index order after the user id, 14 fields in all.
int CServerLink::SendCommand410Request(const char* userId, const int (&v)[13]) {
  return Run("SendCommand410Request",
             {userId, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]});
}
// The request has ten fields, of which width and height vary. The three zeros and five empty texts
// hold the remaining positions and must stay in number and order.
int CServerLink::SendScreenSizeRequest(int width, int height) {
  return Run("SendScreenSizeRequest", {width, height, 0, 0, 0, "", "", "", "", ""});
}
int CServerLink::SendCommand750Request(const char* userId, char* buffer, int& length) {
  return CopyOut("SendCommand750Request", {userId}, buffer, length);
}
int CServerLink::SendUserKickRequest(const char* userId) { return Run("SendUserKickRequest", {userId}); }

int CServerLink::SendDocumentShareRequest(int room, const char* fileName, const char* sizeText,
                                          const char* ownerText) {
  return Run("SendDocumentShareRequest", {room, fileName, sizeText, ownerText});
}
// Uses NumberOf where the neighbouring document requests use Run or CopyOut, because the return
// value is itself the answer.
int CServerLink::SendDocumentCountRequest(int room) { return NumberOf("SendDocumentCountRequest", {room}); }
// The window is passed as first and count after the room, while SendDocumentListRequest sends the
// room alone.
int CServerLink::SendDocumentListPageRequest(int room, int first, int count, char* buffer, int& length) {
  return CopyOut("SendDocumentListPageRequest", {room, first, count}, buffer, length);
}
int CServerLink::SendDocumentListRequest(int room, char* buffer, int& length) {
  return CopyOut("SendDocumentListRequest", {room}, buffer, length);
}
int CServerLink::SendDocumentListByKindRequest(int room, const char* name, char* buffer, int& length) {
  return CopyOut("SendDocumentListByKindRequest", {room, name}, buffer, length);
}
// Takes the same two fields as SendDocumentRemoveRequest but runs under another request name, so
// the two calls are not interchangeable.
int CServerLink::SendDocumentDeleteRequest(int room, const char* name) {
  return Run("SendDocumentDeleteRequest", {room, name});
}
int CServerLink::SendDocumentRemoveRequest(int room, const char* name) {
  return Run("SendDocumentRemoveRequest", {room, name});
}
int CServerLink::SendDocumentClearRequest(int room) { return Run("SendDocumentClearRequest", {room}); }
int CServerLink::SendDocumentStateRequest(int room, const char* name, int state) {
  return Run("SendDocumentStateRequest", {room, name, state});
}
int CServerLink::SendDocumentUploadRequest(const char* filePath, const char* name) {
  return Run("SendDocumentUploadRequest", {filePath, name});
}
// The caller supplies a finished body, sent as raw bytes of the given length. Nothing is built or
// measured here, so pointer and length must match.
int CServerLink::SendDocumentPacketRequest(const void* relayBody, int length) {
  return Run("SendDocumentPacketRequest", {FieldArg::Raw(relayBody, length)});
}
int CServerLink::SendCommand570Request(const void* body, int length) {
  return Run("SendCommand570Request", {FieldArg::Raw(body, length)});
}
int CServerLink::SendCommand460Request(const char* documentKey) { return Run("SendCommand460Request", {documentKey}); }
int CServerLink::SendSharedFileListRequest(int room, char* buffer, int& length) {
  return CopyOut("SendSharedFileListRequest", {room}, buffer, length);
}
int CServerLink::SendSharedFileAddRequest(const char* userId, int number, const char* text1, const char* text2,
                                          const char* text3) {
  return Run("SendSharedFileAddRequest", {userId, number, text1, text2, text3});
}
int CServerLink::SendSharedFileRemoveRequest(const char* userId, int number, const char* text) {
  return Run("SendSharedFileRemoveRequest", {userId, number, text});
}

// The 0 between the stream name and the user id is a fixed third field; leaving it out would move
// the user id one position forward.
int CServerLink::SendPlaybackStartRequest(int room, const char* streamName, const char* userId) {
  return Run("SendPlaybackStartRequest", {room, streamName, 0, userId});
}
int CServerLink::SendPlaybackStopRequest(int room) { return Run("SendPlaybackStopRequest", {room}); }
int CServerLink::SendLiveStreamRequest(int room, const char* streamName, const char* text) {
  return Run("SendLiveStreamRequest", {room, streamName, text});
}
int CServerLink::SendLiveRecordRequest(int room, const char* streamName, const char* text) {
  return Run("SendLiveRecordRequest", {room, streamName, text});
}
int CServerLink::SendCommand794Request(int value1, int value2, const char* text1, const char* text2, int value3) {
  return Run("SendCommand794Request", {value1, value2, text1, text2, value3});
}
// Sends the first four values of SendCommand794Request without the fifth, and returns a number
// through NumberOf where that one returns Run's result.
int CServerLink::SendCommand795Request(int value1, int value2, const char* text1, const char* text2) {
  return NumberOf("SendCommand795Request", {value1, value2, text1, text2});
}
int CServerLink::SendScenarioStateRequest(int room, char* buffer, int& length) {
  return CopyOut("SendScenarioStateRequest", {room}, buffer, length);
}
// The title is sent twice, as third and fifth field with a 0 between them, and two empty texts
// close the seven fields. A change to the title has to reach both places.
int CServerLink::SendScenarioStartRequest(int room, const char* userId, const char* scenarioTitle) {
  return Run("SendScenarioStartRequest", {room, userId, scenarioTitle, 0, scenarioTitle, "", ""});
}
int CServerLink::SendScenarioStopRequest(int room) { return Run("SendScenarioStopRequest", {room}); }

// The query travels unchanged as a single field, followed by the column count, and the answer
// comes back through CopyOut.
int CServerLink::SendSqlSelectRequest(const std::string& query, int columns, char* buffer, int& length) {
  return CopyOut("SendSqlSelectRequest", {query, columns}, buffer, length);
}
// The statement also goes unchanged, but through Run, so there is no buffer for a result and the
// caller gets only the return value.
int CServerLink::SendSqlExecuteRequest(const std::string& statement) {
  return Run("SendSqlExecuteRequest", {statement});
}
