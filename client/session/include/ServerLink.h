// CServerLink: the client's one connection object to the conference server and
// every request it can ask. Each request runs through one frame (Request):
// connected test (not for the server options), last error emptied, zeroed
// 38,408-byte request and reply buffers, header, body, then the request lock
// held across BRXServer_SendPacket(request, reply, 1, 20000) and the reading of
// the reply. The members below only pass their catalogue row and arguments.
//
// Rules of every request: texts must not hold 0x00, 0x01 or 0x02 (such a
// request fails without traffic); copy-out buffers hold 38,400 bytes; results
// are 1 or 0 unless a member says it returns the number read; a failed request
// leaves its out-parameters unchanged. No body, password or statement is logged.
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "CriticalLock.h"
#include "RequestCatalogue.h"
#include "ServerPacket.h"

// The sign-in user record of requests 10, 9 and 231, in body order (the
// columns of the server's user table).
struct SignInUser {
  std::string userId{};
  std::string password{};
  std::string firstName{};
  std::string lastName{};
  char gender = 0;
  std::string email{};
  std::string phone{};
  std::string language{};
  std::string country{};
  std::string state{};
  std::string city{};
  std::string comment{};
};

// The fields of a room creation (request 36) and of its update (request 45).
struct RoomFields {
  int group = 0;
  int room = 0;  // update only
  std::string ownerId{};
  std::string secondId{};
  std::string name{};
  int flags = 0;
  std::string password{};
  int size = 0;
  int kind = 0;
  int fakeFlag = 0;
  int fakeCount = 0;
  std::string text{};
  int number = 0;  // creation only
};

// Whether the caller of request 14 asks for the password's digest.
enum class DigestAsked : bool { No, Yes };

using SendPacketFunction = int (*)(const ServerPacket* request, ServerPacket* reply, int wait, int timeoutMs);

class CServerLink {
 public:
  static constexpr int kReplyTimeoutMs = 20000;
  static constexpr int kWaitForReply = 1;

  CServerLink();
  virtual ~CServerLink();
  CServerLink(const CServerLink&) = delete;
  CServerLink& operator=(const CServerLink&) = delete;

  // ----- Connection (SignIn.cpp)
  // The session link: TCP to the conference server at the edition's server
  // port, the server options, then the relay login that tells the public
  // address. 1 when both servers answered (the connected flag is then set);
  // a silent relay shows the ports message and closes the link.
  int ConnectSession(const char* serverAddress, char* publicAddress, int& publicPort, int& extraValue);
  // Ends the session link (nothing when not connected).
  void Disconnect();
  // A plain TCP link without options or relay (the company-server lookup).
  int Connect(const char* address, int port);
  void DisconnectLink();

  // Written by the sign-in only (and by tests).
  void SetConnected(bool connected) { m_connected = connected ? 1 : 0; }
  bool IsConnected() const { return m_connected != 0; }
  // A copy of the text of the last refused request.
  std::string GetLastError() const;
  // The call that carries a request and waits for its reply; BRXServer's by default.
  void SetSendFunction(SendPacketFunction send) { m_send = send ? send : DefaultSend(); }

  // The one frame: runs `row` with `args` in body order into `out`.
  int Request(const request::RequestRow& row, std::initializer_list<request::FieldArg> args,
              const request::ReplyOut& out = {});

  // ----- Sign-in and identity
  int SendServerOptionsRequest(const char* appFolderName, char* buffer, int& length);
  // Requests 10, 9 and 231: `user.password` travels as its MD5 text under the
  // hashed-password option.
  int SendLoginRequest(const SignInUser& user);
  int SendAlternateLoginRequest(const SignInUser& user);
  // Request 14: the password is digested only when the option is on and the caller asks.
  int SendPasswordLoginRequest(const char* userId, const char* password, DigestAsked digest);
  int SendCompanyLoginRequest(const char* userId, const char* password, int companyNumber, int& companyId);
  int SendExtendedLoginRequest(const SignInUser& user, const char* companyCode, int& companyId);
  int SendLoginStateRequest(const char* userId);
  int SendNetworkAddressRequest(const char* publicAddress, int publicPort, const char* gatewayAddress,
                                const char* privateAddress, int extraValue);
  int SendDeviceStateRequest(char capturePresent, char audioPresent, char thirdFlag, const char* privateAddress);
  int SendUserAliasRequest(const char* userId, std::string& alias);
  int SendAliasChangeRequest(const char* alias);
  int SendPasswordChangeRequest(const char* userId, const char* newPassword);
  int SendUserTypeRequest(const char* role);
  int SendUserTypeForUserRequest(const char* userId, const char* role);
  int SendUserTypeWithCodeRequest(const char* userId, const char* role, const char* code);
  int SendUserTypeQueryRequest(const char* userId, std::string& role);
  int SendCommand471Request(char flag);
  // The server's answer replaces `companyCode`.
  int SendCommand722Request(std::string& companyCode);
  int SendCompanyInfoRequest(int companyId, std::string& companyCode);
  int SendCommand314Request(const char* userText);
  int SendUserInfoRegisterRequest(int number, const char* userText, const char* alias, int value1, int value2,
                                  const char* text, int value3);
  int SendCommand311Request(int room);
  int SendCommand312Request();
  int SendCommand313Request();

