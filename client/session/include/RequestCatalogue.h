// The catalogue of server requests as data: one row per command and body form.
// A row says how the body is written (field kinds in order), how the reply is
// read (its form and the fields it yields) and which statuses other than 2
// mean something for it. CServerLink runs every row through one frame; its
// named members only pass their arguments in body order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace request {

enum class BodyForm : std::uint8_t {
  FieldList,       // 0x01 after every field but the last, 0x02 after the last
  SingleText,      // one text without any separator
  EveryFieldEnds,  // 0x02 after every field
  Raw,             // the caller's bytes as they are
};

enum class ReplyForm : std::uint8_t {
  Status,                   // status 2 is success
  Value,                    // fields of the reply into out-parameters
  CopyOut,                  // non-empty body copied to the caller
  CopyOutMayBeEmpty,        // empty body: success, caller's length untouched
  CopyOutMayBeEmptyZeroed,  // empty body: success with length 0
  BodyText,                 // non-empty body returned as one text
  Sent,                     // success whenever the link carried request and reply
};

enum class StatusOutcome : std::uint8_t {
  Fail,
  Success,          // as status 2
  SuccessNoData,    // result 1, nothing copied or read
  SuccessWithValue  // result 1, the rule's value as field 0
};

struct StatusRule {
  std::uint16_t status;
  StatusOutcome outcome;
  const char* text = "";  // stored as the last-error text
  int value = 0;          // SuccessWithValue
};

// Which requests carry a password that the hashed-password option turns into
// its MD5 text.
enum class PasswordDigest : std::uint8_t { Never, WhenOptionOn, WhenOptionOnAndAsked };

struct RequestRow {
  const char* name;  // the CServerLink member that sends it
  std::uint16_t command;
  // One letter per body field: n number, t text, c one character, r raw bytes,
  // l a list of texts (each its own field), o a number left out when it is 0.
  const char* fields;
  BodyForm body = BodyForm::FieldList;
  ReplyForm reply = ReplyForm::Status;
  // Value and BodyText: the fields read into out-parameters, n or t each.
  const char* values = "";
  // Value: fields the reply must hold (-1: as many as `values` names).
  int minFields = -1;
  std::span<const StatusRule> statuses = {};
  const char* noReplyText = "";      // stored when the link gives no reply
  const char* tooFewFieldsText = "";  // stored when a value reply lacks fields
  bool sentWhileConnecting = false;  // skips the connected test
  bool successUnlessListed = false;  // a status not in `statuses` counts as 2
  PasswordDigest digest = PasswordDigest::Never;
  int passwordField = -1;
  bool called = true;  // false: defined by the protocol, sent by no part of the client

  int RequiredFields() const;
};

// Every row of the catalogue.
std::span<const RequestRow> Catalogue();
// The row of a member name; null when none.
const RequestRow* FindRow(std::string_view name);

// One body field as the caller passes it.
struct FieldArg {
  enum class Kind : std::uint8_t { Number, Text, Char, Raw, List };
  Kind kind;
  int number = 0;
  std::string_view text;  // Text and Raw
  char ch = 0;
  const std::vector<std::string>* list = nullptr;

  FieldArg(int n) : kind(Kind::Number), number(n) {}                            // NOLINT
  FieldArg(const char* t) : kind(Kind::Text), text(t ? t : "") {}               // NOLINT
  FieldArg(const std::string& t) : kind(Kind::Text), text(t) {}                 // NOLINT
  FieldArg(char c) : kind(Kind::Char), ch(c) {}                                 // NOLINT
  FieldArg(const std::vector<std::string>& l) : kind(Kind::List), list(&l) {}  // NOLINT
  static FieldArg Raw(const void* data, int length) {
    FieldArg arg(0);
    arg.kind = Kind::Raw;
    arg.text = std::string_view(static_cast<const char*>(data), length > 0 ? static_cast<std::size_t>(length) : 0);
    return arg;
  }
};

// Where a reply goes. Copy-out forms fill `buffer` (38,400 bytes) and `length`;
// value forms fill numbers[i] or texts[i] for field i as `values` names them.
struct ReplyOut {
  char* buffer = nullptr;
  int* length = nullptr;
  int* numbers[2] = {nullptr, nullptr};
  std::string* texts[2] = {nullptr, nullptr};
};

// Writes the body of `row` from `args` into `out` (at most `capacity` bytes).
// Returns the body length, or -1 when the arguments do not match the row, a
// text or character holds 0x00, 0x01 or 0x02 where the form separates fields,
// or the body does not fit.
int WriteBody(const RequestRow& row, std::span<const FieldArg> args, char* out, int capacity);

}  // namespace request
