// Room list, group, room and room-entry requests of CServerLink.
#include "ServerLink.h"

using request::FieldArg;

// The requests that take a buffer share one pattern: CopyOut gets the request name, the fields in
// sending order, and the caller's buffer and length. The empty braces mean this request carries no
// fields.
int CServerLink::SendGroupListRequest(char* buffer, int& length) {
  return CopyOut("SendGroupListRequest", {}, buffer, length);
}
int CServerLink::SendGroupRoomsRequest(int group, char* buffer, int& length) {
  return CopyOut("SendGroupRoomsRequest", {group}, buffer, length);
}
int CServerLink::SendRoomListRequest(int room, char* buffer, int& length) {
  return CopyOut("SendRoomListRequest", {room}, buffer, length);
}
// Takes no buffer, because the count comes back as the return value through NumberOf.
int CServerLink::SendRoomUserCountRequest(int room) { return NumberOf("SendRoomUserCountRequest", {room}); }
int CServerLink::SendSubRoomListRequest(int group, char* buffer, int& length) {
  return CopyOut("SendSubRoomListRequest", {group}, buffer, length);
}
int CServerLink::SendCommand797Request(int group, const char* tileOrder) {
  return Run("SendCommand797Request", {group, tileOrder});
}
// Creating goes through NumberOf, while update and delete of a group go through Run, so the
// results of these calls are not interchangeable.
int CServerLink::SendGroupCreateRequest(const char* name, const char* kind) {
  return NumberOf("SendGroupCreateRequest", {name, kind});
}
// Name and kind are both sent on each update; a caller changing just one has to supply the current
// value of the other.
int CServerLink::SendGroupUpdateRequest(int group, const char* name, const char* kind) {
  return Run("SendGroupUpdateRequest", {group, name, kind});
}
int CServerLink::SendGroupDeleteRequest(int group) { return Run("SendGroupDeleteRequest", {group}); }

// The braces fix the field order, which differs from the update request: create carries ownerId,
// secondId and a trailing number, but no room, as the room does not exist yet.
int CServerLink::SendRoomCreateRequest(const RoomFields& r) {
  return NumberOf("SendRoomCreateRequest", {r.group, r.ownerId, r.secondId, r.name, r.flags, r.password, r.size,
                                            r.kind, r.fakeFlag, r.fakeCount, r.text, r.number});
}
// Identifies the room by group and room number, then sends its settings. The owner, the second id
// and number are not part of an update, so changing them in RoomFields has no effect here.
int CServerLink::SendRoomUpdateRequest(const RoomFields& r) {
  return Run("SendRoomUpdateRequest",
             {r.group, r.room, r.name, r.flags, r.password, r.size, r.kind, r.fakeFlag, r.fakeCount, r.text});
}
int CServerLink::SendRoomDeleteRequest(int group, int room) { return Run("SendRoomDeleteRequest", {group, room}); }
int CServerLink::SendCommand503Request(int room) { return Run("SendCommand503Request", {room}); }
// The constant 0 holds the third position. Without it talkPermission would move up from fourth
// field to third.
int CServerLink::SendCommand72Request(int room, int frameRate, int talkPermission) {
  return Run("SendCommand72Request", {room, frameRate, 0, talkPermission});
}
// Five empty texts follow the count, so seven fields are always sent and only the first two vary.
int CServerLink::SendCommand501Request(int room, int guestCount) {
  return Run("SendCommand501Request", {room, guestCount, "", "", "", "", ""});
}
int CServerLink::SendCommand500Request(int room, char* buffer, int& length) {
  return CopyOut("SendCommand500Request", {room}, buffer, length);
}
int CServerLink::SendCommand681Request(char* buffer, int& length) {
  return CopyOut("SendCommand681Request", {}, buffer, length);
}

// The answer is a text instead of a body: ownerId is handed over by address as the first text
// slot, and the null second slot asks for nothing more.
int CServerLink::SendCommand540Request(int room, std::string& ownerId) {
  return Run("SendCommand540Request", {room}, {.texts = {&ownerId, nullptr}});
}
// Here the room comes third, after the two ids, and the closing 'Y' is fixed, so callers cannot
// choose another value.
int CServerLink::SendCommand761Request(const char* ownerId, const char* requesterId, int room) {
  return Run("SendCommand761Request", {ownerId, requesterId, room, 'Y'});
}
// Room and number are both ints at opposite ends of the list; swapping them would still compile
// and send the wrong values.
int CServerLink::SendRoomEnterRequest(int room, const char* userId, const char* ownerText, const char* roomName,
                                      int number) {
  return Run("SendRoomEnterRequest", {room, userId, ownerText, roomName, number});
}
int CServerLink::SendRoomLeaveRequest(int room, const char* userId) {
  return Run("SendRoomLeaveRequest", {room, userId});
}
int CServerLink::SendCommand46Request(int room) { return Run("SendCommand46Request", {room}); }
// Unlike most requests here, the room goes last. Points is also an int, so an exchanged pair would
// pass the compiler unnoticed.
int CServerLink::SendCommand507Request(const char* userId, int points, const char* codeText, int room) {
  return Run("SendCommand507Request", {userId, points, codeText, room});
}
int CServerLink::SendRoomUserListRequest(int room, char* buffer, int& length) {
  return CopyOut("SendRoomUserListRequest", {room}, buffer, length);
}
int CServerLink::SendCommand508Request(int room, char* buffer, int& length) {
  return CopyOut("SendCommand508Request", {room}, buffer, length);
}
int CServerLink::SendCommand176Request(const char* userId, char* buffer, int& length) {
  return CopyOut("SendCommand176Request", {userId}, buffer, length);
}
int CServerLink::SendCommand509Request(const char* userId, char* buffer, int& length) {
  return CopyOut("SendCommand509Request", {userId}, buffer, length);
}
int CServerLink::SendRoomPositionsRequest(int room, char* buffer, int& length) {
  return CopyOut("SendRoomPositionsRequest", {room}, buffer, length);
}
int CServerLink::SendRoomStateQueryRequest(int room, char* buffer, int& length) {
  return CopyOut("SendRoomStateQueryRequest", {room}, buffer, length);
}
// The state is binary, with no terminator to mark its end, so Raw pairs the pointer with its
// length and the block travels as one field. The caller must keep length bytes readable at state
// for the duration of the call.
int CServerLink::SendRoomStateRequest(const void* state, int length) {
  return Run("SendRoomStateRequest", {FieldArg::Raw(state, length)});
}
int CServerLink::SendCommand412Request(int room, char* buffer, int& length) {
  return CopyOut("SendCommand412Request", {room}, buffer, length);
}
int CServerLink::SendCommand71Request(int room, char* buffer, int& length) {
  return CopyOut("SendCommand71Request", {room}, buffer, length);
}
int CServerLink::SendCommand571Request(char* buffer, int& length) {
  return CopyOut("SendCommand571Request", {}, buffer, length);
}
int CServerLink::SendCommand742Request(char* buffer, int& length) {
  return CopyOut("SendCommand742Request", {}, buffer, length);
}
// Both numbers are needed to form the request, room first and then number.
int CServerLink::SendCommand778Request(int room, int number, char* buffer, int& length) {
  return CopyOut("SendCommand778Request", {room, number}, buffer, length);
}
// FetchRoomMedia shows the expected use: a buffer of kServerPacketMaxBody bytes, length starting
// at 0 and filled in by the call, and a zero return treated as failure, in which case the buffer
// is not read.
int CServerLink::SendRoomMediaRequest(const char* ownerId, char* buffer, int& length) {
  return CopyOut("SendRoomMediaRequest", {ownerId}, buffer, length);
}