  // ----- Account data, directory and balances
  int SendServerTimeRequest(char* buffer, int& length);
  // The number of users in the directory; 0 also on failure.
  int SendUserCountRequest();
  int SendUserListPageRequest(char directoryKind, int first, int count, char* buffer, int& length);
  int SendCommand680Request(int value, char* buffer, int& length);
  int SendUserMailRequest(const char* userId, char* buffer, int& length);
  int SendCommand62Request(const char* text, char* buffer, int& length);
  int SendCommand236Request(const char* text, int number, int& room);
  int SendCommand136Request(int room, const char* text);
  int SendCommand137Request(int room, const char* text1, const char* text2, const char* text3, const char* text4,
                            int number);
  int SendCommand228Request(const char* userId, char* buffer, int& length);
  int SendCommand235Request(const char* text, char* buffer, int& length);
  int SendCommand740Request(const char* text, char* buffer, int& length);
  int SendCommand506Request(const char* userId, char* buffer, int& length);
  int SendCommand741Request(const char* text1, const char* userId, int number, const char* text2);
  int SendRemainingPointsRequest(const char* userId, int& points);
  int SendCommand510Request(const char* text1, const char* text2, int number, std::string& bodyText);
  int SendCommand701Request(const char* userId, int& balance);
  // The reply body replaces `text`, which also travels as the last field.
  int SendCommand702Request(const char* userId, const char* alias, int room, const char* text1, std::string& text);

  // ----- Room list and groups
  int SendGroupListRequest(char* buffer, int& length);
  int SendGroupRoomsRequest(int group, char* buffer, int& length);
  int SendRoomListRequest(int room, char* buffer, int& length);
  // The room's user count; 0 also on failure.
  int SendRoomUserCountRequest(int room);
  int SendSubRoomListRequest(int group, char* buffer, int& length);
  int SendCommand797Request(int group, const char* tileOrder);
  // The new group number; 0 on failure.
  int SendGroupCreateRequest(const char* name, const char* kind);
  int SendGroupUpdateRequest(int group, const char* name, const char* kind);
  int SendGroupDeleteRequest(int group);

  // ----- Creating, changing and deleting rooms
  // The new room number; 0 on failure.
  int SendRoomCreateRequest(const RoomFields& room);
  int SendRoomUpdateRequest(const RoomFields& room);
  int SendRoomDeleteRequest(int group, int room);
  int SendCommand503Request(int room);
  int SendCommand72Request(int room, int frameRate, int talkPermission);
  int SendCommand501Request(int room, int guestCount);
  int SendCommand500Request(int room, char* buffer, int& length);
  int SendCommand681Request(char* buffer, int& length);

  // ----- Entering and leaving a room
  int SendCommand540Request(int room, std::string& ownerId);
  int SendCommand761Request(const char* ownerId, const char* requesterId, int room);
  int SendRoomEnterRequest(int room, const char* userId, const char* ownerText, const char* roomName, int number);
  int SendRoomLeaveRequest(int room, const char* userId);
  int SendCommand46Request(int room);
  int SendCommand507Request(const char* userId, int points, const char* codeText, int room);
  int SendRoomUserListRequest(int room, char* buffer, int& length);
  int SendCommand508Request(int room, char* buffer, int& length);
  int SendCommand176Request(const char* userId, char* buffer, int& length);
  int SendCommand509Request(const char* userId, char* buffer, int& length);
  int SendRoomPositionsRequest(int room, char* buffer, int& length);
  int SendRoomStateQueryRequest(int room, char* buffer, int& length);
  int SendRoomStateRequest(const void* state, int length);
  int SendCommand412Request(int room, char* buffer, int& length);
  int SendCommand71Request(int room, char* buffer, int& length);
  int SendCommand571Request(char* buffer, int& length);
  int SendCommand742Request(char* buffer, int& length);
  int SendCommand778Request(int room, int number, char* buffer, int& length);
  int SendRoomMediaRequest(const char* ownerId, char* buffer, int& length);

