// The token steps of the launch-line layouts and the one interpreter that runs
// them. A layout is a row: the editions (SiteCodes) it serves, the edition
// switches it sets and its steps in order. Steps run until one refuses the
// line; what the steps before it wrote to the settings stays written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LaunchArgs.h"

class GlobalSettings;

using TextField = std::string GlobalSettings::*;
using NumberField = int GlobalSettings::*;

// The line as the steps see it: its tokens (the program and "Palomet" first)
// and the settings it is read into.
struct LaunchLine {
  GlobalSettings& settings;
  std::vector<std::string> tokens{};
  // Finds the company's conference server (the start-up's lookup).
  std::function<BOOL(const std::string& code, const std::string& address, int port)> companyServerLookup{};
  // Token that carried a password, left out of the log; -1 when none did.
  int passwordToken = -1;
  std::optional<LaunchRefusal> refusal{};

  std::string Token(int index) const;
  int Number(int index) const;
  int TokenCount() const { return static_cast<int>(tokens.size()); }
};

enum class StepResult {
  kNext,      // go on with the next step
  kAccepted,  // the line is read: the layout ends with success here
  kRefused,   // the line is refused (with LaunchLine::refusal, or silently without)
};

// Refusals as the start-up shows them.
StepResult Refuse(LaunchLine& line, const std::string& text);
StepResult RefuseMissing(LaunchLine& line, const std::string& item);  // "Required file missing(<item>)."
StepResult RefuseSilently();

// A rule that no step expresses: a short function named for what it does.
using CodedStep = StepResult (*)(LaunchLine&);

enum class StepKind {
  kCountAtLeast,            // at least `value` tokens, else refused ("Required file missing.", or silently)
  kText,                    // text = token as given
  kTrimmed,                 // text = token without surrounding white space
  kUpper,                   // text = token trimmed and in capitals
  kUpperInPlace,            // text = text in capitals
  kPrefix,                  // text = source (or `word` without one) + text
  kCopyText,                // text = source
  kSetText,                 // text = `word`
  kNumber,                  // number = token read as a decimal number
  kSetNumber,               // number = value
  kLaunchMode,              // LaunchMode = "seminar" 2, "learning" 1, else 0 (from the token)
  kLoginMode,               // Site.LoginMode = value
  kSiteCode,                // the edition becomes `value`
  kPasswordToken,           // the token carries a password: the log leaves it out
  kIdCheck,                 // the id is not empty and fits
  kNoQuotes,                // none of `fields` holds a quote character
  kCompany,                 // a company code of two characters or more signs in to the company
  kCompanyRequired,         // the token holds two characters or more, else refused with `word`
  kRequired,                // text is not empty, else refused as missing `word`
  kShortEnough,             // text fits an id (22 bytes), else refused as missing `word`
  kLecturer,                // IsLecturer = the id is the room key (letter case ignored)
  kOneOf,                   // number is one of `values`, else refused as missing `word` (with %d: the number)
  kInRange,                 // number (taken as unsigned) in value..high, else as kOneOf
  kReplace,                 // number `value` becomes `high`
  kAtLeast,                 // number below `value` becomes `value`
  kMonitor,                 // the token's monitor flag sets the login mode and user type
  kRecord,                  // the record folder from the token, when recording is on
  kBranch,                  // the steps of the branch whose values hold the token's number
  kAcceptWithUserIdPrefix,  // an edition with user id prefixes reads no line
  kCoded,                   // `coded`
};

struct LaunchStep;

// A branch is defined first and its steps carry no initializer: a default
// member initializer of a vector of a type not yet complete does not compile
// everywhere (clang).
struct LaunchBranch {
  std::vector<int> values{};
  std::vector<LaunchStep> steps;
};

struct LaunchStep {
  StepKind kind;
  int token = 0;
  TextField text = nullptr;
  TextField source = nullptr;
  NumberField number = nullptr;
  int value = 0;
  int high = 0;
  bool withPassword = true;
  std::string word{};
  std::vector<int> values{};
  std::vector<TextField> fields{};
  std::vector<LaunchBranch> branches{};
  // Steps for a number that no branch holds; without them the line is refused as missing `word`.
  std::optional<std::vector<LaunchStep>> otherwise{};
  CodedStep coded = nullptr;
};

// The edition switches a layout sets before it reads the line; unset ones stay.
struct EditionFlags {
  std::optional<int> flagA{};
  std::optional<int> flagB{};
  std::optional<int> flagC{};
  std::optional<int> flagD{};
  std::optional<int> flagE{};
  std::optional<int> documentOption{};
};

struct LaunchLayout {
  std::vector<int> sites{};
  EditionFlags flags{};
  std::vector<LaunchStep> steps{};
};

// Every layout; an edition without a row reads no line.
const std::vector<LaunchLayout>& LaunchLayouts();

// Runs `steps` on `line` in order.
StepResult RunLaunchSteps(const std::vector<LaunchStep>& steps, LaunchLine& line);
