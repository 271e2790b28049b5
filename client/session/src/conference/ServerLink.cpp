// The request frame of CServerLink: every catalogue row runs through Request.
#include "ServerLink.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "BRXServer.h"
#include "DecimalField.h"
#include "FieldSplitter.h"
#include "Log.h"
#include "MediaStatusRequest.h"
#include "Md5.h"
#include "ServerOptions.h"

using request::FieldArg;
using request::ReplyForm;
using request::ReplyOut;
using request::RequestRow;
using request::StatusOutcome;
using request::StatusRule;

namespace {

// The length comes from the reply's header, so it is capped at the size of the body array; a
// larger value would make readers run past it.
int BodyLength(const ServerPacket& packet) { return std::min<int>(packet.header.length, kServerPacketMaxBody); }

// The first matching rule wins; null means the row says nothing about this status.
const StatusRule* FindStatusRule(const RequestRow& row, int status) {
  for (const StatusRule& rule : row.statuses)
    if (rule.status == status) return &rule;
  return nullptr;
}

// Copies the reply body to the caller; an empty body copies nothing.
void CopyBody(const ServerPacket& reply, const ReplyOut& out) {
  const int length = BodyLength(reply);
  if (out.buffer && length > 0) std::memcpy(out.buffer, reply.body, static_cast<size_t>(length));
  // The length is written even when it is 0. The copied bytes get no terminator, so callers must
  // go by this length.
  if (out.length) *out.length = length;
}

// Reads the fields `row.values` names into the out-parameters; false when the
// reply holds fewer than the row requires.
bool ReadValues(const RequestRow& row, const ServerPacket& reply, const ReplyOut& out) {
  // The field count is checked before anything is written, so a short reply leaves the
  // out-parameters alone.
  CFieldSplitter fields;
  fields.Split(reply.body, BodyLength(reply));
  if (fields.GetFieldCount() < row.RequiredFields()) return false;
  const std::string_view kinds = row.values;
  // One letter per field, at most two since there are two slots: 'n' is a number, anything else a
  // text. The values "nt" put field 0 in numbers[0] and field 1 in texts[1].
  for (size_t i = 0; i < kinds.size() && i < 2; ++i) {
    const char* field = fields.GetField(static_cast<int>(i));
    if (kinds[i] == 'n') {
      // A missing number keeps the caller's value, unlike a missing text, so callers preset it.
      if (field && out.numbers[i]) *out.numbers[i] = ParseDecimalField(field);
    } else if (out.texts[i]) {
      *out.texts[i] = field ? field : "";  // a field the reply may lack reads as empty
    }
  }
  return true;
}

int SendThroughBrxServer(const ServerPacket* request, ServerPacket* reply, int wait, int timeoutMs) {
  return BRXServer_SendPacket(request, reply, wait, timeoutMs);
}

}  // namespace

CServerLink::CServerLink() : m_send(DefaultSend()) {}
CServerLink::~CServerLink() = default;

SendPacketFunction CServerLink::DefaultSend() { return SendThroughBrxServer; }

// Returns a copy made under the lock, since a request on another thread may replace the text at
// any moment.
std::string CServerLink::GetLastError() const {
  std::lock_guard<std::mutex> lock(m_errorMutex);
  return m_lastError;
}

void CServerLink::SetLastError(const char* text) {
  std::lock_guard<std::mutex> lock(m_errorMutex);
  m_lastError = text ? text : "";
}

