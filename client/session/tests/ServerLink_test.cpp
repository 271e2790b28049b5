// The request frame: statuses and their texts, reply forms at their edges,
// the connected test, bytes that would inject fields, and password digests.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ServerLink.h"
#include "ServerLinkFake.h"
#include "ServerOptions.h"

namespace {

// Sign-in uses this text for a missing reply and also for status 3; company sign-in uses it for a
// status 2 reply that lacks the id field.
constexpr const char* kNoResponse = "No response from server.";

// One row of the reply table: the scripted answer, the request to make, and the return value and
// error text it must leave behind.
struct ReplyCase {
  const char* what;
  int status;
  std::string body;
  bool answered;
  std::function<int(CServerLink&)> call;
  int result;
  const char* lastError;
};

TEST(ServerLinkReplies, StatusesAndFormsGiveTheirResultsAndTexts) {
  // The calls in the table capture these variables by reference, so they are declared before it. A
  // case that checks one for being left alone or emptied first gives it a known value.
  char buffer[kServerPacketMaxBody];
  int length = 0;
  int number = 0;
  std::string text;
  const auto enter = [](CServerLink& l) { return l.SendRoomEnterRequest(9, "u1", "o", "r", 0); };
  const auto passwordLogin = [](CServerLink& l) { return l.SendPasswordLoginRequest("u1", "pw", DigestAsked::No); };
  // The company id is written to number, which the case with id 417 hands back as its result.
  const auto companyLogin = [&](CServerLink& l) { return l.SendCompanyLoginRequest("u1", "pw", 1, number); };
  // The cases run in order on one link, so an empty last error after a failing case also shows
  // that a new request clears the old text: status 77 follows the "Failed to enter the room."
  // case. Calls ending in "? number : -1" return the parsed value, and -1 keeps a failed call from
  // passing. A field counts only with its closing separator, so "30", 0x01, "1" holds one field
  // and the request for two fails.
  const ReplyCase cases[] = {
      // what, status, body, answered, call, result, last error
      {"entry 41 succeeds", 41, "", true, enter, 1, ""},
      {"entry 42 is full", 42, "", true, enter, 0, "This room is full. Please try again later"},
      {"entry 3", 3, "", true, enter, 0, "Failed to enter the room."},
      {"entry other status", 77, "", true, enter, 0, ""},
      {"entry no reply", 0, "", false, enter, 0, ""},
      {"sign-in 3", 3, "", true, passwordLogin, 0, kNoResponse},
      {"sign-in 13", 13, "", true, passwordLogin, 0, "Please check the User ID."},
      {"sign-in 14", 14, "", true, passwordLogin, 0, "Please check the Password."},
      {"sign-in 90 is only for company sign-in", 90, "", true, passwordLogin, 0, ""},
      {"sign-in no reply", 0, "", false, passwordLogin, 0, kNoResponse},
      {"company 90", 90, "", true, companyLogin, 0,
       "Company code is not registered. Please contact system administrator."},
      {"company 91", 91, "", true, companyLogin, 0,
       "Maximum user count has been reached. You cannot login at this moment."},
      {"company 2 without fields", 2, "", true, companyLogin, 0, kNoResponse},
      {"company 2 gives the id", 2, "417\x02", true, [&](CServerLink& l) { return l.SendCompanyLoginRequest("u1", "pw", 1, number) ? number : -1; }, 417, ""},
      {"314 status 3", 3, "", true, [](CServerLink& l) { return l.SendCommand314Request("u"); }, 0,
       "사용자 정보가 확인되지 않았습니다. 계속해서 이 문제가 발생하면 관리자에게 문의 바랍니다."},
      {"314 status 12", 12, "", true, [](CServerLink& l) { return l.SendCommand314Request("u"); }, 0,
       "등록되지 않은 사용자입니다. 관리자에게 문의 바랍니다."},
      {"127 status 100 copies nothing", 100, "zz", true, [&](CServerLink& l) {
         // Success gives 1 * 1000 + 77 = 1077, which proves both that the call succeeded and that
         // length was left alone.
         length = 77;
         return l.SendRoomStateQueryRequest(9, buffer, length) * 1000 + length;
       }, 1077, ""},
      {"505 with one field fails", 2, "30\x02", true, [&](CServerLink& l) { return l.SendRemainingPointsRequest("u", number); }, 0, ""},
      {"505 with two fields", 2, "30\x01" "1\x02", true, [&](CServerLink& l) { return l.SendRemainingPointsRequest("u", number) ? number : -1; }, 30, ""},
      {"a last field without separator is not seen", 2, "30\x01" "1", true, [&](CServerLink& l) { return l.SendRemainingPointsRequest("u", number); }, 0, ""},
      {"226 without fields is 0", 2, "", true, [](CServerLink& l) { return l.SendUserCountRequest(); }, 0, ""},
      {"226 reads 12ab as 12", 2, "12ab\x02", true, [](CServerLink& l) { return l.SendUserCountRequest(); }, 12, ""},
      {"a number field beyond 32 bits saturates", 2, "99999999999\x02", true, [](CServerLink& l) { return l.SendUserCountRequest(); }, 2147483647, ""},
      {"34 without fields gives an empty alias", 2, "", true, [&](CServerLink& l) {
         // The old text must be emptied by the call, not merely left as it was.
         text = "old";
         return l.SendUserAliasRequest("u", text) && text.empty();
       }, 1, ""},
      {"228 succeeds on any status but 3", 5, "rec\x02", true, [&](CServerLink& l) { return l.SendCommand228Request("u", buffer, length); }, 1, ""},
      {"228 fails on 3", 3, "rec\x02", true, [&](CServerLink& l) { return l.SendCommand228Request("u", buffer, length); }, 0, ""},
      {"530 status 103 is the value 10000", 103, "", true, [&](CServerLink& l) { return l.SendCommand530Request("a", 1, number) ? number : -1; }, 10000, ""},
      {"43 status 31 succeeds without data", 31, "", true, [&](CServerLink& l) { return l.SendCommand43Request("a", buffer, length); }, 1, ""},
      {"510 returns the body as text", 2, "abc", true, [&](CServerLink& l) { return l.SendCommand510Request("a", "b", 1, text) && text == "abc"; }, 1, ""},
      {"112 succeeds on any reply", 9, "", true, [](CServerLink& l) { return l.SendCommand112Request(1); }, 1, ""},
  };
  FakeServerLink fake;
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // When answered is false the link gets no reply at all, so the status and body in the row play
    // no part.
    fake.Script(c.status, c.body, c.answered);
    EXPECT_EQ(c.call(fake.link), c.result);
    EXPECT_EQ(fake.link.GetLastError(), c.lastError);
  }
}

