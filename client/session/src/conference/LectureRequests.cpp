// Lecture, room-use and attendance requests of CServerLink.
#include "ServerLink.h"

// As in the requests below, Run takes the request's name, the values in sending order and the
// places for the answers, with null for the second place when one answer is wanted. The 'C' is
// fixed here, while SendCommand99Request takes its character from the caller.
int CServerLink::SendCommand98Request(const char* lectureText, const char* userId, std::string& lectureTime) {
  return Run("SendCommand98Request", {lectureText, userId, 'C'}, {.texts = {&lectureTime, nullptr}});
}
int CServerLink::SendCommand99Request(const char* lectureTime, const char* lectureText, const char* userId,
                                      char state) {
  return Run("SendCommand99Request", {lectureTime, lectureText, userId, state});
}
int CServerLink::SendCommand543Request(std::string& lectureTime, const char* companyCode, const char* text1,
                                       const char* text2, const char* text3, const char* alias, const char* text4) {
  // lectureTime is both sent and overwritten by the answer, so a copy is sent; the outgoing text
  // then cannot change while the answer is stored.
  const std::string sent = lectureTime;
  return Run("SendCommand543Request", {sent, companyCode, text1, text2, text3, alias, "lecture", text4, 1},
             {.texts = {&lectureTime, nullptr}});
}
int CServerLink::SendLectureSessionRequest(const char* text1, const char* text2, const char* text3, int startedFlag,
                                           int editionFlag) {
  return Run("SendLectureSessionRequest", {text1, text2, text3, startedFlag, editionFlag});
}
// recordId is an output only; its value on entry is not sent.
int CServerLink::SendCommand162Request(int room, int& recordId) {
  return Run("SendCommand162Request", {room}, {.numbers = {&recordId, nullptr}});
}
int CServerLink::SendCommand163Request(int room, const char* text1, const char* text2, int& recordId) {
  return Run("SendCommand163Request", {room, text1, text2}, {.numbers = {&recordId, nullptr}});
}
int CServerLink::SendCommand166Request(int recordId) { return Run("SendCommand166Request", {recordId}); }
int CServerLink::SendCommand165Request(int recordId) {
  // Only negative ids stop here: -1 returns 0 without a request, while 0 is still sent.
  if (recordId < 0) return 0;  // no room-use record to close
  return Run("SendCommand165Request", {recordId, ""});
}
int CServerLink::SendCommand504Request(int room, const char* userId, const char* text, char& state) {
  // Run needs a place for the number, but it is not passed on; the caller learns only whether the
  // request succeeded.
  int answer = 0;
  if (!Run("SendCommand504Request", {room, userId, text, state}, {.numbers = {&answer, nullptr}})) return 0;
  // After a success 'S' becomes 'U', so a caller that keeps the variable sends 'U' next time. A
  // failed request or another state leaves it as it was.
  if (state == 'S') state = 'U';
  return 1;
}
// The answer goes to the caller's buffer through CopyOut, which gets length by reference. The 0
// between room and text is fixed.
int CServerLink::SendCommand755Request(int room, const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand755Request", {room, 0, text}, buffer, length);
}
int CServerLink::SendCommand756Request(int recordNumber) { return Run("SendCommand756Request", {recordNumber}); }
// Unlike in SendCommand543Request, lectureTime is not among the values sent; it only receives the
// answer.
int CServerLink::SendCommand757Request(const char* companyCode, const char* text1, const char* text2,
                                       const char* userId, const char* text3, int number, const char* text4,
                                       const char* text5, std::string& lectureTime) {
  return Run("SendCommand757Request", {companyCode, text1, text2, userId, text3, number, text4, text5},
             {.texts = {&lectureTime, nullptr}});
}
int CServerLink::SendCommand758Request(const char* lectureTime, const char* userId) {
  return Run("SendCommand758Request", {lectureTime, userId});
}
int CServerLink::SendCommand762Request(const char* companyCode, const char* text1, const char* text2, int number1,
                                       const char* text3, const char* text4, const char* text5, int number2,
                                       int& recordNumber) {
  // recordNumber goes out and comes back in one variable, so the value to send is copied before
  // Run gets the reference.
  const int sent = recordNumber;
  return Run("SendCommand762Request",
             {companyCode, text1, text2, number1, text3, text4, text5, number2, sent},
             {.numbers = {&recordNumber, nullptr}});
}
// The two company codes travel as first and sixth value. They share a type with the texts, so the
// compiler does not notice a swap.
int CServerLink::SendCommand763Request(const char* companyCode, const char* text1, const char* text2, int room,
                                       const char* text3, const char* companyCode2, int number) {
  return Run("SendCommand763Request", {companyCode, text1, text2, room, text3, companyCode2, number});
}
int CServerLink::SendCommand715Request(int room, char* buffer, int& length) {
  return CopyOut("SendCommand715Request", {room}, buffer, length);
}