// Writes the fields into a packet, sends it, then judges the reply in two stages: first its status
// against the row's rules, then its body by the row's reply form. Returns 1 or 0. A row without an
// error text for its case fails with an empty last error.
int CServerLink::Request(const RequestRow& row, std::initializer_list<FieldArg> args, const ReplyOut& out) {
  // The server options go out while connecting, before the flag is set.
  if (!row.sentWhileConnecting && !IsConnected()) return 0;
  SetLastError("");
  auto request = std::make_unique<ServerPacket>();  // both zero-filled
  auto reply = std::make_unique<ServerPacket>();
  request->header.command = row.command;
  request->header.status = kServerStatusRequest;
  request->header.zero = 0;
  const int length = request::WriteBody(row, std::span<const FieldArg>(args.begin(), args.size()), request->body,
                                        kServerPacketMaxBody);
  if (length < 0) {
    WriteLog("Request %d not sent: its fields do not fit or hold separator bytes", row.command);
    return 0;
  }
  request->header.length = static_cast<std::uint16_t>(length);

  // Held until the return, so requests go out one at a time and a second caller may wait as long
  // as the first one's reply timeout. The packet is built before this to keep the wait short.
  CCriticalLock::Scoped lock(m_requestLock);
  if (!m_send(request.get(), reply.get(), kWaitForReply, kReplyTimeoutMs)) {
    SetLastError(row.noReplyText);
    return 0;
  }
  // Such a row asks only for delivery; status and body are not looked at.
  if (row.reply == ReplyForm::Sent) return 1;
  const int status = reply->header.status;
  if (status != kServerStatusSuccess) {
    // A status other than success is not yet a failure. A listed one follows its rule; an unlisted
    // one fails unless the row sets successUnlessListed, and then the body is read as usual.
    const StatusRule* rule = FindStatusRule(row, status);
    if (!rule) {
      if (!row.successUnlessListed) return 0;
    } else {
      switch (rule->outcome) {
        case StatusOutcome::Fail: SetLastError(rule->text); return 0;
        case StatusOutcome::SuccessNoData: return 1;
        case StatusOutcome::SuccessWithValue:
          if (out.numbers[0]) *out.numbers[0] = rule->value;
          return 1;
        // Treated like the success status: control goes on to the body.
        case StatusOutcome::Success: break;
      }
    }
  }
  const bool empty = BodyLength(*reply) == 0;
  switch (row.reply) {
    case ReplyForm::Status: return 1;
    case ReplyForm::Value:
      if (!ReadValues(row, *reply, out)) {
        SetLastError(row.tooFewFieldsText);
        return 0;
      }
      return 1;
    // The three copying forms differ on an empty body: this one fails, the next succeeds without
    // touching the caller's length, and the zeroed one succeeds and writes length 0. Callers of
    // the middle form must therefore set length to 0 themselves.
    case ReplyForm::CopyOut:
      if (empty) return 0;
      CopyBody(*reply, out);
      return 1;
    case ReplyForm::CopyOutMayBeEmpty:
      if (!empty) CopyBody(*reply, out);
      return 1;
    case ReplyForm::CopyOutMayBeEmptyZeroed: CopyBody(*reply, out); return 1;
    case ReplyForm::BodyText:
      if (empty) return 0;
      // The reply buffer is zero-filled, so the text ends inside the buffer.
      if (out.texts[0]) *out.texts[0] = std::string(reply->body, strnlen(reply->body, static_cast<size_t>(BodyLength(*reply))));
      return 1;
    // Already handled above; listed so that the switch covers the form.
    case ReplyForm::Sent: return 1;
  }
  return 0;
}

// An unknown row name returns 0 without setting an error text.
int CServerLink::Run(const char* rowName, std::initializer_list<FieldArg> args, const ReplyOut& out) {
  const RequestRow* row = request::FindRow(rowName);
  return row ? Request(*row, args, out) : 0;
}

// The buffer must hold kServerPacketMaxBody bytes, as no size is passed along to limit the copy.
int CServerLink::CopyOut(const char* rowName, std::initializer_list<FieldArg> args, char* buffer, int& length) {
  return Run(rowName, args, {.buffer = buffer, .length = &length});
}

// A failed request and a reported 0 look the same to the caller.
int CServerLink::NumberOf(const char* rowName, std::initializer_list<FieldArg> args) {
  int value = 0;
  return Run(rowName, args, {.numbers = {&value, nullptr}}) ? value : 0;
}

// The row decides whether the password travels as text or as its MD5 digest. The server option is
// needed in both digest cases; asked counts only for the last one. Null is taken as an empty
// password.
std::string CServerLink::PasswordField(const RequestRow& row, const char* password, DigestAsked asked) const {
  const std::string plain = password ? password : "";
  bool digest = false;
  switch (row.digest) {
    case request::PasswordDigest::Never: break;
    case request::PasswordDigest::WhenOptionOn: digest = TheServerOptions().Md5RoomPassword() != 0; break;
    case request::PasswordDigest::WhenOptionOnAndAsked:
      digest = asked == DigestAsked::Yes && TheServerOptions().Md5RoomPassword() != 0;
      break;
  }
  if (!digest) return plain;
  return std::string(ComputeMd5OfBuffer(plain.data(), plain.size()).GetString());
}

CServerLink& TheServerLink() {
  static CServerLink link;
  // The client core reports the media state through this link.
  static const bool installed = [] {
    SetCommand410Sender(
        [](const char* userId, const int (&values)[13]) { return TheServerLink().SendCommand410Request(userId, values); });
    return true;
  }();
  (void)installed;
  return link;
}