  // ----- User messages (request 60), rights, sharing and reports
  int SendUserMessageRequest(int code, const char* senderId, const std::vector<std::string>& targets,
                             const char* payload);
  int SendUserDataMessageRequest(int code, const std::vector<std::string>& targets, const void* payload,
                                 int payloadLength);
  // `room` is the room number, plus 5000 for the second talk-right list; a
  // third value of 0 is not sent.
  int SendTalkRightGrantRequest(int room, const char* userId, int third = 0);
  int SendTalkRightCancelRequest(int room, const char* userId, int third = 0);
  int SendTalkRightResetRequest(int room);
  int SendCommand319Request(int room, char* buffer, int& length);
  int SendCommand542Request(const char* userId);
  int SendSharingStateQueryRequest(int room, char* buffer, int& length);
  // `state` is "None" or "Sharing"; the user and screen travel as "id|width|height|".
  int SendSharingStateRequest(int room, const char* userId, int screenWidth, int screenHeight, const char* state);
  int SendCommand410Request(const char* userId, const int (&values)[13]);
  int SendScreenSizeRequest(int width, int height);
  int SendCommand750Request(const char* userId, char* buffer, int& length);
  int SendUserKickRequest(const char* userId);

  // ----- Documents and shared files
  int SendDocumentShareRequest(int room, const char* fileName, const char* sizeText, const char* ownerText);
  // The number of documents; 0 also on failure.
  int SendDocumentCountRequest(int room);
  int SendDocumentListPageRequest(int room, int first, int count, char* buffer, int& length);
  int SendDocumentListRequest(int room, char* buffer, int& length);
  int SendDocumentListByKindRequest(int room, const char* name, char* buffer, int& length);
  int SendDocumentDeleteRequest(int room, const char* name);
  int SendDocumentRemoveRequest(int room, const char* name);
  int SendDocumentClearRequest(int room);
  int SendDocumentStateRequest(int room, const char* name, int state);
  int SendDocumentUploadRequest(const char* filePath, const char* name);
  int SendDocumentPacketRequest(const void* relayBody, int length);
  int SendCommand570Request(const void* body, int length);
  int SendCommand460Request(const char* documentKey);
  int SendSharedFileListRequest(int room, char* buffer, int& length);
  int SendSharedFileAddRequest(const char* userId, int number, const char* text1, const char* text2,
                               const char* text3);
  int SendSharedFileRemoveRequest(const char* userId, int number, const char* text);

  // ----- Playback, live stream and virtual studio
  int SendPlaybackStartRequest(int room, const char* streamName, const char* userId);
  int SendPlaybackStopRequest(int room);
  int SendLiveStreamRequest(int room, const char* streamName, const char* text);
  int SendLiveRecordRequest(int room, const char* streamName, const char* text);
  int SendCommand794Request(int value1, int value2, const char* text1, const char* text2, int value3);
  // Field 0 of the reply; 0 also on failure.
  int SendCommand795Request(int value1, int value2, const char* text1, const char* text2);
  int SendScenarioStateRequest(int room, char* buffer, int& length);
  int SendScenarioStartRequest(int room, const char* userId, const char* scenarioTitle);
  int SendScenarioStopRequest(int room);

  // ----- Statements run by the server (texts built by CServerSql and friends)
  int SendSqlSelectRequest(const std::string& query, int columns, char* buffer, int& length);
  int SendSqlExecuteRequest(const std::string& statement);

