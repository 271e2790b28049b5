// The launch command line, the choice of the edition's layout (LaunchLayouts.cpp)
// and the "Parameter : %s" log line.
#include "LaunchArgs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "GlobalSettings.h"
#include "LaunchSteps.h"
#include "Log.h"
#include "FieldSplitter.h"
#include "plat/win.h"

namespace {

std::mutex g_argumentsLock;
std::vector<std::string> g_arguments;
bool g_argumentsSet = false;

std::vector<std::string> ReadOwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> argv;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\0') continue;
    argv.push_back(raw.substr(start, i - start));
    start = i + 1;
  }
  return argv;
}

}  // namespace

void SetLaunchArguments(std::vector<std::string> argv) {
  std::lock_guard<std::mutex> lock(g_argumentsLock);
  g_arguments = std::move(argv);
  g_argumentsSet = true;
}

std::string BuildCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return {};
  // Arguments go in as given: the parsers split at commas only, and a quote
  // added here would end up inside a token.
  std::string line = "\"" + argv[0] + "\"";
  for (std::size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
  return line;
}

std::string GetLaunchCommandLine() {
  std::lock_guard<std::mutex> lock(g_argumentsLock);
  return BuildCommandLine(g_argumentsSet ? g_arguments : ReadOwnArguments());
}

LaunchArgs::LaunchArgs(GlobalSettings& settings) : settings_(settings) {}

namespace {

// Applies the switches a layout sets; unset ones keep their values.
void SetEditionFlags(GlobalSettings& s, const EditionFlags& flags) {
  auto apply = [](int& field, const std::optional<int>& value) {
    if (value) field = *value;
  };
  apply(s.EditionFlagA, flags.flagA);
  apply(s.EditionFlagB, flags.flagB);
  apply(s.EditionFlagC, flags.flagC);
  apply(s.EditionFlagD, flags.flagD);
  apply(s.EditionFlagE, flags.flagE);
  apply(s.DocumentOption, flags.documentOption);
}

const LaunchLayout* LayoutOf(int site) {
  for (const LaunchLayout& layout : LaunchLayouts()) {
    for (int served : layout.sites) {
      if (served == site) return &layout;
    }
  }
  return nullptr;
}

// The line split at its commas.
std::vector<std::string> SplitLine(const std::string& line) {
  const std::string text = line + ",";
  CFieldSplitter splitter = CFieldSplitter::CFieldSplitterWith(',', ',');
  splitter.Split(text.data(), static_cast<int>(text.size()));
  std::vector<std::string> tokens;
  for (int i = 0; i < splitter.GetFieldCount(); ++i) tokens.emplace_back(splitter.GetField(i));
  return tokens;
}

}  // namespace

LaunchOutcome LaunchArgs::SelectLaunchParser() {
  // Editions without a row (47 to 49, 51, 102, 103 and every number outside
  // 45 to 166) read no line.
  const LaunchLayout* layout = LayoutOf(settings_.GetSiteCode());
  if (!layout) return {};
  SetEditionFlags(settings_, layout->flags);
  line_ = GetLaunchCommandLine();
  LaunchLine line{settings_, SplitLine(line_),
                  [this](const std::string& code, const std::string& address, int port) {
                    return CompanyServerLookup(code, address, port);
                  }};
  const StepResult result = RunLaunchSteps(layout->steps, line);
  tokens_ = std::move(line.tokens);
  passwordToken_ = line.passwordToken;
  if (result == StepResult::kRefused) return {.result = 0, .refusal = std::move(line.refusal)};
  return {};
}

void LaunchArgs::ShowLaunchRefusal(const LaunchRefusal& refusal) const {
  ::MessageBox(GetLaunchOwner(), refusal.text.c_str(), settings_.GetProgramTitle().c_str(), MB_OK | refusal.icon);
}

void LaunchArgs::LogLaunchParameters() {
  if (line_.empty()) line_ = GetLaunchCommandLine();
  std::string shown = line_;
  const int count = static_cast<int>(tokens_.size());
  // The edition's password token is left out; an edition that reads none may
  // still be handed one, so there every token equal to the stored password is.
  const bool hideStored = passwordToken_ < 0 && !settings_.pw.empty();
  if ((passwordToken_ >= 0 && passwordToken_ < count) || hideStored) {
    shown.clear();
    for (int i = 0; i < count; ++i) {
      if (i > 0) shown += ',';
      const std::string& token = tokens_[static_cast<std::size_t>(i)];
      if (i != passwordToken_ && !(hideStored && token == settings_.pw)) shown += token;
    }
  }
  WriteLog("Parameter : %s", shown.c_str());
}