TEST(ServerLinkFrame, NotConnectedSendsNothingAndKeepsTheLastErrorButServerOptionsGoOut) {
  FakeServerLink fake;
  // Status 13 leaves a known error text, so the later checks can tell a kept text from a cleared
  // one.
  fake.Script(13, "");
  EXPECT_EQ(fake.link.SendPasswordLoginRequest("u1", "pw", DigestAsked::No), 0);
  ASSERT_EQ(fake.link.GetLastError(), "Please check the User ID.");
  fake.link.SetConnected(false);
  // Drops the record of the sign-in, so that an empty list means the alias change never reached
  // the transport.
  fake.Clear();
  EXPECT_EQ(fake.link.SendAliasChangeRequest("Al"), 0);
  EXPECT_TRUE(fake.Sent().empty());
  EXPECT_EQ(fake.link.GetLastError(), "Please check the User ID.");

  fake.Script(2, "");
  char buffer[kServerPacketMaxBody];
  // Starts at 5 so that the 0 below shows that the call wrote the length of the empty body.
  int length = 5;
  // This request does not ask whether the link is connected, because the options are needed before
  // the connection counts as complete.
  EXPECT_EQ(fake.link.SendServerOptionsRequest("Palomet", buffer, length), 1);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(fake.Sent().size(), 1u);
  EXPECT_EQ(fake.Sent()[0].command, 315);
}