  // ----- Lecture and attendance
  // Field 0 of the reply becomes `lectureTime`; unchanged on failure.
  int SendCommand98Request(const char* lectureText, const char* userId, std::string& lectureTime);
  int SendCommand99Request(const char* lectureTime, const char* lectureText, const char* userId, char state);
  // `lectureTime` travels first and is replaced by field 0 of the reply.
  int SendCommand543Request(std::string& lectureTime, const char* companyCode, const char* text1, const char* text2,
                            const char* text3, const char* alias, const char* text4);
  int SendLectureSessionRequest(const char* text1, const char* text2, const char* text3, int startedFlag,
                                int editionFlag);
  int SendCommand162Request(int room, int& recordId);
  int SendCommand163Request(int room, const char* text1, const char* text2, int& recordId);
  int SendCommand166Request(int recordId);
  // Nothing is sent (result 0) for an id below 0.
  int SendCommand165Request(int recordId);
  // After a successful report the state 'S' becomes 'U'; a failure keeps it.
  int SendCommand504Request(int room, const char* userId, const char* text, char& state);
  int SendCommand755Request(int room, const char* text, char* buffer, int& length);
  int SendCommand756Request(int recordNumber);
  int SendCommand757Request(const char* companyCode, const char* text1, const char* text2, const char* userId,
                            const char* text3, int number, const char* text4, const char* text5,
                            std::string& lectureTime);
  int SendCommand758Request(const char* lectureTime, const char* userId);
  // `recordNumber` travels last and is replaced by field 0 of the reply.
  int SendCommand762Request(const char* companyCode, const char* text1, const char* text2, int number1,
                            const char* text3, const char* text4, const char* text5, int number2, int& recordNumber);
  int SendCommand763Request(const char* companyCode, const char* text1, const char* text2, int room,
                            const char* text3, const char* companyCode2, int number);
  int SendCommand715Request(int room, char* buffer, int& length);

