// One table over the whole request catalogue: the member's arguments give the
// exact command and body bytes, and a reply of status 2 with an empty body
// shows the member's reply form.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "RequestCatalogue.h"
#include "ServerLink.h"
#include "ServerLinkFake.h"
#include "ServerOptions.h"

namespace {

using L = CServerLink;
using V = std::vector<std::string>;

// A FieldList body: 0x01 after every field but the last, 0x02 after it.
std::string F(const V& fields) {
  // An empty list skips the loop and gives an empty body with no end byte, which differs from a
  // list holding one empty field: F({""}) gives the single byte 0x02. Requests without fields are
  // therefore written as "" in the table, and F is kept for those with at least one field.
  std::string out;
  // For F({"u1", "pw"}) the first pass has i + 1 = 1, not 2, and appends u1 and 0x01; the second
  // has i + 1 = 2 and appends pw and 0x02. The inner parentheses are needed because + binds
  // tighter than == and ?:, so without them the separator would no longer be chosen by position.
  for (size_t i = 0; i < fields.size(); ++i) out += fields[i] + (i + 1 == fields.size() ? '\x02' : '\x01');
  return out;
}

// The output arguments live at namespace scope because the lambdas in the table must convert to
// plain function pointers, which only lambdas without captures can do. Every row that asks for a
// buffer shares this one, so its bytes may be left over from an earlier row; the test compares the
// return value and the length, not the contents.
char g_buffer[kServerPacketMaxBody];
// Goes with g_buffer as the length argument. The test loop sets it again before each row, so a
// value seen after the call comes from that row alone.
int g_length = 0;
// Integer output shared by the rows that read a number through an argument. Like g_length it is
// set again before each row, which lets the test tell an untouched variable from one that was
// written.
int g_number = 0;
// Serves as text output in some rows and as part of the request in others. The loop does not reset
// it, so a row whose expected body contains this text must assign it inside its own lambda just
// before the call.
std::string g_text;

// What a reply of status 2 with an empty body gives, by reply form.
enum Form : char {
  // The return value alone is checked. It is 1 because the scripted reply reports success, and the
  // empty body does not matter to these requests.
  kStatus = 'S',       // 1
  // These requests need a field in the reply, so success with an empty body still counts as a
  // failure and returns 0. The test also checks that g_number was not written.
  kValue = 'V',        // 0: the value is missing
  // Differs from kValue only in how an absent field is taken: here it is an empty text and the
  // call still returns 1. Picking the wrong one of the two forms for a row shows up as 1 against
  // 0.
  kValueMayLack = 'v', // 1: the text reads as empty
  // The 0 here is a result and not a failure flag: the return value is itself the number read from
  // the reply, and an empty body reads as 0. These rows pass no output argument.
  kNumber = 'N',       // the number read, 0
  // An empty body makes these buffer requests return 0, unlike kKeep and kZero, which return 1 for
  // the same reply. The test makes no claim about g_length for this form.
  kCopy = 'C',         // 0
  // The call succeeds but leaves the length argument alone, so a caller that did not set it
  // beforehand cannot read it as the reply size. The test proves this by finding the value it
  // stored before the call.
  kKeep = 'K',         // 1, length left as it was
  // The call succeeds and writes a length of 0, so the caller can rely on the length even when the
  // reply is empty. This is the difference from kKeep, where the return value is the same.
  kZero = 'Z',         // 1, length 0
  // Used by rows that pass g_text for the reply text. An empty body gives 0, and the test checks
  // that return value only.
  kBodyText = 'T',     // 0
  // The test scripts only successful replies, so it checks this form exactly as it does kStatus;
  // the separate letter records that the return value does not depend on the reply's status.
  kSent = 'X',         // 1 whatever the status
};

// One request with its expected bytes and outcome. It is an aggregate filled by position, so
// changing the order of the fields means changing every entry in the table.
struct Row {
  // Must be spelled exactly as in request::Catalogue(), since the final coverage check looks rows
  // up by this text. It has to be the name and not the command, because commands repeat: 124
  // belongs to three rows, and 36, 60 and 771 to two each.
  const char* name;
  int command;
  // The bytes as sent, which need not match the arguments one for one. SendCommand72Request(9, 15,
  // 1) is expected to send 9, 15, 0, 1, with a 0 the caller did not give, while
  // SendTalkRightCancelRequest(9, "u1", 0) sends only 9 and u1. It is a std::string and not a char
  // pointer so that a body may contain zero bytes.
  std::string body;
  // Describes the reply side only; it has no bearing on the expected command or body.
  Form form;
  // A plain function pointer taking the link, so the table can be built once without any link
  // existing. Anything else a call needs must be a literal, a namespace-scope object or a local of
  // the lambda.
  int (*call)(L&);
};

// Thirteen different values in rising order, so that a dropped or swapped element changes the
// body. SendCommand410Request sends them after a user id, giving 14 fields, and
// SendCommand232Request sends them alone.
const int kMedia[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Only five members are named; the rest take their defaults. The login rows accordingly expect
// twelve fields, of which the last seven are empty, and SendExtendedLoginRequest adds CO as a
// thirteenth.
const SignInUser kUser{.userId = "u1", .password = "pw", .firstName = "Al", .lastName = "Al", .gender = 'M'};
// Shared by three rows that each send a different part of it. Creating sends twelve fields without
// the room number 9; updating sends ten, with 9 in second place but without ownerId, secondId and
// number; SendCommand36Request sends the first eight fields of the create form. Changing a member
// here therefore means checking all three expected bodies.
const RoomFields kRoom{.group = 3, .room = 9, .ownerId = "own", .secondId = "sec", .name = "Room", .flags = 1,
                       .password = "p", .size = 10, .kind = 2, .fakeFlag = 0, .fakeCount = 5, .text = "x",
                       .number = 7};
// Receivers for the two rows with command 60. Their expected list is b, 0x01, c, 0x01: the last
// entry is followed by 0x01 as well, unlike a body from F, where the last field ends in 0x02.
const V kTargets{"b", "c"};
// Passed as a list to SendCommand84Request, which puts each element in a field of its own. The
// number 9 follows them, so the expected body counts straight on from 1 to 9.
const V kEight{"1", "2", "3", "4", "5", "6", "7", "8"};
// The second list of SendCommand84Request, sent after the number 9 as a, b, c, d and bringing the
// body to 13 fields. Letters set these apart from the digits of kEight, so an exchange of the two
// lists would show.
const V kFour{"a", "b", "c", "d"};

// Hands out the table by reference; the entries live until the program ends, so the test can hold
// references to rows while it loops.
const std::vector<Row>& Rows() {
  // Built once, on the first call. Some literals are split on purpose, because a hex escape takes
  // in every hex digit that follows: "b\x01c\x01" would read \x01c as the one byte 0x1C, whereas
  // "b\x01" "c\x01" keeps 0x01 and the letter c apart. Bodies that contain a zero byte are given
  // with an explicit length, since a std::string made from a bare literal stops at the first zero.
  static const std::vector<Row> rows = {
      // name, command, body, form, call
      {"SendServerOptionsRequest", 315, F({"Palomet"}), kZero,
       [](L& l) { return l.SendServerOptionsRequest("Palomet", g_buffer, g_length); }},
      {"SendLoginRequest", 10, F({"u1", "pw", "Al", "Al", "M", "", "", "", "", "", "", ""}), kStatus,
       [](L& l) { return l.SendLoginRequest(kUser); }},
      {"SendAlternateLoginRequest", 9, F({"u1", "pw", "Al", "Al", "M", "", "", "", "", "", "", ""}), kStatus,
       [](L& l) { return l.SendAlternateLoginRequest(kUser); }},
      {"SendPasswordLoginRequest", 14, F({"u1", "pw"}), kStatus,
       [](L& l) { return l.SendPasswordLoginRequest("u1", "pw", DigestAsked::Yes); }},
      {"SendCompanyLoginRequest", 140, F({"u1", "pw", "12"}), kValue,
       [](L& l) { return l.SendCompanyLoginRequest("u1", "pw", 12, g_number); }},
      {"SendExtendedLoginRequest", 231, F({"u1", "pw", "Al", "Al", "M", "", "", "", "", "", "", "", "CO"}), kValue,
       [](L& l) { return l.SendExtendedLoginRequest(kUser, "CO", g_number); }},
      {"SendLoginStateRequest", 143, F({"u1"}), kStatus, [](L& l) { return l.SendLoginStateRequest("u1"); }},
      {"SendNetworkAddressRequest", 173, F({"1.2.3.4", "5000", "10.0.0.1", "10.0.0.2", "-3"}), kStatus,
       [](L& l) { return l.SendNetworkAddressRequest("1.2.3.4", 5000, "10.0.0.1", "10.0.0.2", -3); }},
      {"SendDeviceStateRequest", 15, F({"Y", "N", "N", "10.0.0.2"}), kStatus,
       [](L& l) { return l.SendDeviceStateRequest('Y', 'N', 'N', "10.0.0.2"); }},
      {"SendUserAliasRequest", 34, F({"u1"}), kValueMayLack,
       [](L& l) { return l.SendUserAliasRequest("u1", g_text); }},
      {"SendAliasChangeRequest", 22, F({"Al"}), kStatus, [](L& l) { return l.SendAliasChangeRequest("Al"); }},
      {"SendPasswordChangeRequest", 95, F({"u1", "new"}), kStatus,
       [](L& l) { return l.SendPasswordChangeRequest("u1", "new"); }},
      {"SendUserTypeRequest", 124, F({"Student"}), kStatus, [](L& l) { return l.SendUserTypeRequest("Student"); }},
      {"SendUserTypeForUserRequest", 124, F({"u1", "Lecturer"}), kStatus,
       [](L& l) { return l.SendUserTypeForUserRequest("u1", "Lecturer"); }},
      {"SendUserTypeWithCodeRequest", 124, F({"u1", "Lecturer", "t9"}), kStatus,
       [](L& l) { return l.SendUserTypeWithCodeRequest("u1", "Lecturer", "t9"); }},
      {"SendUserTypeQueryRequest", 125, F({"u1"}), kValueMayLack,
       [](L& l) { return l.SendUserTypeQueryRequest("u1", g_text); }},
      {"SendCommand471Request", 471, F({"Y"}), kStatus, [](L& l) { return l.SendCommand471Request('Y'); }},
      {"SendCommand722Request", 722, F({"CO"}), kValue, [](L& l) {
         // This text goes out as the request's only field, so it must be set here. Rows before
         // this one also pass g_text, and whatever they left in it would otherwise end up in the
         // body.
         g_text = "CO";
         // Although the text is sent, the form is kValue: the reply must also bring a value, and
         // the empty one gives 0.
         return l.SendCommand722Request(g_text);
       }},
      {"SendCompanyInfoRequest", 541, F({"12"}), kValue, [](L& l) { return l.SendCompanyInfoRequest(12, g_text); }},
      {"SendCommand314Request", 314, F({"u1"}), kStatus, [](L& l) { return l.SendCommand314Request("u1"); }},
      {"SendUserInfoRegisterRequest", 310, F({"1", "u", "a", "2", "3", "t", "4"}), kStatus,
       [](L& l) { return l.SendUserInfoRegisterRequest(1, "u", "a", 2, 3, "t", 4); }},
      {"SendCommand311Request", 311, F({"9"}), kStatus, [](L& l) { return l.SendCommand311Request(9); }},
      {"SendCommand312Request", 312, "", kStatus, [](L& l) { return l.SendCommand312Request(); }},
      {"SendCommand313Request", 313, "", kStatus, [](L& l) { return l.SendCommand313Request(); }},
      {"SendServerTimeRequest", 177, "", kZero, [](L& l) { return l.SendServerTimeRequest(g_buffer, g_length); }},
      {"SendUserCountRequest", 226, "", kNumber, [](L& l) { return l.SendUserCountRequest(); }},
      {"SendUserListPageRequest", 227, F({"A", "500", "500"}), kCopy,
       [](L& l) { return l.SendUserListPageRequest('A', 500, 500, g_buffer, g_length); }},
      {"SendCommand680Request", 680, F({"0"}), kKeep,
       [](L& l) { return l.SendCommand680Request(0, g_buffer, g_length); }},
      {"SendUserMailRequest", 100, F({"u1"}), kCopy,
       [](L& l) { return l.SendUserMailRequest("u1", g_buffer, g_length); }},
      {"SendCommand62Request", 62, F({"t1"}), kCopy,
       [](L& l) { return l.SendCommand62Request("t1", g_buffer, g_length); }},
      {"SendCommand236Request", 236, F({"t1", "4"}), kValue,
       [](L& l) { return l.SendCommand236Request("t1", 4, g_number); }},
      {"SendCommand136Request", 136, F({"9", "x"}), kStatus, [](L& l) { return l.SendCommand136Request(9, "x"); }},
      {"SendCommand137Request", 137, F({"9", "a", "b", "c", "d", "5"}), kStatus,
       [](L& l) { return l.SendCommand137Request(9, "a", "b", "c", "d", 5); }},
      {"SendCommand228Request", 228, F({"u1"}), kCopy,
       [](L& l) { return l.SendCommand228Request("u1", g_buffer, g_length); }},
      {"SendCommand235Request", 235, F({"CO"}), kCopy,
       [](L& l) { return l.SendCommand235Request("CO", g_buffer, g_length); }},
      {"SendCommand740Request", 740, F({"x"}), kCopy,
       [](L& l) { return l.SendCommand740Request("x", g_buffer, g_length); }},
      {"SendCommand506Request", 506, F({"u1"}), kCopy,
       [](L& l) { return l.SendCommand506Request("u1", g_buffer, g_length); }},
      {"SendCommand741Request", 741, F({"a", "u1", "3", "b"}), kStatus,
       [](L& l) { return l.SendCommand741Request("a", "u1", 3, "b"); }},
      {"SendRemainingPointsRequest", 505, F({"u1"}), kValue,
       [](L& l) { return l.SendRemainingPointsRequest("u1", g_number); }},
      {"SendCommand510Request", 510, F({"a", "b", "2"}), kBodyText,
       [](L& l) { return l.SendCommand510Request("a", "b", 2, g_text); }},
      {"SendCommand701Request", 701, F({"u1"}), kValue, [](L& l) { return l.SendCommand701Request("u1", g_number); }},
      {"SendCommand702Request", 702, F({"u1", "Al", "9", "a", "io"}), kBodyText, [](L& l) {
         // Becomes the last of the five fields. The same variable is handed to several earlier
         // rows, so its content is not known until it is assigned here.
         g_text = "io";
         // The argument order is the field order: u1, Al, 9, a, io. With an empty reply body the
         // expected return value is 0.
         return l.SendCommand702Request("u1", "Al", 9, "a", g_text);
       }},
      {"SendGroupListRequest", 91, "", kZero, [](L& l) { return l.SendGroupListRequest(g_buffer, g_length); }},
      {"SendGroupRoomsRequest", 92, F({"3"}), kCopy,
       [](L& l) { return l.SendGroupRoomsRequest(3, g_buffer, g_length); }},
      {"SendRoomListRequest", 38, F({"9"}), kCopy, [](L& l) { return l.SendRoomListRequest(9, g_buffer, g_length); }},
      {"SendRoomUserCountRequest", 113, F({"9"}), kNumber, [](L& l) { return l.SendRoomUserCountRequest(9); }},
      {"SendSubRoomListRequest", 796, F({"3"}), kCopy,
       [](L& l) { return l.SendSubRoomListRequest(3, g_buffer, g_length); }},
      {"SendCommand797Request", 797, F({"3", "\x03" "1\x04"}), kStatus,
       [](L& l) { return l.SendCommand797Request(3, "\x03" "1\x04"); }},
      {"SendGroupCreateRequest", 550, F({"G", "public"}), kNumber,
       [](L& l) { return l.SendGroupCreateRequest("G", "public"); }},
      {"SendGroupUpdateRequest", 551, F({"3", "G", "private"}), kStatus,
       [](L& l) { return l.SendGroupUpdateRequest(3, "G", "private"); }},
      {"SendGroupDeleteRequest", 552, F({"3"}), kStatus, [](L& l) { return l.SendGroupDeleteRequest(3); }},
      {"SendRoomCreateRequest", 36, F({"3", "own", "sec", "Room", "1", "p", "10", "2", "0", "5", "x", "7"}), kNumber,
       [](L& l) { return l.SendRoomCreateRequest(kRoom); }},
      {"SendRoomUpdateRequest", 45, F({"3", "9", "Room", "1", "p", "10", "2", "0", "5", "x"}), kStatus,
       [](L& l) { return l.SendRoomUpdateRequest(kRoom); }},
      {"SendRoomDeleteRequest", 37, F({"3", "9"}), kStatus, [](L& l) { return l.SendRoomDeleteRequest(3, 9); }},
      {"SendCommand503Request", 503, F({"9"}), kStatus, [](L& l) { return l.SendCommand503Request(9); }},
      {"SendCommand72Request", 72, F({"9", "15", "0", "1"}), kStatus,
       [](L& l) { return l.SendCommand72Request(9, 15, 1); }},
      {"SendCommand501Request", 501, F({"9", "4", "", "", "", "", ""}), kStatus,
       [](L& l) { return l.SendCommand501Request(9, 4); }},
      {"SendCommand500Request", 500, F({"9"}), kCopy,
       [](L& l) { return l.SendCommand500Request(9, g_buffer, g_length); }},
      {"SendCommand681Request", 681, "", kKeep, [](L& l) { return l.SendCommand681Request(g_buffer, g_length); }},
      {"SendCommand540Request", 540, F({"9"}), kValue, [](L& l) { return l.SendCommand540Request(9, g_text); }},
      {"SendCommand761Request", 761, F({"own", "u1", "9", "Y"}), kStatus,
       [](L& l) { return l.SendCommand761Request("own", "u1", 9); }},
      {"SendRoomEnterRequest", 50, F({"9", "u1", "own", "Room", "0"}), kStatus,
       [](L& l) { return l.SendRoomEnterRequest(9, "u1", "own", "Room", 0); }},
      {"SendRoomLeaveRequest", 51, F({"9", "u1"}), kStatus, [](L& l) { return l.SendRoomLeaveRequest(9, "u1"); }},
      {"SendCommand46Request", 46, F({"9"}), kStatus, [](L& l) { return l.SendCommand46Request(9); }},
      {"SendCommand507Request", 507, F({"u1", "30", "c", "9"}), kStatus,
       [](L& l) { return l.SendCommand507Request("u1", 30, "c", 9); }},
      {"SendRoomUserListRequest", 175, F({"9"}), kZero,
       [](L& l) { return l.SendRoomUserListRequest(9, g_buffer, g_length); }},
      {"SendCommand508Request", 508, F({"9"}), kCopy,
       [](L& l) { return l.SendCommand508Request(9, g_buffer, g_length); }},
      {"SendCommand176Request", 176, F({"u1"}), kCopy,
       [](L& l) { return l.SendCommand176Request("u1", g_buffer, g_length); }},
      {"SendCommand509Request", 509, F({"u1"}), kCopy,
       [](L& l) { return l.SendCommand509Request("u1", g_buffer, g_length); }},
      {"SendRoomPositionsRequest", 26, F({"9"}), kCopy,
       [](L& l) { return l.SendRoomPositionsRequest(9, g_buffer, g_length); }},
      {"SendRoomStateQueryRequest", 127, F({"9"}), kCopy,
       [](L& l) { return l.SendRoomStateQueryRequest(9, g_buffer, g_length); }},
      {"SendRoomStateRequest", 114, std::string("\x00\x01\x02z", 4), kStatus,
       [](L& l) { return l.SendRoomStateRequest("\x00\x01\x02z", 4); }},
      {"SendCommand412Request", 412, F({"9"}), kCopy,
       [](L& l) { return l.SendCommand412Request(9, g_buffer, g_length); }},
      {"SendCommand71Request", 71, F({"9"}), kCopy, [](L& l) { return l.SendCommand71Request(9, g_buffer, g_length); }},
      {"SendCommand571Request", 571, "", kKeep, [](L& l) { return l.SendCommand571Request(g_buffer, g_length); }},
      {"SendCommand742Request", 742, "", kCopy, [](L& l) { return l.SendCommand742Request(g_buffer, g_length); }},
      {"SendCommand778Request", 778, F({"9", "2"}), kKeep,
       [](L& l) { return l.SendCommand778Request(9, 2, g_buffer, g_length); }},
      {"SendRoomMediaRequest", 851, F({"own"}), kCopy,
       [](L& l) { return l.SendRoomMediaRequest("own", g_buffer, g_length); }},
      {"SendUserMessageRequest", 60, UserMessageBytes(20, "a", "b\x01" "c\x01", "Refresh"), kStatus,
       [](L& l) { return l.SendUserMessageRequest(20, "a", kTargets, "Refresh"); }},
      {"SendUserDataMessageRequest", 60, UserMessageBytes(12, "", "b\x01" "c\x01", std::string("\x00z", 2), false),
       kStatus, [](L& l) { return l.SendUserDataMessageRequest(12, kTargets, "\x00z", 2); }},
      {"SendTalkRightGrantRequest", 320, F({"5009", "u1", "3"}), kStatus,
       [](L& l) { return l.SendTalkRightGrantRequest(5009, "u1", 3); }},
      {"SendTalkRightCancelRequest", 321, F({"9", "u1"}), kStatus,
       [](L& l) { return l.SendTalkRightCancelRequest(9, "u1", 0); }},
      {"SendTalkRightResetRequest", 322, F({"9"}), kStatus, [](L& l) { return l.SendTalkRightResetRequest(9); }},
      {"SendCommand319Request", 319, F({"5009"}), kZero,
       [](L& l) { return l.SendCommand319Request(5009, g_buffer, g_length); }},
      {"SendCommand542Request", 542, F({"u1"}), kStatus, [](L& l) { return l.SendCommand542Request("u1"); }},
      {"SendSharingStateQueryRequest", 430, F({"9"}), kCopy,
       [](L& l) { return l.SendSharingStateQueryRequest(9, g_buffer, g_length); }},
      {"SendSharingStateRequest", 431, F({"9", "u1|1920|1080|", "Sharing"}), kStatus,
       [](L& l) { return l.SendSharingStateRequest(9, "u1", 1920, 1080, "Sharing"); }},
      {"SendCommand410Request", 410, F({"u1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}),
       kStatus, [](L& l) { return l.SendCommand410Request("u1", kMedia); }},
      {"SendScreenSizeRequest", 751, F({"800", "600", "0", "0", "0", "", "", "", "", ""}), kStatus,
       [](L& l) { return l.SendScreenSizeRequest(800, 600); }},
      {"SendCommand750Request", 750, F({"u1"}), kCopy,
       [](L& l) { return l.SendCommand750Request("u1", g_buffer, g_length); }},
      {"SendUserKickRequest", 852, F({"u2"}), kStatus, [](L& l) { return l.SendUserKickRequest("u2"); }},
      {"SendDocumentShareRequest", 218, F({"9", "a.doc", "100", "own"}), kStatus,
       [](L& l) { return l.SendDocumentShareRequest(9, "a.doc", "100", "own"); }},
      {"SendDocumentCountRequest", 480, F({"9"}), kNumber, [](L& l) { return l.SendDocumentCountRequest(9); }},
      {"SendDocumentListPageRequest", 481, F({"9", "0", "100"}), kCopy,
       [](L& l) { return l.SendDocumentListPageRequest(9, 0, 100, g_buffer, g_length); }},
      {"SendDocumentListRequest", 225, F({"9"}), kCopy,
       [](L& l) { return l.SendDocumentListRequest(9, g_buffer, g_length); }},
      {"SendDocumentListByKindRequest", 723, F({"9", "n"}), kCopy,
       [](L& l) { return l.SendDocumentListByKindRequest(9, "n", g_buffer, g_length); }},
      {"SendDocumentDeleteRequest", 220, F({"9", "n"}), kStatus,
       [](L& l) { return l.SendDocumentDeleteRequest(9, "n"); }},
      {"SendDocumentRemoveRequest", 221, F({"9", "n"}), kStatus,
       [](L& l) { return l.SendDocumentRemoveRequest(9, "n"); }},
      {"SendDocumentClearRequest", 222, F({"9"}), kStatus, [](L& l) { return l.SendDocumentClearRequest(9); }},
      {"SendDocumentStateRequest", 223, F({"9", "n", "2"}), kStatus,
       [](L& l) { return l.SendDocumentStateRequest(9, "n", 2); }},
      {"SendDocumentUploadRequest", 240, F({"/p", "n"}), kStatus,
       [](L& l) { return l.SendDocumentUploadRequest("/p", "n"); }},
      {"SendDocumentPacketRequest", 224, "raw", kStatus, [](L& l) { return l.SendDocumentPacketRequest("raw", 3); }},
      {"SendCommand570Request", 570, "raw", kStatus, [](L& l) { return l.SendCommand570Request("raw", 3); }},
      {"SendCommand460Request", 460, F({"key"}), kStatus, [](L& l) { return l.SendCommand460Request("key"); }},
      {"SendSharedFileListRequest", 710, F({"9"}), kKeep,
       [](L& l) { return l.SendSharedFileListRequest(9, g_buffer, g_length); }},
      {"SendSharedFileAddRequest", 711, F({"u1", "2", "a", "b", "c"}), kStatus,
       [](L& l) { return l.SendSharedFileAddRequest("u1", 2, "a", "b", "c"); }},
      {"SendSharedFileRemoveRequest", 712, F({"u1", "2", "a"}), kStatus,
       [](L& l) { return l.SendSharedFileRemoveRequest("u1", 2, "a"); }},
      {"SendPlaybackStartRequest", 716, F({"9", "s", "0", "u1"}), kStatus,
       [](L& l) { return l.SendPlaybackStartRequest(9, "s", "u1"); }},
      {"SendPlaybackStopRequest", 717, F({"9"}), kStatus, [](L& l) { return l.SendPlaybackStopRequest(9); }},
      {"SendLiveStreamRequest", 790, F({"9", "s", ""}), kStatus,
       [](L& l) { return l.SendLiveStreamRequest(9, "s", ""); }},
      {"SendLiveRecordRequest", 791, F({"9", "s", "t"}), kStatus,
       [](L& l) { return l.SendLiveRecordRequest(9, "s", "t"); }},
      {"SendCommand794Request", 794, F({"1", "2", "a", "b", "3"}), kStatus,
       [](L& l) { return l.SendCommand794Request(1, 2, "a", "b", 3); }},
      {"SendCommand795Request", 795, F({"1", "2", "a", "b"}), kNumber,
       [](L& l) { return l.SendCommand795Request(1, 2, "a", "b"); }},
      {"SendScenarioStateRequest", 770, F({"9"}), kKeep,
       [](L& l) { return l.SendScenarioStateRequest(9, g_buffer, g_length); }},
      {"SendScenarioStartRequest", 771, F({"9", "u1", "T", "0", "T", "", ""}), kStatus,
       [](L& l) { return l.SendScenarioStartRequest(9, "u1", "T"); }},
      {"SendScenarioStopRequest", 773, F({"9"}), kStatus, [](L& l) { return l.SendScenarioStopRequest(9); }},
      {"SendSqlSelectRequest", 620, F({"SELECT 1", "1"}), kKeep,
       [](L& l) { return l.SendSqlSelectRequest("SELECT 1", 1, g_buffer, g_length); }},
      {"SendSqlExecuteRequest", 621, F({"DELETE"}), kStatus, [](L& l) { return l.SendSqlExecuteRequest("DELETE"); }},
      {"SendCommand98Request", 98, F({"L", "u1", "C"}), kValue,
       [](L& l) { return l.SendCommand98Request("L", "u1", g_text); }},
      {"SendCommand99Request", 99, F({"2024-01-01 10:00:00", "L", "u1", "E"}), kStatus,
       [](L& l) { return l.SendCommand99Request("2024-01-01 10:00:00", "L", "u1", 'E'); }},
      {"SendCommand543Request", 543, F({"T0", "CO", "a", "b", "c", "Al", "lecture", "d", "1"}), kValue,
       [](L& l) {
         // Sent as the first field, so it needs a known value before the call, independent of what
         // earlier rows did with the variable.
         g_text = "T0";
         // Seven arguments become nine fields: the expected body has lecture between Al and d, and
         // a closing 1, neither of which is passed in.
         return l.SendCommand543Request(g_text, "CO", "a", "b", "c", "Al", "d");
       }},
      {"SendLectureSessionRequest", 511, F({"a", "b", "c", "1", "0"}), kStatus,
       [](L& l) { return l.SendLectureSessionRequest("a", "b", "c", 1, 0); }},
      {"SendCommand162Request", 162, F({"9"}), kValue, [](L& l) { return l.SendCommand162Request(9, g_number); }},
      {"SendCommand163Request", 163, F({"9", "a", "b"}), kValue,
       [](L& l) { return l.SendCommand163Request(9, "a", "b", g_number); }},
      {"SendCommand166Request", 166, F({"4"}), kStatus, [](L& l) { return l.SendCommand166Request(4); }},
      {"SendCommand165Request", 165, F({"4", ""}), kStatus, [](L& l) { return l.SendCommand165Request(4); }},
      {"SendCommand504Request", 504, F({"9", "u1", "t", "S"}), kValue, [](L& l) {
         // A local is enough here, as only the request and the return value are checked. Its value
         // is the fourth field of the expected body.
         char state = 'S';
         // The form is kValue, so the empty reply makes the call return 0 even though the request
         // itself went out in full.
         return l.SendCommand504Request(9, "u1", "t", state);
       }},
      {"SendCommand755Request", 755, F({"9", "0", "t"}), kCopy,
       [](L& l) { return l.SendCommand755Request(9, "t", g_buffer, g_length); }},
      {"SendCommand756Request", 756, F({"4"}), kStatus, [](L& l) { return l.SendCommand756Request(4); }},
      {"SendCommand757Request", 757, F({"CO", "a", "b", "u1", "c", "3", "d", "e"}), kValue,
       [](L& l) { return l.SendCommand757Request("CO", "a", "b", "u1", "c", 3, "d", "e", g_text); }},
      {"SendCommand758Request", 758, F({"T0", "u1"}), kStatus, [](L& l) { return l.SendCommand758Request("T0", "u1"); }},
      {"SendCommand762Request", 762, F({"CO", "a", "b", "1", "c", "d", "e", "2", "44"}), kValue, [](L& l) {
         // Static, so the variable outlives the call, and for that reason it is not given its
         // value through an initialiser, which would take effect only the first time the lambda
         // runs.
         static int record;
         // Assigned on each run, so the last field is 44 even if the row is called again in the
         // same process, as happens with --gtest_repeat.
         record = 44;
         // The nine arguments map to nine fields in the same order, ending in the value of record.
         return l.SendCommand762Request("CO", "a", "b", 1, "c", "d", "e", 2, record);
       }},
      {"SendCommand763Request", 763, F({"CO", "a", "b", "9", "c", "CO", "2"}), kStatus,
       [](L& l) { return l.SendCommand763Request("CO", "a", "b", 9, "c", "CO", 2); }},
      {"SendCommand715Request", 715, F({"9"}), kKeep,
       [](L& l) { return l.SendCommand715Request(9, g_buffer, g_length); }},
      // Defined by the protocol, sent by no part of the client.
      {"SendCommand2Request", 2, F({"app"}), kCopy, [](L& l) { return l.SendCommand2Request("app", g_buffer, g_length); }},
      {"SendCommand16Request", 16, F({"a", "b", "c"}), kStatus, [](L& l) { return l.SendCommand16Request("a", "b", "c"); }},
      {"SendCommand17Request", 17, F({"a", "b", "c"}), kStatus, [](L& l) { return l.SendCommand17Request("a", "b", "c"); }},
      {"SendCommand18Request", 18, F({"a", "b"}), kStatus, [](L& l) { return l.SendCommand18Request("a", "b"); }},
      {"SendCommand19Request", 19, F({"1"}), kCopy, [](L& l) { return l.SendCommand19Request(1, g_buffer, g_length); }},
      {"SendCommand20Request", 20, F({"a"}), kCopy, [](L& l) { return l.SendCommand20Request("a", g_buffer, g_length); }},
      {"SendCommand21Request", 21, F({"a", "b"}), kCopy,
       [](L& l) { return l.SendCommand21Request("a", "b", g_buffer, g_length); }},
      {"SendCommand24Request", 24, F({"1"}), kValue, [](L& l) { return l.SendCommand24Request(1, g_number); }},
      {"SendCommand25Request", 25, F({"1", "2"}), kStatus, [](L& l) { return l.SendCommand25Request(1, 2); }},
      {"SendCommand28Request", 28, F({"a"}), kValue, [](L& l) { return l.SendCommand28Request("a", g_number); }},
      {"SendCommand29Request", 29, F({"1", "a"}), kStatus, [](L& l) { return l.SendCommand29Request(1, "a"); }},
      {"SendCommand36Request", 36, F({"3", "own", "sec", "Room", "1", "p", "10", "2"}), kValue,
       [](L& l) { return l.SendCommand36Request(kRoom, g_number, g_text); }},
      {"SendCommand39Request", 39, F({"1"}), kCopy, [](L& l) { return l.SendCommand39Request(1, g_buffer, g_length); }},
      {"SendCommand40Request", 40, F({"a", "b"}), kStatus, [](L& l) { return l.SendCommand40Request("a", "b"); }},
      {"SendCommand41Request", 41, F({"a", "b", "c"}), kStatus, [](L& l) { return l.SendCommand41Request("a", "b", "c"); }},
      {"SendCommand42Request", 42, F({"a", "b"}), kStatus, [](L& l) { return l.SendCommand42Request("a", "b"); }},
      {"SendCommand43Request", 43, F({"a"}), kCopy, [](L& l) { return l.SendCommand43Request("a", g_buffer, g_length); }},
      {"SendCommand44Request", 44, "", kCopy, [](L& l) { return l.SendCommand44Request(g_buffer, g_length); }},
      {"SendCommand47Request", 47, F({"a", "b", "1", "2", "3", "4", "5"}), kStatus,
       [](L& l) { return l.SendCommand47Request("a", "b", 1, 2, 3, 4, 5); }},
      {"SendCommand48Request", 48, F({"a", "b", "1"}), kCopy,
       [](L& l) { return l.SendCommand48Request("a", "b", 1, g_buffer, g_length); }},
      {"SendCommand49Request", 49, F({"a", "b"}), kCopy,
       [](L& l) { return l.SendCommand49Request("a", "b", g_buffer, g_length); }},
      {"SendCommand52Request", 52, "", kCopy, [](L& l) { return l.SendCommand52Request(g_buffer, g_length); }},
      {"SendCommand53Request", 53, "", kCopy, [](L& l) { return l.SendCommand53Request(g_buffer, g_length); }},
      {"SendCommand57Request", 57, F({"1", "2", "3", "4", "5", "6", "7"}), kStatus,
       [](L& l) { return l.SendCommand57Request("1", "2", "3", "4", "5", "6", "7"); }},
      {"SendCommand59Request", 59, F({"a", "b", "1", "c"}), kCopy,
       [](L& l) { return l.SendCommand59Request("a", "b", 1, "c", g_buffer, g_length); }},
      {"SendCommand63Request", 63, F({"a"}), kCopy, [](L& l) { return l.SendCommand63Request("a", g_buffer, g_length); }},
      {"SendCommand68Request", 68, F({"a", "b", "c"}), kStatus, [](L& l) { return l.SendCommand68Request("a", "b", "c"); }},
      {"SendCommand75Request", 75, F({"a"}), kValue, [](L& l) { return l.SendCommand75Request("a", g_number); }},
      {"SendCommand79Request", 79, "", kCopy, [](L& l) { return l.SendCommand79Request(g_buffer, g_length); }},
      {"SendCommand80Request", 80, F({"1", "a"}), kStatus, [](L& l) { return l.SendCommand80Request(1, "a"); }},
      {"SendCommand81Request", 81, F({"1", "a"}), kStatus, [](L& l) { return l.SendCommand81Request(1, "a"); }},
      {"SendCommand84Request", 84, F({"1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d"}), kStatus,
       [](L& l) { return l.SendCommand84Request(kEight, 9, kFour); }},
      {"SendCommand86Request", 86, F({"1", "2"}), kStatus, [](L& l) { return l.SendCommand86Request(1, 2); }},
      {"SendCommand87Request", 87, "", kCopy, [](L& l) { return l.SendCommand87Request(g_buffer, g_length); }},
      {"SendCommand93Request", 93, F({"a"}), kStatus, [](L& l) { return l.SendCommand93Request("a"); }},
      {"SendCommand101Request", 101, F({"Y"}), kStatus, [](L& l) { return l.SendCommand101Request('Y'); }},
      {"SendCommand103Request", 103, F({"a"}), kCopy,
       [](L& l) { return l.SendCommand103Request("a", g_buffer, g_length); }},
      {"SendCommand110Request", 110, F({"a", "b", "c", "d", "e"}), kValue, [](L& l) {
         // Each element becomes its own field ahead of d and e, so three texts and two single
         // arguments give the five fields a, b, c, d, e.
         static const V texts{"a", "b", "c"};
         // Takes both shared outputs. Of the two, the test compares g_number, which must still
         // hold its preset value once the empty reply has made the call return 0.
         return l.SendCommand110Request(texts, "d", "e", g_number, g_text);
       }},
      {"SendCommand112Request", 112, F({"1"}), kSent, [](L& l) { return l.SendCommand112Request(1); }},
      {"SendCommand120Request", 120, F({"Y"}), kCopy,
       [](L& l) { return l.SendCommand120Request('Y', g_buffer, g_length); }},
      {"SendCommand121Request", 121, F({"1"}), kCopy,
       [](L& l) { return l.SendCommand121Request(1, g_buffer, g_length); }},
      {"SendCommand122Request", 122, F({"Y"}), kValue, [](L& l) { return l.SendCommand122Request('Y', g_number); }},
      {"SendCommand168Request", 168, F({"a", "b", "1", "c", "d", "2", "e"}), kStatus,
       [](L& l) { return l.SendCommand168Request("a", "b", 1, "c", "d", 2, "e"); }},
      {"SendCommand174Request", 174, F({"a"}), kValue,
       [](L& l) { return l.SendCommand174Request("a", g_text, g_number); }},
      {"SendCommand209Request", 209, F({"Y"}), kCopy,
       [](L& l) { return l.SendCommand209Request('Y', g_buffer, g_length); }},
      {"SendCommand219Request", 219, F({"1"}), kCopy,
       [](L& l) { return l.SendCommand219Request(1, g_buffer, g_length); }},
      {"SendCommand229Request", 229, F({"1", "2"}), kCopy,
       [](L& l) { return l.SendCommand229Request(1, 2, g_buffer, g_length); }},
      {"SendCommand230Request", 230, F({"1"}), kValue, [](L& l) { return l.SendCommand230Request(1, g_number); }},
      {"SendCommand232Request", 232, F({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}), kStatus,
       [](L& l) { return l.SendCommand232Request(kMedia); }},
      {"SendCommand234Request", 234, "", kCopy, [](L& l) { return l.SendCommand234Request(g_buffer, g_length); }},
      {"SendCommand237Request", 237, "", kValue, [](L& l) { return l.SendCommand237Request(g_number); }},
      {"SendCommand238Request", 238, F({"1", "a", "b", "c", "2", "d", "3", "4", "5"}), kStatus,
       [](L& l) { return l.SendCommand238Request(1, "a", "b", "c", 2, "d", 3, 4, 5); }},
      {"SendCommand239Request", 239, "", kCopy, [](L& l) { return l.SendCommand239Request(g_buffer, g_length); }},
      {"SendCommand241Request", 241, "", kCopy, [](L& l) { return l.SendCommand241Request(g_buffer, g_length); }},
      {"SendCommand243Request", 243, F({"1", "a"}), kCopy,
       [](L& l) { return l.SendCommand243Request(1, "a", g_buffer, g_length); }},
      {"SendCommand244Request", 244, F({"1", "a"}), kStatus, [](L& l) { return l.SendCommand244Request(1, "a"); }},
      {"SendCommand245Request", 245, F({"1"}), kCopy,
       [](L& l) { return l.SendCommand245Request(1, g_buffer, g_length); }},
      {"SendCommand247Request", 247, F({"a"}), kCopy,
       [](L& l) { return l.SendCommand247Request("a", g_buffer, g_length); }},
      {"SendCommand248Request", 248, F({"a"}), kStatus, [](L& l) { return l.SendCommand248Request("a"); }},
      {"SendCommand249Request", 249, F({"a", "1", "2", "b"}), kStatus,
       [](L& l) { return l.SendCommand249Request("a", 1, 2, "b"); }},
      {"SendCommand250Request", 250, "", kCopy, [](L& l) { return l.SendCommand250Request(g_buffer, g_length); }},
      {"SendCommand251Request", 251, F({"a"}), kCopy,
       [](L& l) { return l.SendCommand251Request("a", g_buffer, g_length); }},
      {"SendCommand252Request", 252, F({"a"}), kCopy,
       [](L& l) { return l.SendCommand252Request("a", g_buffer, g_length); }},
      {"SendCommand253Request", 253, F({"a"}), kValue, [](L& l) {
         // The call takes two number arguments. This one is discarded when the lambda returns; the
         // check for untouched outputs is made on g_number.
         int second = 0;
         // An empty reply has neither number, so the expected return value is 0.
         return l.SendCommand253Request("a", g_number, second);
       }},
      {"SendCommand316Request", 316, F({"a"}), kCopy,
       [](L& l) { return l.SendCommand316Request("a", g_buffer, g_length); }},
      {"SendCommand400Request", 400, "", kCopy, [](L& l) { return l.SendCommand400Request(g_buffer, g_length); }},
      {"SendCommand401Request", 401, F({"1"}), kCopy,
       [](L& l) { return l.SendCommand401Request(1, g_buffer, g_length); }},
      {"SendCommand420Request", 420, "", kCopy, [](L& l) { return l.SendCommand420Request(g_buffer, g_length); }},
      {"SendCommand421Request", 421, F({"1", "a"}), kCopy,
       [](L& l) { return l.SendCommand421Request(1, "a", g_buffer, g_length); }},
      {"SendCommand422Request", 422, "", kCopy, [](L& l) { return l.SendCommand422Request(g_buffer, g_length); }},
      {"SendCommand423Request", 423, F({"1", "a"}), kCopy,
       [](L& l) { return l.SendCommand423Request(1, "a", g_buffer, g_length); }},
      {"SendCommand424Request", 424, F({"1", "a"}), kCopy,
       [](L& l) { return l.SendCommand424Request(1, "a", g_buffer, g_length); }},
      {"SendCommand425Request", 425, "text", kStatus, [](L& l) { return l.SendCommand425Request("text"); }},
      {"SendCommand426Request", 426, "text", kStatus, [](L& l) { return l.SendCommand426Request("text"); }},
      {"SendCommand427Request", 427, "text", kStatus, [](L& l) { return l.SendCommand427Request("text"); }},
      {"SendCommand428Request", 428, "text", kStatus, [](L& l) { return l.SendCommand428Request("text"); }},
      {"SendCommand502Request", 502, F({"1", "2", "a", "b", "c", "d", "e"}), kStatus,
       [](L& l) { return l.SendCommand502Request(1, 2, "a", "b", "c", "d", "e"); }},
      {"SendCommand530Request", 530, F({"a", "1"}), kValue, [](L& l) { return l.SendCommand530Request("a", 1, g_number); }},
      {"SendCommand560Request", 560, F({"a"}), kCopy,
       [](L& l) { return l.SendCommand560Request("a", g_buffer, g_length); }},
      {"SendCommand561Request", 561, "a\x02" "b\x02" "c\x02" "d\x02", kStatus,
       [](L& l) { return l.SendCommand561Request("a", "b", "c", "d"); }},
      {"SendCommand700Request", 700, F({"u1", "pw"}), kStatus, [](L& l) { return l.SendCommand700Request("u1", "pw"); }},
      {"SendCommand703Request", 703, F({"a", "b"}), kStatus, [](L& l) { return l.SendCommand703Request("a", "b"); }},
      {"SendCommand720Request", 720, F({"1", "2"}), kStatus, [](L& l) { return l.SendCommand720Request(1, 2); }},
      {"SendCommand771Request", 771, F({"1", "a"}), kStatus, [](L& l) { return l.SendCommand771Request(1, "a"); }},
      {"SendCommand777Request", 777, F({"1"}), kCopy,
       [](L& l) { return l.SendCommand777Request(1, g_buffer, g_length); }},
      {"SendCommand779Request", 779, F({"1", "a", "2", "b", "c", "d"}), kStatus,
       [](L& l) { return l.SendCommand779Request(1, "a", 2, "b", "c", "d"); }},
      {"SendCommand781Request", 781, F({"1", "2", "a", "b"}), kStatus,
       [](L& l) { return l.SendCommand781Request(1, 2, "a", "b"); }},
  };
  return rows;
}

// Runs each row through the same cycle: script a reply, preset the outputs, call, take the
// recorded request, compare. The last step turns the question round and asks whether the catalogue
// holds a request that no row covers. Mismatches in content are reported with EXPECT, so one run
// can list several wrong rows.
TEST(RequestCatalogue, EveryRowSendsItsExactBodyAndReadsItsForm) {
  // Must come before the calls, because the room rows expect the password of kRoom as the plain
  // field p. With the option on, the digest would take its place and those bodies would no longer
  // match.
  TheServerOptions().SetNamedOption(server_options::Named::Md5RoomPassword, 0);
  // One fake serves all rows, so requests recorded for one row have to be removed before the next
  // is checked.
  FakeServerLink fake;
  // Collects row names for the coverage check after the loop. Being a set, it holds a repeated
  // name once, so two rows of the same name do not disturb that check.
  std::set<std::string> tested;
  for (const Row& row : Rows()) {
    // Adds the row's name to each failure reported until the end of this pass. Without it a failed
    // comparison would show only the values, since all rows share the same source lines.
    SCOPED_TRACE(row.name);
    // Recorded before the call, so a row with wrong bytes is reported for those bytes and not a
    // second time as missing from the table.
    tested.insert(row.name);
    // The reply has to be ready before the call, because the member's return value is worked out
    // from it. Every row gets the same reply, so differences in the outcome come from the member
    // and not from the script.
    fake.Script(kServerStatusSuccess, "");
    // Any value other than 0 would do: afterwards 77 means the length was left alone and 0 means
    // it was written, which is how kKeep and kZero are told apart.
    g_length = 77;
    // Neither 0 nor a likely result, so that even an output cleared to 0 on failure is noticed.
    g_number = -5;
    const int result = row.call(fake.link);
    // ASSERT and not EXPECT, because back() on the next line needs at least one element. A failure
    // ends the whole test here, leaving out the remaining rows and the coverage check. A member
    // that sent two requests would fail here too.
    ASSERT_EQ(fake.Sent().size(), 1u) << "one request per call";
    // Held by value, since the list it comes from is cleared on the next line and a reference into
    // it would be left dangling.
    const SentRequest sent = fake.Sent().back();
    // Done before the comparisons so that the next row starts from an empty list; otherwise the
    // second row would already count two requests and stop the test.
    fake.Clear();
    EXPECT_EQ(sent.command, row.command);
    // This is the status in the request the client sends, which is 1 for every row. It is separate
    // from the status 2 of the scripted reply.
    EXPECT_EQ(sent.status, 1);
    // The expected string carries its own length, so zero bytes count like any others: the four
    // bytes 00 01 02 z of SendRoomStateRequest are compared in full and not cut off at the first.
    EXPECT_EQ(sent.body, row.body);
    // There is no default label, so compilers that warn about unhandled enumerators can point out
    // a new form. Without a case of its own, such a form would have its request checked but not
    // its result.
    switch (row.form) {
      case kStatus:
      case kValueMayLack:
      // Three forms share this check because they agree for a successful empty reply; they would
      // differ for other replies, which this test does not script.
      case kSent: EXPECT_EQ(result, 1); break;
      case kValue:
      case kCopy:
      case kBodyText:
      // The 0 means failure for the first three forms but is the number read for kNumber. The test
      // compares the value alike in both cases.
      case kNumber: EXPECT_EQ(result, 0); break;
      case kKeep:
        EXPECT_EQ(result, 1);
        // The return value alone would not separate this form from kZero; the preset 77 still
        // being there does.
        EXPECT_EQ(g_length, 77);
        break;
      case kZero:
        EXPECT_EQ(result, 1);
        // Shows that the member really wrote the length, as it held 77 before the call.
        EXPECT_EQ(g_length, 0);
        break;
    }
    // Limited to kValue, the form that promises to leave its outputs alone on failure. For rows
    // that write to g_text or a local instead, such as SendCompanyInfoRequest, the check holds
    // simply because g_number is not passed to the call.
    if (row.form == kValue) {
      EXPECT_EQ(g_number, -5) << "a failed value request leaves its out-parameters";
    }
  }
  // Makes the table keep up with the catalogue: a request added there without a row here fails by
  // name, and so does one whose row is misspelled. The name is streamed explicitly because the
  // trace from the loop has ended by now. The check runs one way only; a row with no entry in the
  // catalogue is not reported.
  for (const request::RequestRow& row : request::Catalogue()) EXPECT_TRUE(tested.count(row.name)) << row.name;
}

}  // namespace
