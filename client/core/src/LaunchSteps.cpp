// The interpreter of the launch-line layouts: what each kind of step reads
// and writes, and the refusals it gives.
#include "LaunchSteps.h"

#include <cstdio>
#include <cstdlib>

#include "GlobalSettings.h"
#include "PathUtils.h"
#include "launch_text.h"
#include "plat/files.h"
#include "plat/text.h"

// An index outside the line gives an empty string, so a step may ask for a token the line does not
// carry. A missing token and an empty one look the same to the steps.
std::string LaunchLine::Token(int index) const {
  return index >= 0 && index < TokenCount() ? tokens[static_cast<std::size_t>(index)] : std::string();
}

// atoi stops at the first character that is no digit: "12ab" gives 12. A missing or non-numeric
// token gives 0, which a step cannot tell from a real 0.
int LaunchLine::Number(int index) const { return std::atoi(Token(index).c_str()); }

// Stores the text on the line and returns the result that ends the run; a later refusal replaces
// an earlier one.
StepResult Refuse(LaunchLine& line, const std::string& text) {
  line.refusal = LaunchRefusal{.text = text};
  return StepResult::kRefused;
}

StepResult RefuseMissing(LaunchLine& line, const std::string& item) {
  return Refuse(line, "Required file missing(" + item + ").");
}

// Leaves LaunchLine::refusal untouched, so the line ends refused without a text being set here.
StepResult RefuseSilently() { return StepResult::kRefused; }