  // ----- Defined by the protocol, sent by no part of the client
  int SendCommand2Request(const char* appFolderName, char* buffer, int& length);
  int SendCommand16Request(const char* text1, const char* text2, const char* text3);
  int SendCommand17Request(const char* text1, const char* text2, const char* text3);
  int SendCommand18Request(const char* text1, const char* text2);
  int SendCommand19Request(int value, char* buffer, int& length);
  int SendCommand20Request(const char* text, char* buffer, int& length);
  int SendCommand21Request(const char* text1, const char* text2, char* buffer, int& length);
  int SendCommand24Request(int value, int& result);
  int SendCommand25Request(int value1, int value2);
  int SendCommand28Request(const char* text, int& result);
  int SendCommand29Request(int value, const char* text);
  int SendCommand36Request(const RoomFields& room, int& roomNumber, std::string& text);
  int SendCommand39Request(int value, char* buffer, int& length);
  int SendCommand40Request(const char* text1, const char* text2);
  int SendCommand41Request(const char* text1, const char* text2, const char* text3);
  int SendCommand42Request(const char* text1, const char* text2);
  int SendCommand43Request(const char* text, char* buffer, int& length);
  int SendCommand44Request(char* buffer, int& length);
  int SendCommand47Request(const char* text1, const char* text2, int v1, int v2, int v3, int v4, int v5);
  int SendCommand48Request(const char* text1, const char* text2, int value, char* buffer, int& length);
  int SendCommand49Request(const char* text1, const char* text2, char* buffer, int& length);
  int SendCommand52Request(char* buffer, int& length);
  int SendCommand53Request(char* buffer, int& length);
  int SendCommand57Request(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                           const char* t6, const char* t7);
  int SendCommand59Request(const char* text1, const char* text2, int value, const char* text3, char* buffer,
                           int& length);
  int SendCommand63Request(const char* text, char* buffer, int& length);
  int SendCommand68Request(const char* text1, const char* text2, const char* text3);
  int SendCommand75Request(const char* text, int& result);
  int SendCommand79Request(char* buffer, int& length);
  int SendCommand80Request(int value, const char* text);
  int SendCommand81Request(int value, const char* text);
  // Eight texts, a number, four texts.
  int SendCommand84Request(const std::vector<std::string>& firstEight, int value,
                           const std::vector<std::string>& lastFour);
  int SendCommand86Request(int value1, int value2);
  int SendCommand87Request(char* buffer, int& length);
  int SendCommand93Request(const char* text);
  int SendCommand101Request(char flag);
  int SendCommand103Request(const char* text, char* buffer, int& length);
  // The texts each as a field, then two texts.
  int SendCommand110Request(const std::vector<std::string>& texts, const char* text1, const char* text2, int& number,
                            std::string& text);
  int SendCommand112Request(int value);
  int SendCommand120Request(char flag, char* buffer, int& length);
  int SendCommand121Request(int value, char* buffer, int& length);
  int SendCommand122Request(char flag, int& result);
  int SendCommand168Request(const char* t1, const char* t2, int v1, const char* t3, const char* t4, int v2,
                            const char* t5);
  int SendCommand174Request(const char* text, std::string& resultText, int& resultNumber);
  int SendCommand209Request(char flag, char* buffer, int& length);
  int SendCommand219Request(int value, char* buffer, int& length);
  int SendCommand229Request(int value1, int value2, char* buffer, int& length);
  int SendCommand230Request(int value, int& result);
  int SendCommand232Request(const int (&values)[13]);
  int SendCommand234Request(char* buffer, int& length);
  int SendCommand237Request(int& result);
  int SendCommand238Request(int v1, const char* t1, const char* t2, const char* t3, int v2, const char* t4, int v3,
                            int v4, int v5);
  int SendCommand239Request(char* buffer, int& length);
  int SendCommand241Request(char* buffer, int& length);
  int SendCommand243Request(int value, const char* text, char* buffer, int& length);
  int SendCommand244Request(int value, const char* text);
  int SendCommand245Request(int value, char* buffer, int& length);
  int SendCommand247Request(const char* text, char* buffer, int& length);
  int SendCommand248Request(const char* text);
  int SendCommand249Request(const char* text1, int value1, int value2, const char* text2);
  int SendCommand250Request(char* buffer, int& length);
  int SendCommand251Request(const char* text, char* buffer, int& length);
  int SendCommand252Request(const char* text, char* buffer, int& length);
  int SendCommand253Request(const char* text, int& first, int& second);
  int SendCommand316Request(const char* text, char* buffer, int& length);
  int SendCommand400Request(char* buffer, int& length);
  int SendCommand401Request(int value, char* buffer, int& length);
  int SendCommand420Request(char* buffer, int& length);
  int SendCommand421Request(int value, const char* text, char* buffer, int& length);
  int SendCommand422Request(char* buffer, int& length);
  int SendCommand423Request(int value, const char* text, char* buffer, int& length);
  int SendCommand424Request(int value, const char* text, char* buffer, int& length);
  int SendCommand425Request(const char* text);
  int SendCommand426Request(const char* text);
  int SendCommand427Request(const char* text);
  int SendCommand428Request(const char* text);
  int SendCommand502Request(int value1, int value2, const char* t1, const char* t2, const char* t3, const char* t4,
                            const char* t5);
  // Status 103 succeeds with the value 10000.
  int SendCommand530Request(const char* text, int value, int& result);
  int SendCommand560Request(const char* text, char* buffer, int& length);
  int SendCommand561Request(const char* t1, const char* t2, const char* t3, const char* t4);
  int SendCommand700Request(const char* userId, const char* password);
  int SendCommand703Request(const char* text1, const char* text2);
  int SendCommand720Request(int value1, int value2);
  int SendCommand771Request(int value, const char* text);
  int SendCommand777Request(int value, char* buffer, int& length);
  int SendCommand779Request(int v1, const char* t1, int v2, const char* t2, const char* t3, const char* t4);
  int SendCommand781Request(int v1, int v2, const char* t1, const char* t2);

 private:
  static SendPacketFunction DefaultSend();
  int Run(const char* rowName, std::initializer_list<request::FieldArg> args, const request::ReplyOut& out = {});
  // A copy-out request into `buffer` and `length`.
  int CopyOut(const char* rowName, std::initializer_list<request::FieldArg> args, char* buffer, int& length);
  // A value request whose field 0 is the result (0 also on failure).
  int NumberOf(const char* rowName, std::initializer_list<request::FieldArg> args);
  void SetLastError(const char* text);
  std::string PasswordField(const request::RequestRow& row, const char* password,
                            DigestAsked asked = DigestAsked::No) const;
  int SignIn(const char* rowName, const SignInUser& user, const char* companyCode, int* companyId);

  std::atomic<int> m_connected{0};
  mutable std::mutex m_errorMutex;
  std::string m_lastError;
  CCriticalLock m_requestLock;
  SendPacketFunction m_send;
};

// The program's one link, created on first use.
CServerLink& TheServerLink();

// Right after the TCP link opens, before the connected flag is set: request
// 315 with the application folder name, parsed into the server options; then
// the settings learn whether remote support is available and the document
// option. 0 when the request or the parse fails (the defaults stay).
int RequestServerOptions(CServerLink& link = TheServerLink());
