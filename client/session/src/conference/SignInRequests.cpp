// Sign-in, identity, account and directory requests of CServerLink.
#include "ServerLink.h"

using request::FieldArg;

// Turns typed parameters of the sign-in, account and directory commands into protocol requests. A
// method names its catalogue row and lists the values in the order in which they are handed over,
// mostly through Run, CopyOut or NumberOf. Requests with a password look up the row themselves,
// because PasswordField needs it, and then call Request; a missing row gives 0 and sends nothing.
// Answers come back through reference parameters, placed in the number and text slots of a
// ReplyOut or copied into the caller's buffer.
int CServerLink::SignIn(const char* rowName, const SignInUser& user, const char* companyCode, int* companyId) {
  const request::RequestRow* row = request::FindRow(rowName);
  if (!row) return 0;
  const std::string password = PasswordField(*row, user.password.c_str());
  // A null companyId leaves the slot empty, for the logins that expect no number back.
  const request::ReplyOut out{.numbers = {companyId, nullptr}};
  // Null and empty differ here: null sends twelve fields, while "" sends thirteen with an empty
  // last one.
  if (companyCode)
    return Request(*row,
                   {user.userId, password, user.firstName, user.lastName, user.gender, user.email, user.phone,
                    user.language, user.country, user.state, user.city, user.comment, companyCode},
                   out);
  return Request(*row,
                 {user.userId, password, user.firstName, user.lastName, user.gender, user.email, user.phone,
                  user.language, user.country, user.state, user.city, user.comment},
                 out);
}

// The reply body goes into the caller's buffer and its size into `length`, as in the other CopyOut
// methods.
int CServerLink::SendServerOptionsRequest(const char* appFolderName, char* buffer, int& length) {
  return CopyOut("SendServerOptionsRequest", {appFolderName}, buffer, length);
}
int CServerLink::SendLoginRequest(const SignInUser& user) { return SignIn("SendLoginRequest", user, nullptr, nullptr); }
// Sends the same twelve fields as SendLoginRequest under another row; LoginWithRole signs in with
// this one.
int CServerLink::SendAlternateLoginRequest(const SignInUser& user) {
  return SignIn("SendAlternateLoginRequest", user, nullptr, nullptr);
}
// The one request here that tells PasswordField explicitly whether a digest is asked for; Login
// derives that from its hashFlag. The others leave it to the default.
int CServerLink::SendPasswordLoginRequest(const char* userId, const char* password, DigestAsked digest) {
  const request::RequestRow* row = request::FindRow("SendPasswordLoginRequest");
  return row ? Request(*row, {userId, PasswordField(*row, password, digest)}) : 0;
}
// `companyNumber` is what the client sends, `companyId` what the server answers; Login passes the
// latter on to SendCompanyInfoRequest.
int CServerLink::SendCompanyLoginRequest(const char* userId, const char* password, int companyNumber, int& companyId) {
  const request::RequestRow* row = request::FindRow("SendCompanyLoginRequest");
  return row ? Request(*row, {userId, PasswordField(*row, password), companyNumber},
                       {.numbers = {&companyId, nullptr}})
             : 0;
}
// Null becomes "" because SignIn would otherwise drop the thirteenth field, which this row's
// request carries.
int CServerLink::SendExtendedLoginRequest(const SignInUser& user, const char* companyCode, int& companyId) {
  return SignIn("SendExtendedLoginRequest", user, companyCode ? companyCode : "", &companyId);
}
// PassDoubleLoginCheck reads a nonzero result as signed in elsewhere and 0 as free to go on.
int CServerLink::SendLoginStateRequest(const char* userId) { return Run("SendLoginStateRequest", {userId}); }
// Three of the values are plain text pointers, so the compiler will not notice swapped addresses:
// public, gateway, private is the order.
int CServerLink::SendNetworkAddressRequest(const char* publicAddress, int publicPort, const char* gatewayAddress,
                                           const char* privateAddress, int extraValue) {
  return Run("SendNetworkAddressRequest", {publicAddress, publicPort, gatewayAddress, privateAddress, extraValue});
}
int CServerLink::SendDeviceStateRequest(char capturePresent, char audioPresent, char thirdFlag,
                                        const char* privateAddress) {
  return Run("SendDeviceStateRequest", {capturePresent, audioPresent, thirdFlag, privateAddress});
}
int CServerLink::SendUserAliasRequest(const char* userId, std::string& alias) {
  return Run("SendUserAliasRequest", {userId}, {.texts = {&alias, nullptr}});
}
int CServerLink::SendAliasChangeRequest(const char* alias) { return Run("SendAliasChangeRequest", {alias}); }
// Uses the same PasswordField step as the logins, so the new password is prepared by the code that
// prepares it at sign-in.
int CServerLink::SendPasswordChangeRequest(const char* userId, const char* newPassword) {
  const request::RequestRow* row = request::FindRow("SendPasswordChangeRequest");
  return row ? Request(*row, {userId, PasswordField(*row, newPassword)}) : 0;
}
// Names no user, which suits LoginWithRole, where the login has already gone through. Login can
// set the role before its login request and uses the two variants that carry the user id.
int CServerLink::SendUserTypeRequest(const char* role) { return Run("SendUserTypeRequest", {role}); }
int CServerLink::SendUserTypeForUserRequest(const char* userId, const char* role) {
  return Run("SendUserTypeForUserRequest", {userId, role});
}
int CServerLink::SendUserTypeWithCodeRequest(const char* userId, const char* role, const char* code) {
  return Run("SendUserTypeWithCodeRequest", {userId, role, code});
}
int CServerLink::SendUserTypeQueryRequest(const char* userId, std::string& role) {
  return Run("SendUserTypeQueryRequest", {userId}, {.texts = {&role, nullptr}});
}
int CServerLink::SendCommand471Request(char flag) { return Run("SendCommand471Request", {flag}); }
int CServerLink::SendCommand722Request(std::string& companyCode) {
  // The parameter is both input and output. The copy keeps the sent value apart from the string
  // that receives the reply.
  const std::string sent = companyCode;
  return Run("SendCommand722Request", {sent}, {.texts = {&companyCode, nullptr}});
}
// Only the id is sent; the incoming text of `companyCode` plays no part in the request.
int CServerLink::SendCompanyInfoRequest(int companyId, std::string& companyCode) {
  return Run("SendCompanyInfoRequest", {companyId}, {.texts = {&companyCode, nullptr}});
}
int CServerLink::SendCommand314Request(const char* userText) { return Run("SendCommand314Request", {userText}); }
int CServerLink::SendUserInfoRegisterRequest(int number, const char* userText, const char* alias, int value1,
                                             int value2, const char* text, int value3) {
  return Run("SendUserInfoRegisterRequest", {number, userText, alias, value1, value2, text, value3});
}
int CServerLink::SendCommand311Request(int room) { return Run("SendCommand311Request", {room}); }
int CServerLink::SendCommand312Request() { return Run("SendCommand312Request", {}); }
int CServerLink::SendCommand313Request() { return Run("SendCommand313Request", {}); }