TEST(ServerLinkFrame, FieldsThatWouldInjectSeparatorsOrOverflowAreNotSent) {
  FakeServerLink fake;
  // With its closing 0x02 this statement is one byte over the limit: 38,401 against 38,400. The
  // fitting one below fills the body exactly.
  const std::string longStatement(kServerPacketMaxBody, 'a');
  const std::string fitting(kServerPacketMaxBody - 1, 'a');  // plus its 0x02
  // A text containing 0x01 or 0x02 would shift the fields the server reads, so the request is
  // refused whole and nothing is cut or replaced. The room state is passed with its own length as
  // raw bytes, which is why the same two values are allowed there.
  struct Case {
    const char* what;
    std::function<int(CServerLink&)> call;
    bool sent;
  } cases[] = {
      {"alias with 0x01", [](CServerLink& l) { return l.SendAliasChangeRequest("a\x01" "b"); }, false},
      {"room name with 0x02", [](CServerLink& l) { return l.SendRoomEnterRequest(1, "u", "o", "r\x02", 0); }, false},
      {"flag 0x01", [](CServerLink& l) { return l.SendCommand471Request('\x01'); }, false},
      {"statement of 38,400 bytes", [&](CServerLink& l) { return l.SendSqlExecuteRequest(longStatement); }, false},
      {"statement that just fits", [&](CServerLink& l) { return l.SendSqlExecuteRequest(fitting); }, true},
      {"raw state keeps its bytes", [](CServerLink& l) { return l.SendRoomStateRequest("\x01\x02", 2); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.Clear();
    fake.Script(2, "");
    // Status 2 makes each request that goes out succeed, so a result of 0 can only come from the
    // refusal before sending.
    EXPECT_EQ(c.call(fake.link), c.sent ? 1 : 0);
    // The result alone would not show whether a refused request had still been sent.
    EXPECT_EQ(fake.Sent().size(), c.sent ? 1u : 0u);
  }
}

TEST(ServerLinkFrame, PasswordsTravelAsDigestsUnderTheOption) {
  constexpr const char* kPw = "8fe4c11451281c094a6578e6ddbf5eed";  // MD5 of "pw"
  const SignInUser user{.userId = "u1", .password = "pw"};
  // For most of these requests the option alone decides between digest and plain text.
  // SendPasswordLoginRequest also needs DigestAsked::Yes: with the option on and No, or with the
  // option off and Yes, "pw" travels as it is.
  struct Case {
    bool optionOn;
    std::function<int(CServerLink&)> call;
    std::string passwordSent;
  } cases[] = {
      {true, [&](CServerLink& l) { return l.SendLoginRequest(user); }, kPw},
      {false, [&](CServerLink& l) { return l.SendLoginRequest(user); }, "pw"},
      {true, [&](CServerLink& l) { return l.SendAlternateLoginRequest(user); }, kPw},
      {true, [&](CServerLink& l) { int id = 0; return l.SendExtendedLoginRequest(user, "CO", id); }, kPw},
      {true, [](CServerLink& l) { int id = 0; return l.SendCompanyLoginRequest("u1", "pw", 1, id); }, kPw},
      {true, [](CServerLink& l) { return l.SendPasswordChangeRequest("u1", "pw"); }, kPw},
      {true, [](CServerLink& l) { return l.SendPasswordLoginRequest("u1", "pw", DigestAsked::Yes); }, kPw},
      {true, [](CServerLink& l) { return l.SendPasswordLoginRequest("u1", "pw", DigestAsked::No); }, "pw"},
      {false, [](CServerLink& l) { return l.SendPasswordLoginRequest("u1", "pw", DigestAsked::Yes); }, "pw"},
  };
  FakeServerLink fake;
  for (const Case& c : cases) {
    // The option belongs to the shared options object, so it has to be set for each case before
    // the request is built.
    TheServerOptions().SetNamedOption(server_options::Named::Md5RoomPassword, c.optionOn ? 1 : 0);
    fake.Clear();
    // The one number field serves the requests that read an id from the reply.
    fake.Script(2, "1\x02");
    // The result is not looked at, because only the body that was sent matters here.
    c.call(fake.link);
    ASSERT_EQ(fake.Sent().size(), 1u);
    const std::string body = fake.Sent()[0].body;
    // The password is the second field, between the first 0x01 and the next separator of either
    // kind. In "u1", 0x01, "pw", 0x02 it starts at 3 and ends before 5, which gives two
    // characters. Searching for both separators works whether more fields follow or not.
    const size_t start = body.find('\x01') + 1;
    EXPECT_EQ(body.substr(start, body.find_first_of("\x01\x02", start) - start), c.passwordSent)
        << fake.Sent()[0].command << (c.optionOn ? " on" : " off");
  }
  // Switched off again, since later tests share this options object.
  TheServerOptions().SetNamedOption(server_options::Named::Md5RoomPassword, 0);
}

}  // namespace
