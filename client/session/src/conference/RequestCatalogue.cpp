// The rows of the request catalogue: every command the client can ask the
// conference server, with its body fields in order and its reply form. The
// texts of the status rules are the system's own and are shown to the user.
#include "RequestCatalogue.h"

#include <cstring>

namespace request {

namespace {

using B = BodyForm;
using R = ReplyForm;
using O = StatusOutcome;
using D = PasswordDigest;

// One wording serves three cases: the rule for status 3, a row's noReplyText and a row's
// tooFewFieldsText. An edit here changes the message in all of them.
constexpr const char* kNoResponse = "No response from server.";

// Used by commands 9, 10, 14 and 700. Each rule pairs a status code with an outcome and the text
// for the user. Codes 13 and 14 keep an ID problem apart from a password problem, while code 3
// shares its text with the rows' noReplyText.
constexpr StatusRule kSignIn[] = {
    {3, O::Fail, kNoResponse},
    {13, O::Fail, "Please check the User ID."},
    {14, O::Fail, "Please check the Password."},
};
// The three rules of kSignIn and two more, written out again because a row names a single table. A
// change to the texts of 3, 13 or 14 has to be made in both places. Commands 140 and 231 use it,
// and both also read one number from the reply.
constexpr StatusRule kCompanySignIn[] = {
    {3, O::Fail, kNoResponse},
    {13, O::Fail, "Please check the User ID."},
    {14, O::Fail, "Please check the Password."},
    {90, O::Fail, "Company code is not registered. Please contact system administrator."},
    {91, O::Fail, "Maximum user count has been reached. You cannot login at this moment."},
};
// Used by command 50 only. A table can list successes as well as failures: 41 counts as entered
// and needs no text, while 3 and 42 fail, each with its own message.
constexpr StatusRule kRoomEntry[] = {
    {3, O::Fail, "Failed to enter the room."},
    {41, O::Success},
    {42, O::Fail, "This room is full. Please try again later"},
};
// Used by command 314. The first text says that the user's information could not be confirmed and
// that the administrator should be asked if this goes on; the second says that the user is not
// registered. They are shown as they stand, so the file must be saved in an encoding that keeps
// the Korean characters.
constexpr StatusRule kUserVerification[] = {
    {3, O::Fail, "사용자 정보가 확인되지 않았습니다. 계속해서 이 문제가 발생하면 관리자에게 문의 바랍니다."},
    {12, O::Fail, "등록되지 않은 사용자입니다. 관리자에게 문의 바랍니다."},
};
// For commands 127, 796 and 851, status 100 is a success that brings no data. These rows normally
// copy a reply body out, so their callers must be ready for a request that succeeded and left
// nothing to parse.
constexpr StatusRule kNoData100[] = {{100, O::SuccessNoData}};
// The same outcome under another code, used by command 43 only. The code for "no data" differs
// between commands, so the two rules cannot be merged into one shared table.
constexpr StatusRule kNoData31[] = {{31, O::SuccessNoData}};
// Used by command 530, which otherwise reads its number from the reply. Status 103 is a success as
// well, and the rule itself supplies the number 10000.
constexpr StatusRule kValue103[] = {{103, O::SuccessWithValue, "", 10000}};
// Fails without a text of its own. Command 228 uses it together with successUnlessListed; the push
// handler for a user who signed in sends that request and leaves the directory alone when it
// fails.
constexpr StatusRule kFailsOn3[] = {{3, O::Fail}};
// Used by command 16 only. Codes 11 and 12 are opposites: the ID is already taken, or it is not
// there yet. The order of the rules does not follow the numbers.
constexpr StatusRule kRegistration[] = {
    {11, O::Fail, "The user ID has already been registered."},
    {12, O::Fail, "The User ID has not yet been registered."},
    {3, O::Fail, kNoResponse},
};

// The sign-in user record: id, password, first and last name, gender,
// e-mail, phone, language, country, state, city or town, comment.
#define USER_RECORD "ttttcttttttt"

// In fields, one letter stands for each argument: n number, o number left out when 0, t text, c
// character, r raw bytes, l list of texts. passwordField counts from 0, so 1 is the second field.
// Names must be unique because FindRow returns the first match, but commands may repeat: 124 has
// three rows, taking one, two or three texts. USER_RECORD is joined to a following literal by the
// compiler, so command 231 has 13 fields where command 10 has 12. Designated initialisers must
// keep the order in which the members are declared.
const RequestRow kRows[] = {
    // ----- Sign-in and identity
    {.name = "SendServerOptionsRequest", .command = 315, .fields = "t", .reply = R::CopyOutMayBeEmptyZeroed,
     .sentWhileConnecting = true},
    {.name = "SendLoginRequest", .command = 10, .fields = USER_RECORD, .statuses = kSignIn, .noReplyText = kNoResponse,
     .digest = D::WhenOptionOn, .passwordField = 1},
    {.name = "SendAlternateLoginRequest", .command = 9, .fields = USER_RECORD, .statuses = kSignIn,
     .noReplyText = kNoResponse, .digest = D::WhenOptionOn, .passwordField = 1},
    {.name = "SendPasswordLoginRequest", .command = 14, .fields = "tt", .statuses = kSignIn, .noReplyText = kNoResponse,
     .digest = D::WhenOptionOnAndAsked, .passwordField = 1},
    {.name = "SendCompanyLoginRequest", .command = 140, .fields = "ttn", .reply = R::Value, .values = "n",
     .statuses = kCompanySignIn, .noReplyText = kNoResponse, .tooFewFieldsText = kNoResponse,
     .digest = D::WhenOptionOn, .passwordField = 1},
    {.name = "SendExtendedLoginRequest", .command = 231, .fields = USER_RECORD "t", .reply = R::Value, .values = "n",
     .statuses = kCompanySignIn, .noReplyText = kNoResponse, .tooFewFieldsText = kNoResponse,
     .digest = D::WhenOptionOn, .passwordField = 1},
    {.name = "SendLoginStateRequest", .command = 143, .fields = "t"},
    {.name = "SendNetworkAddressRequest", .command = 173, .fields = "tnttn"},
    {.name = "SendDeviceStateRequest", .command = 15, .fields = "ccct"},
    {.name = "SendUserAliasRequest", .command = 34, .fields = "t", .reply = R::Value, .values = "t", .minFields = 0},
    {.name = "SendAliasChangeRequest", .command = 22, .fields = "t"},
    {.name = "SendPasswordChangeRequest", .command = 95, .fields = "tt", .digest = D::WhenOptionOn, .passwordField = 1},
    {.name = "SendUserTypeRequest", .command = 124, .fields = "t"},
    {.name = "SendUserTypeForUserRequest", .command = 124, .fields = "tt"},
    {.name = "SendUserTypeWithCodeRequest", .command = 124, .fields = "ttt"},
    {.name = "SendUserTypeQueryRequest", .command = 125, .fields = "t", .reply = R::Value, .values = "t",
     .minFields = 0},
    {.name = "SendCommand471Request", .command = 471, .fields = "c"},
    {.name = "SendCommand722Request", .command = 722, .fields = "t", .reply = R::Value, .values = "t"},
    {.name = "SendCompanyInfoRequest", .command = 541, .fields = "n", .reply = R::Value, .values = "t"},
    {.name = "SendCommand314Request", .command = 314, .fields = "t", .statuses = kUserVerification},
    {.name = "SendUserInfoRegisterRequest", .command = 310, .fields = "nttnntn"},
    {.name = "SendCommand311Request", .command = 311, .fields = "n"},
    {.name = "SendCommand312Request", .command = 312, .fields = ""},
    {.name = "SendCommand313Request", .command = 313, .fields = ""},

    // ----- Account data, directory and balances
    {.name = "SendServerTimeRequest", .command = 177, .fields = "", .reply = R::CopyOutMayBeEmptyZeroed},
    {.name = "SendUserCountRequest", .command = 226, .fields = "", .reply = R::Value, .values = "n"},
    {.name = "SendUserListPageRequest", .command = 227, .fields = "cnn", .reply = R::CopyOut},
    {.name = "SendCommand680Request", .command = 680, .fields = "n", .reply = R::CopyOutMayBeEmpty},
    {.name = "SendUserMailRequest", .command = 100, .fields = "t", .reply = R::CopyOut},
    {.name = "SendCommand62Request", .command = 62, .fields = "t", .reply = R::CopyOut},
    {.name = "SendCommand236Request", .command = 236, .fields = "tn", .reply = R::Value, .values = "n"},
    {.name = "SendCommand136Request", .command = 136, .fields = "nt"},
    {.name = "SendCommand137Request", .command = 137, .fields = "nttttn"},
    {.name = "SendCommand228Request", .command = 228, .fields = "t", .reply = R::CopyOut, .statuses = kFailsOn3,
     .successUnlessListed = true},
    {.name = "SendCommand235Request", .command = 235, .fields = "t", .reply = R::CopyOut},
    {.name = "SendCommand740Request", .command = 740, .fields = "t", .reply = R::CopyOut},
    {.name = "SendCommand506Request", .command = 506, .fields = "t", .reply = R::CopyOut},
    {.name = "SendCommand741Request", .command = 741, .fields = "ttnt"},
    {.name = "SendRemainingPointsRequest", .command = 505, .fields = "t", .reply = R::Value, .values = "n",
     .minFields = 2},
    {.name = "SendCommand510Request", .command = 510, .fields = "ttn", .reply = R::BodyText},
    {.name = "SendCommand701Request", .command = 701, .fields = "t", .reply = R::Value, .values = "n"},
    {.name = "SendCommand702Request", .command = 702, .fields = "ttntt", .reply = R::BodyText},

    // ----- Room list and groups
    {.name = "SendGroupListRequest", .command = 91, .fields = "", .reply = R::CopyOutMayBeEmptyZeroed},
    {.name = "SendGroupRoomsRequest", .command = 92, .fields = "n", .reply = R::CopyOut},
    {.name = "SendRoomListRequest", .command = 38, .fields = "n", .reply = R::CopyOut},
    {.name = "SendRoomUserCountRequest", .command = 113, .fields = "n", .reply = R::Value, .values = "n"},
    {.name = "SendSubRoomListRequest", .command = 796, .fields = "n", .reply = R::CopyOut, .statuses = kNoData100},
    {.name = "SendCommand797Request", .command = 797, .fields = "nt"},
    {.name = "SendGroupCreateRequest", .command = 550, .fields = "tt", .reply = R::Value, .values = "n"},
    {.name = "SendGroupUpdateRequest", .command = 551, .fields = "ntt"},
    {.name = "SendGroupDeleteRequest", .command = 552, .fields = "n"},

    // ----- Creating, changing and deleting rooms
    {.name = "SendRoomCreateRequest", .command = 36, .fields = "ntttntnnnntn", .reply = R::Value, .values = "n"},
    {.name = "SendRoomUpdateRequest", .command = 45, .fields = "nntntnnnnt"},
    {.name = "SendRoomDeleteRequest", .command = 37, .fields = "nn"},
    {.name = "SendCommand503Request", .command = 503, .fields = "n"},
    {.name = "SendCommand72Request", .command = 72, .fields = "nnnn"},
    {.name = "SendCommand501Request", .command = 501, .fields = "nnttttt"},
    {.name = "SendCommand500Request", .command = 500, .fields = "n", .reply = R::CopyOut},
    {.name = "SendCommand681Request", .command = 681, .fields = "", .reply = R::CopyOutMayBeEmpty},

    // ----- Entering and leaving a room
    {.name = "SendCommand540Request", .command = 540, .fields = "n", .reply = R::Value, .values = "t"},
    {.name = "SendCommand761Request", .command = 761, .fields = "ttnc"},
    {.name = "SendRoomEnterRequest", .command = 50, .fields = "ntttn", .statuses = kRoomEntry},
    {.name = "SendRoomLeaveRequest", .command = 51, .fields = "nt"},
    {.name = "SendCommand46Request", .command = 46, .fields = "n"},
    {.name = "SendCommand507Request", .command = 507, .fields = "tntn"},
    {.name = "SendRoomUserListRequest", .command = 175, .fields = "n", .reply = R::CopyOutMayBeEmptyZeroed},
    {.name = "SendCommand508Request", .command = 508, .fields = "n", .reply = R::CopyOut},
    {.name = "SendCommand176Request", .command = 176, .fields = "t", .reply = R::CopyOut},
    {.name = "SendCommand509Request", .command = 509, .fields = "t", .reply = R::CopyOut},
    {.name = "SendRoomPositionsRequest", .command = 26, .fields = "n", .reply = R::CopyOut},
    {.name = "SendRoomStateQueryRequest", .command = 127, .fields = "n", .reply = R::CopyOut, .statuses = kNoData100},
    {.name = "SendRoomStateRequest", .command = 114, .fields = "r", .body = B::Raw},
    {.name = "SendCommand412Request", .command = 412, .fields = "n", .reply = R::CopyOut},
    {.name = "SendCommand71Request", .command = 71, .fields = "n", .reply = R::CopyOut},
    {.name = "SendCommand571Request", .command = 571, .fields = "", .reply = R::CopyOutMayBeEmpty},
    {.name = "SendCommand742Request", .command = 742, .fields = "", .reply = R::CopyOut},
    {.name = "SendCommand778Request", .command = 778, .fields = "nn", .reply = R::CopyOutMayBeEmpty},
    {.name = "SendRoomMediaRequest", .command = 851, .fields = "t", .reply = R::CopyOut, .statuses = kNoData100},

    // ----- User messages, rights, sharing and reports
    {.name = "SendUserMessageRequest", .command = 60, .fields = "r", .body = B::Raw},
    {.name = "SendUserDataMessageRequest", .command = 60, .fields = "r", .body = B::Raw},
    {.name = "SendTalkRightGrantRequest", .command = 320, .fields = "nto"},
    {.name = "SendTalkRightCancelRequest", .command = 321, .fields = "nto"},
    {.name = "SendTalkRightResetRequest", .command = 322, .fields = "n"},
    {.name = "SendCommand319Request", .command = 319, .fields = "n", .reply = R::CopyOutMayBeEmptyZeroed},
    {.name = "SendCommand542Request", .command = 542, .fields = "t"},
    {.name = "SendSharingStateQueryRequest", .command = 430, .fields = "n", .reply = R::CopyOut},
    {.name = "SendSharingStateRequest", .command = 431, .fields = "ntt"},
    {.name = "SendCommand410Request", .command = 410, .fields = "tnnnnnnnnnnnnn"},
    {.name = "SendScreenSizeRequest", .command = 751, .fields = "nnnnnttttt"},
    {.name = "SendCommand750Request", .command = 750, .fields = "t", .reply = R::CopyOut},
    {.name = "SendUserKickRequest", .command = 852, .fields = "t"},

    // ----- Documents and shared files
    {.name = "SendDocumentShareRequest", .command = 218, .fields = "nttt"},
    {.name = "SendDocumentCountRequest", .command = 480, .fields = "n", .reply = R::Value, .values = "n"},
    {.name = "SendDocumentListPageRequest", .command = 481, .fields = "nnn", .reply = R::CopyOut},
    {.name = "SendDocumentListRequest", .command = 225, .fields = "n", .reply = R::CopyOut},
    {.name = "SendDocumentListByKindRequest", .command = 723, .fields = "nt", .reply = R::CopyOut},
    {.name = "SendDocumentDeleteRequest", .command = 220, .fields = "nt"},
    {.name = "SendDocumentRemoveRequest", .command = 221, .fields = "nt"},
    {.name = "SendDocumentClearRequest", .command = 222, .fields = "n"},
    {.name = "SendDocumentStateRequest", .command = 223, .fields = "ntn"},
    {.name = "SendDocumentUploadRequest", .command = 240, .fields = "tt"},
    {.name = "SendDocumentPacketRequest", .command = 224, .fields = "r", .body = B::Raw},
    {.name = "SendCommand570Request", .command = 570, .fields = "r", .body = B::Raw},
    {.name = "SendCommand460Request", .command = 460, .fields = "t"},
    {.name = "SendSharedFileListRequest", .command = 710, .fields = "n", .reply = R::CopyOutMayBeEmpty},
    {.name = "SendSharedFileAddRequest", .command = 711, .fields = "tnttt"},
    {.name = "SendSharedFileRemoveRequest", .command = 712, .fields = "tnt"},

    // ----- Playback, live stream and virtual studio
    {.name = "SendPlaybackStartRequest", .command = 716, .fields = "ntnt"},
    {.name = "SendPlaybackStopRequest", .command = 717, .fields = "n"},
    {.name = "SendLiveStreamRequest", .command = 790, .fields = "ntt"},
    {.name = "SendLiveRecordRequest", .command = 791, .fields = "ntt"},
    {.name = "SendCommand794Request", .command = 794, .fields = "nnttn"},
    {.name = "SendCommand795Request", .command = 795, .fields = "nntt", .reply = R::Value, .values = "n"},
    {.name = "SendScenarioStateRequest", .command = 770, .fields = "n", .reply = R::CopyOutMayBeEmpty},
    {.name = "SendScenarioStartRequest", .command = 771, .fields = "nttnttt"},
    {.name = "SendScenarioStopRequest", .command = 773, .fields = "n"},

    // ----- Statements run by the server
    {.name = "SendSqlSelectRequest", .command = 620, .fields = "tn", .reply = R::CopyOutMayBeEmpty},
    {.name = "SendSqlExecuteRequest", .command = 621, .fields = "t"},

    // ----- Lecture and attendance
    {.name = "SendCommand98Request", .command = 98, .fields = "ttc", .reply = R::Value, .values = "t"},
    {.name = "SendCommand99Request", .command = 99, .fields = "tttc"},
    {.name = "SendCommand543Request", .command = 543, .fields = "ttttttttn", .reply = R::Value, .values = "t"},
    {.name = "SendLectureSessionRequest", .command = 511, .fields = "tttnn"},
    {.name = "SendCommand162Request", .command = 162, .fields = "n", .reply = R::Value, .values = "n"},
    {.name = "SendCommand163Request", .command = 163, .fields = "ntt", .reply = R::Value, .values = "n"},
    {.name = "SendCommand166Request", .command = 166, .fields = "n"},
    {.name = "SendCommand165Request", .command = 165, .fields = "nt"},
    {.name = "SendCommand504Request", .command = 504, .fields = "nttc", .reply = R::Value, .values = "n"},
    {.name = "SendCommand755Request", .command = 755, .fields = "nnt", .reply = R::CopyOut},
    {.name = "SendCommand756Request", .command = 756, .fields = "n"},
    {.name = "SendCommand757Request", .command = 757, .fields = "tttttntt", .reply = R::Value, .values = "t"},
    {.name = "SendCommand758Request", .command = 758, .fields = "tt"},
    {.name = "SendCommand762Request", .command = 762, .fields = "tttntttnn", .reply = R::Value, .values = "n"},
    {.name = "SendCommand763Request", .command = 763, .fields = "tttnttn"},
    {.name = "SendCommand715Request", .command = 715, .fields = "n", .reply = R::CopyOutMayBeEmpty},

    // ----- Defined by the protocol, sent by no part of the client
    {.name = "SendCommand2Request", .command = 2, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand16Request", .command = 16, .fields = "ttt", .statuses = kRegistration, .called = false},
    {.name = "SendCommand17Request", .command = 17, .fields = "ttt", .called = false},
    {.name = "SendCommand18Request", .command = 18, .fields = "tt", .called = false},
    {.name = "SendCommand19Request", .command = 19, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand20Request", .command = 20, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand21Request", .command = 21, .fields = "tt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand24Request", .command = 24, .fields = "n", .reply = R::Value, .values = "n", .called = false},
    {.name = "SendCommand25Request", .command = 25, .fields = "nn", .called = false},
    {.name = "SendCommand28Request", .command = 28, .fields = "t", .reply = R::Value, .values = "n", .called = false},
    {.name = "SendCommand29Request", .command = 29, .fields = "nt", .called = false},
    {.name = "SendCommand36Request", .command = 36, .fields = "ntttntnn", .reply = R::Value, .values = "nt",
     .called = false},
    {.name = "SendCommand39Request", .command = 39, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand40Request", .command = 40, .fields = "tt", .called = false},
    {.name = "SendCommand41Request", .command = 41, .fields = "ttt", .called = false},
    {.name = "SendCommand42Request", .command = 42, .fields = "tt", .called = false},
    {.name = "SendCommand43Request", .command = 43, .fields = "t", .reply = R::CopyOut, .statuses = kNoData31,
     .called = false},
    {.name = "SendCommand44Request", .command = 44, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand47Request", .command = 47, .fields = "ttnnnnn", .called = false},
    {.name = "SendCommand48Request", .command = 48, .fields = "ttn", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand49Request", .command = 49, .fields = "tt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand52Request", .command = 52, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand53Request", .command = 53, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand57Request", .command = 57, .fields = "ttttttt", .called = false},
    {.name = "SendCommand59Request", .command = 59, .fields = "ttnt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand63Request", .command = 63, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand68Request", .command = 68, .fields = "ttt", .called = false},
    {.name = "SendCommand75Request", .command = 75, .fields = "t", .reply = R::Value, .values = "n", .called = false},
    {.name = "SendCommand79Request", .command = 79, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand80Request", .command = 80, .fields = "nt", .called = false},
    {.name = "SendCommand81Request", .command = 81, .fields = "nt", .called = false},
    {.name = "SendCommand84Request", .command = 84, .fields = "ttttttttntttt", .called = false},
    {.name = "SendCommand86Request", .command = 86, .fields = "nn", .called = false},
    {.name = "SendCommand87Request", .command = 87, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand93Request", .command = 93, .fields = "t", .called = false},
    {.name = "SendCommand101Request", .command = 101, .fields = "c", .called = false},
    {.name = "SendCommand103Request", .command = 103, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand110Request", .command = 110, .fields = "ltt", .reply = R::Value, .values = "nt",
     .called = false},
    {.name = "SendCommand112Request", .command = 112, .fields = "n", .reply = R::Sent, .called = false},
    {.name = "SendCommand120Request", .command = 120, .fields = "c", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand121Request", .command = 121, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand122Request", .command = 122, .fields = "c", .reply = R::Value, .values = "n", .called = false},
    {.name = "SendCommand168Request", .command = 168, .fields = "ttnttnt", .called = false},
    {.name = "SendCommand174Request", .command = 174, .fields = "t", .reply = R::Value, .values = "tn",
     .called = false},
    {.name = "SendCommand209Request", .command = 209, .fields = "c", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand219Request", .command = 219, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand229Request", .command = 229, .fields = "nn", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand230Request", .command = 230, .fields = "n", .reply = R::Value, .values = "n", .called = false},
    {.name = "SendCommand232Request", .command = 232, .fields = "nnnnnnnnnnnnn", .called = false},
    {.name = "SendCommand234Request", .command = 234, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand237Request", .command = 237, .fields = "", .reply = R::Value, .values = "n", .called = false},
    {.name = "SendCommand238Request", .command = 238, .fields = "ntttntnnn", .called = false},
    {.name = "SendCommand239Request", .command = 239, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand241Request", .command = 241, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand243Request", .command = 243, .fields = "nt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand244Request", .command = 244, .fields = "nt", .called = false},
    {.name = "SendCommand245Request", .command = 245, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand247Request", .command = 247, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand248Request", .command = 248, .fields = "t", .called = false},
    {.name = "SendCommand249Request", .command = 249, .fields = "tnnt", .called = false},
    {.name = "SendCommand250Request", .command = 250, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand251Request", .command = 251, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand252Request", .command = 252, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand253Request", .command = 253, .fields = "t", .reply = R::Value, .values = "nn",
     .called = false},
    {.name = "SendCommand316Request", .command = 316, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand400Request", .command = 400, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand401Request", .command = 401, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand420Request", .command = 420, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand421Request", .command = 421, .fields = "nt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand422Request", .command = 422, .fields = "", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand423Request", .command = 423, .fields = "nt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand424Request", .command = 424, .fields = "nt", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand425Request", .command = 425, .fields = "t", .body = B::SingleText, .called = false},
    {.name = "SendCommand426Request", .command = 426, .fields = "t", .body = B::SingleText, .called = false},
    {.name = "SendCommand427Request", .command = 427, .fields = "t", .body = B::SingleText, .called = false},
    {.name = "SendCommand428Request", .command = 428, .fields = "t", .body = B::SingleText, .called = false},
    {.name = "SendCommand502Request", .command = 502, .fields = "nnttttt", .called = false},
    {.name = "SendCommand530Request", .command = 530, .fields = "tn", .reply = R::Value, .values = "n",
     .statuses = kValue103, .called = false},
    {.name = "SendCommand560Request", .command = 560, .fields = "t", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand561Request", .command = 561, .fields = "tttt", .body = B::EveryFieldEnds, .called = false},
    {.name = "SendCommand700Request", .command = 700, .fields = "tt", .statuses = kSignIn, .noReplyText = kNoResponse,
     .called = false},
    {.name = "SendCommand703Request", .command = 703, .fields = "tt", .called = false},
    {.name = "SendCommand720Request", .command = 720, .fields = "nn", .called = false},
    {.name = "SendCommand771Request", .command = 771, .fields = "nt", .called = false},
    {.name = "SendCommand777Request", .command = 777, .fields = "n", .reply = R::CopyOut, .called = false},
    {.name = "SendCommand779Request", .command = 779, .fields = "ntnttt", .called = false},
    {.name = "SendCommand781Request", .command = 781, .fields = "nntt", .called = false},
};

#undef USER_RECORD

bool IsSeparatorFree(std::string_view text) {
  // The bytes 0x01 and 0x02 separate fields, so a text holding one of them would split into two
  // fields at the receiver; the zero byte is refused as well. The length 3 is needed because the
  // set begins with a zero byte: without it the view would be empty and every text would pass.
  return text.find_first_of(std::string_view("\0\x01\x02", 3)) == std::string_view::npos;
}

// Appends bytes to a bounded body; remembers when they did not fit.
class BodyWriter {
 public:
  // Borrows the caller's buffer and does not own it; the buffer must outlive the writer and hold
  // at least capacity bytes.
  BodyWriter(char* out, int capacity) : out_(out), capacity_(capacity) {}
  void Put(std::string_view bytes) {
    // Compared with the room that is left, so the sum of both lengths is never formed. With
    // capacity 4, "ab" and 0x01 take three bytes; "cd" then needs 2 with only 1 left and is
    // refused whole, not cut.
    if (overflow_ || static_cast<int>(bytes.size()) > capacity_ - length_) {
      // Stays set. A later, shorter piece might still fit, but writing it would leave a gap in the
      // body, so nothing more is accepted after the first refusal.
      overflow_ = true;
      return;
    }
    // No terminating zero is added. The body is a counted run of bytes, and its length comes from
    // Result.
    std::memcpy(out_ + length_, bytes.data(), bytes.size());
    length_ += static_cast<int>(bytes.size());
  }
  // The view refers to the parameter, which lives until the inner Put has copied it. Going through
  // that overload gives single separators the same bounds check as texts.
  void Put(char byte) { Put(std::string_view(&byte, 1)); }
  // Checked once at the end, so the callers of Put need not test each piece. An empty body gives
  // 0, which differs from the -1 of an overflow.
  int Result() const { return overflow_ ? -1 : length_; }

 private:
  char* out_;
  int capacity_;
  int length_ = 0;
  bool overflow_ = false;
};

// Links the letters of a row to the kinds of argument. A new letter needs a case here; until it
// has one, WriteBody refuses every request that uses it.
bool KindMatches(char kind, FieldArg::Kind given) {
  switch (kind) {
    // Both letters take a number. They differ only in WriteBody, where an 'o' of 0 is left out and
    // an 'n' of 0 is written as "0".
    case 'n':
    case 'o': return given == FieldArg::Kind::Number;
    case 't': return given == FieldArg::Kind::Text;
    case 'c': return given == FieldArg::Kind::Char;
    case 'r': return given == FieldArg::Kind::Raw;
    case 'l': return given == FieldArg::Kind::List;
    // A letter unknown here, such as a typing error in a row, matches nothing, so the request
    // fails instead of going out with a wrong body.
    default: return false;
  }
}

}  // namespace

int RequestRow::RequiredFields() const {
  // A minFields of 0 or more wins over the count of value letters. The row for command 505 reads
  // one number but demands two fields; the row for command 34 reads one text and accepts a reply
  // without fields. With a negative minFields, values "nt" demands two.
  return minFields >= 0 ? minFields : static_cast<int>(std::strlen(values));
}

// The span refers to the static table, so it stays valid for the whole run and nothing is copied.
std::span<const RequestRow> Catalogue() { return kRows; }

// Looks rows up by name because a command number can belong to several rows. The name is matched
// exactly, including case. CRoomList::RefreshUserCount finds its row this way, so renaming a row
// compiles without complaint but makes such a lookup fail at run time.
const RequestRow* FindRow(std::string_view name) {
  for (const RequestRow& row : kRows)
    if (name == row.name) return &row;
  // Callers have to test for null before they use the row.
  return nullptr;
}

// Works in two passes: the first checks the arguments and gathers the field texts, the second
// writes them with their separators. The last field ends differently, and which one is last is
// known only after optional and list arguments have been expanded. Returns the number of bytes, or
// -1 for a wrong argument, a forbidden byte or a body that does not fit. After -1 the buffer may
// hold part of a body and must not be sent.
int WriteBody(const RequestRow& row, std::span<const FieldArg> args, char* out, int capacity) {
  const std::string_view kinds = row.fields;
  // Every letter needs its argument, the optional one too: command 320 has the fields "nto" and
  // takes three arguments, with 0 for an absent last number. Two arguments give -1. A row with
  // empty fields takes none and yields an empty body.
  if (kinds.size() != args.size()) return -1;
  // The texts of the body in order; a list argument gives several.
  std::vector<std::string_view> texts;
  // The entries of texts are only views, so the digits made by to_string need an owner that lasts
  // until the second pass.
  std::vector<std::string> numbers;  // keeps the digits of number fields alive
  // Without this, a growing vector would move its strings, and the views of short ones, whose
  // digits lie inside the string object, would dangle. One slot per argument is enough, since an
  // argument adds at most one number.
  numbers.reserve(args.size());
  BodyWriter writer(out, capacity);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const FieldArg& arg = args[i];
    // Nothing is converted: the text "5" given for an 'n' field is refused, not read as a number.
    if (!KindMatches(kinds[i], arg.kind)) return -1;
    switch (arg.kind) {
      case FieldArg::Kind::Raw:
        // Written at once and not gathered in texts, so the second pass adds no separator to it.
        // The bytes are not checked either: a raw body is already complete and may hold 0x01, 0x02
        // and zero bytes.
        writer.Put(arg.text);
        break;
      case FieldArg::Kind::Number:
        // The field vanishes together with its separator. For "nto", the arguments 7, "ab" and 0
        // give 7 0x01 ab 0x02; with 3 as the last argument they give 7 0x01 ab 0x01 3 0x02.
        if (kinds[i] == 'o' && arg.number == 0) break;
        // emplace_back returns a reference to the stored string, so the view refers to the copy in
        // numbers and not to a temporary.
        texts.push_back(numbers.emplace_back(std::to_string(arg.number)));
        break;
      case FieldArg::Kind::Char:
        // The same rule as for texts, except that the character 0 is allowed here, because it
        // means "no character" and is never written.
        if (arg.ch == '\x01' || arg.ch == '\x02') return -1;
        // The view points at the character inside the caller's argument, which outlives this call.
        // The empty field still gets its separator, so later fields keep their positions; command
        // 471 without a character sends just 0x02.
        texts.emplace_back(&arg.ch, arg.ch ? 1 : 0);  // no character: an empty field
        break;
      case FieldArg::Kind::Text:
        // Refused, not cleaned: the caller learns that the text cannot be sent, instead of the
        // server receiving an altered one.
        if (!IsSeparatorFree(arg.text)) return -1;
        texts.push_back(arg.text);
        break;
      case FieldArg::Kind::List:
        // Each item becomes a field of its own. In command 110, "ltt", a list of two items and two
        // texts make four fields; an empty list adds none, so the body then starts with the first
        // text.
        for (const std::string& item : *arg.list) {
          if (!IsSeparatorFree(item)) return -1;
          texts.push_back(item);
        }
        break;
    }
  }
  // Runs over texts and not over args, since the two differ in number when an optional number was
  // dropped or a list was expanded. For a raw row texts is empty and the loop does nothing.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    writer.Put(texts[i]);
    switch (row.body) {
      // 0x01 stands between fields and 0x02 after the last. The number 12 and the text "ab" give
      // 12 0x01 ab 0x02, six bytes in all.
      case BodyForm::FieldList: writer.Put(i + 1 == texts.size() ? '\x02' : '\x01'); break;
      // Here each field closes with 0x02, so four one-letter texts for command 561 take eight
      // bytes.
      case BodyForm::EveryFieldEnds: writer.Put('\x02'); break;
      // The text goes out bare, with no closing byte. The rows of this form, commands 425 to 428,
      // have a single field; a second one would run into the first without a border.
      case BodyForm::SingleText:
      case BodyForm::Raw: break;
    }
  }
  // Overflow shows up only here, so the -1 for a body that does not fit comes after all the
  // arguments were accepted.
  return writer.Result();
}

}  // namespace request