namespace {

// The item of a refusal; "%d" in it shows the number that was refused.
std::string ItemWith(const std::string& item, int number) {
  if (item.find("%d") == std::string::npos) return item;
  // The item itself serves as the format string, so "%d" must be its only conversion. "Mode %d"
  // with 7 gives "Mode 7"; a result longer than 63 bytes is cut.
  char text[64];
  std::snprintf(text, sizeof(text), item.c_str(), number);
  return text;
}

StepResult IdCheck(LaunchLine& line) {
  const std::string& id = line.settings.id;
  if (id.empty()) return RefuseMissing(line, "UserID");
  // The limit counts bytes, not characters, and an id of exactly that size still passes.
  if (id.size() > kMaxLaunchIdBytes) return RefuseMissing(line, "UserID Size");
  return StepResult::kNext;
}

StepResult NoQuotes(LaunchLine& line, const std::vector<TextField>& fields) {
  for (TextField field : fields) {
    if (HasQuoteCharacter(line.settings.*field))
      return Refuse(line, "Special character('\\\") is not permitted in User Information");
  }
  return StepResult::kNext;
}

void Company(LaunchLine& line, int token, bool withPassword) {
  GlobalSettings& s = line.settings;
  const std::string code = line.Token(token);
  // A shorter code is no refusal: the company settings stay as they were. Layouts that insist on a
  // code use kCompanyRequired.
  if (code.size() < 2) return;
  s.CompanyCode = code;
  if (withPassword) s.pw = s.CompanyLoginPassword;
  s.CompanyLogin = 1;
}

void Monitor(LaunchLine& line, int token) {
  GlobalSettings& s = line.settings;
  if (line.Number(token) != 0) {
    s.Site.LoginMode = 1;
    s.UserType = 4;
    s.IsLecturer = 0;
  } else {
    s.Site.LoginMode = 2;
    // Uses IsLecturer as the earlier steps left it, so a kLecturer step must come before kMonitor
    // for its result to count here.
    s.UserType = s.IsLecturer ? 1 : 0;
  }
}

void Record(LaunchLine& line, int token) {
  GlobalSettings& s = line.settings;
  // With recording off the token is ignored and the folder already set is kept.
  if (!s.RecordEnabled) return;
  s.RecFileFolder = line.Token(token);
  if (s.RecFileFolder.size() < 2)
    s.RecFileFolder = plat::GetKnownFolder(CSIDL_PERSONAL) + "\\" + s.GetAppFolderName() + "\\Record";
}

bool Holds(const std::vector<int>& values, int value) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

StepResult Branch(const LaunchStep& step, LaunchLine& line) {
  const int number = line.Number(step.token);
  for (const LaunchBranch& branch : step.branches) {
    // The first branch that holds the number wins. A kNext from its steps lets the outer list go
    // on after the branch step, while kRefused or kAccepted ends the outer list as well.
    if (Holds(branch.values, number)) return RunLaunchSteps(branch.steps, line);
  }
  // An empty but present `otherwise` lets unlisted numbers pass; only an absent one refuses them.
  if (step.otherwise) return RunLaunchSteps(*step.otherwise, line);
  return RefuseMissing(line, step.word);
}

// Cases that break reach the kNext at the end; cases that can stop the line return their own
// result. The member pointers default to null, so a step must set those its kind uses.
StepResult Run(const LaunchStep& step, LaunchLine& line) {
  GlobalSettings& s = line.settings;
  switch (step.kind) {
    case StepKind::kCountAtLeast:
      // The count includes the program and "Palomet", so a layout that needs three arguments of
      // its own asks for 5.
      if (line.TokenCount() >= step.value) return StepResult::kNext;
      return step.word.empty() ? RefuseSilently() : Refuse(line, step.word);
    case StepKind::kText:
      s.*step.text = line.Token(step.token);
      break;
    case StepKind::kTrimmed:
      s.*step.text = TrimLaunchText(line.Token(step.token));
      break;
    case StepKind::kUpper:
      s.*step.text = plat::AsciiUpper(TrimLaunchText(line.Token(step.token)));
      break;
    case StepKind::kUpperInPlace:
      s.*step.text = plat::AsciiUpper(s.*step.text);
      break;
    case StepKind::kPrefix:
      s.*step.text = (step.source ? s.*step.source : step.word) + s.*step.text;
      break;
    case StepKind::kCopyText:
      s.*step.text = s.*step.source;
      break;
    case StepKind::kSetText:
      s.*step.text = step.word;
      break;
    case StepKind::kNumber:
      s.*step.number = line.Number(step.token);
      break;
    case StepKind::kSetNumber:
      s.*step.number = step.value;
      break;
    case StepKind::kLaunchMode:
      s.LaunchMode = LaunchModeOf(line.Token(step.token));
      break;
    case StepKind::kLoginMode:
      s.Site.LoginMode = step.value;
      break;
    case StepKind::kSiteCode:
      s.SetSiteCode(step.value);
      break;
    case StepKind::kPasswordToken:
      // Only the index is kept here, and a second step of this kind replaces the first.
      line.passwordToken = step.token;
      break;
    case StepKind::kIdCheck:
      return IdCheck(line);
    case StepKind::kNoQuotes:
      return NoQuotes(line, step.fields);
    case StepKind::kCompany:
      Company(line, step.token, step.withPassword);
      break;
    case StepKind::kCompanyRequired:
      if (line.Token(step.token).size() >= 2) return StepResult::kNext;
      return step.word.empty() ? RefuseSilently() : Refuse(line, step.word);
    case StepKind::kRequired:
      return (s.*step.text).empty() ? RefuseMissing(line, step.word) : StepResult::kNext;
    case StepKind::kShortEnough:
      return (s.*step.text).size() > kMaxLaunchIdBytes ? RefuseMissing(line, step.word) : StepResult::kNext;
    case StepKind::kLecturer:
      s.IsLecturer = plat::EqualsNoCase(s.id, s.RoomKey) ? 1 : 0;
      break;
    case StepKind::kOneOf:
      if (Holds(step.values, s.*step.number)) return StepResult::kNext;
      return RefuseMissing(line, ItemWith(step.word, s.*step.number));
    case StepKind::kInRange: {
      // Taken as unsigned, so negative numbers are out of every range.
      const unsigned value = static_cast<unsigned>(s.*step.number);
      // With a range of 1 to 5, -1 turns into 4294967295 and is refused; both ends of the range
      // pass.
      if (value >= static_cast<unsigned>(step.value) && value <= static_cast<unsigned>(step.high))
        return StepResult::kNext;
      return RefuseMissing(line, ItemWith(step.word, s.*step.number));
    }
    case StepKind::kReplace:
      if (s.*step.number == step.value) s.*step.number = step.high;
      break;
    case StepKind::kAtLeast:
      if (s.*step.number < step.value) s.*step.number = step.value;
      break;
    case StepKind::kMonitor:
      Monitor(line, step.token);
      break;
    case StepKind::kRecord:
      Record(line, step.token);
      break;
    case StepKind::kBranch:
      return Branch(step, line);
    case StepKind::kAcceptWithUserIdPrefix:
      // kAccepted also ends the layout from inside a branch, because Branch hands it up unchanged.
      return s.Site.UseUserIdPrefix ? StepResult::kAccepted : StepResult::kNext;
    case StepKind::kCoded:
      return step.coded(line);
  }
  return StepResult::kNext;
}

}  // namespace

// Calls itself through Branch for nested lists. An empty list returns kNext, the same as one whose
// steps all passed.
StepResult RunLaunchSteps(const std::vector<LaunchStep>& steps, LaunchLine& line) {
  for (const LaunchStep& step : steps) {
    const StepResult result = Run(step, line);
    if (result != StepResult::kNext) return result;
  }
  return StepResult::kNext;
}