int CServerLink::SendServerTimeRequest(char* buffer, int& length) {
  return CopyOut("SendServerTimeRequest", {}, buffer, length);
}
// Returns the number itself instead of a success flag; LoadUserDirectory treats zero and below as
// nothing to load.
int CServerLink::SendUserCountRequest() { return NumberOf("SendUserCountRequest", {}); }
// `first` is a record offset starting at 0, not a page number: LoadUserDirectory asks for 0, 500,
// 1000 and so on.
int CServerLink::SendUserListPageRequest(char directoryKind, int first, int count, char* buffer, int& length) {
  return CopyOut("SendUserListPageRequest", {directoryKind, first, count}, buffer, length);
}
int CServerLink::SendCommand680Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand680Request", {value}, buffer, length);
}
int CServerLink::SendUserMailRequest(const char* userId, char* buffer, int& length) {
  return CopyOut("SendUserMailRequest", {userId}, buffer, length);
}
int CServerLink::SendCommand62Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand62Request", {text}, buffer, length);
}
// The room is an output here, whereas SendCommand136Request and SendCommand137Request send it as
// their first value.
int CServerLink::SendCommand236Request(const char* text, int number, int& room) {
  return Run("SendCommand236Request", {text, number}, {.numbers = {&room, nullptr}});
}
int CServerLink::SendCommand136Request(int room, const char* text) {
  return Run("SendCommand136Request", {room, text});
}
int CServerLink::SendCommand137Request(int room, const char* text1, const char* text2, const char* text3,
                                       const char* text4, int number) {
  return Run("SendCommand137Request", {room, text1, text2, text3, text4, number});
}
int CServerLink::SendCommand228Request(const char* userId, char* buffer, int& length) {
  return CopyOut("SendCommand228Request", {userId}, buffer, length);
}
int CServerLink::SendCommand235Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand235Request", {text}, buffer, length);
}
int CServerLink::SendCommand740Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand740Request", {text}, buffer, length);
}
int CServerLink::SendCommand506Request(const char* userId, char* buffer, int& length) {
  return CopyOut("SendCommand506Request", {userId}, buffer, length);
}
int CServerLink::SendCommand741Request(const char* text1, const char* userId, int number, const char* text2) {
  return Run("SendCommand741Request", {text1, userId, number, text2});
}
int CServerLink::SendRemainingPointsRequest(const char* userId, int& points) {
  return Run("SendRemainingPointsRequest", {userId}, {.numbers = {&points, nullptr}});
}
int CServerLink::SendCommand510Request(const char* text1, const char* text2, int number, std::string& bodyText) {
  return Run("SendCommand510Request", {text1, text2, number}, {.texts = {&bodyText, nullptr}});
}
int CServerLink::SendCommand701Request(const char* userId, int& balance) {
  return Run("SendCommand701Request", {userId}, {.numbers = {&balance, nullptr}});
}
int CServerLink::SendCommand702Request(const char* userId, const char* alias, int room, const char* text1,
                                       std::string& text) {
  // As in SendCommand722Request, `text` carries the question out and the answer back, so the sent
  // value is copied first.
  const std::string sent = text;
  return Run("SendCommand702Request", {userId, alias, room, text1, sent}, {.texts = {&text, nullptr}});
}
