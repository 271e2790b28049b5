// pagehost SCRIPT: runs a page's calls against the web loader control or the
// browser plug-in, as a browser would, and reports what happened.
//
// Script lines (arguments: "text" with \" and \\ escapes, integers, decimals):
//   standins PROGRAM        install into a temporary folder with stand-ins
//                           of PLMTChecker and PLMTWUdr (PROGRAM is the stand-in)
//   control PROGID LIBRARY  register LIBRARY and create the control by PROGID
//   plugin LIBRARY          load the plug-in and create one instance
//   window                  give the control or plug-in its page window
//   call METHOD ARGS...     call a method
//   get PROPERTY            read a plug-in property
//   screenshot FILE         save the page window as PNG
//   wait-started N          wait until N programs have reported their start
//   show                    keep the page on the screen until it is closed
// Report lines: "result METHOD ok=0|1 value=V", "event NAME", "page SCRIPT",
// "box CAPTION|TEXT", "started PROGRAM|ARGUMENT".
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pagehost/PageHost.h"
#include "plat/display.h"
#include "plat/kernel.h"

namespace {

struct Word {
  std::string text;
  bool quoted = false;
};

std::vector<Word> Words(const std::string& line) {
  std::vector<Word> words;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
    } else if (line[at] == '"') {
      Word word{"", true};
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        word.text += line[at];
      }
      ++at;
      words.push_back(word);
    } else {
      const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
      words.push_back({line.substr(at, end - at), false});
      at = end;
    }
  }
  return words;
}

// The call arguments: the words after the verb and the method.
std::vector<pagehost::Argument> Arguments(const std::vector<Word>& words) {
  std::vector<pagehost::Argument> arguments;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const Word& word = words[i];
    if (word.quoted) arguments.emplace_back(std::in_place_index<0>, word.text);
    else if (word.text.find('.') != std::string::npos) arguments.emplace_back(std::in_place_index<2>, std::stod(word.text));
    else arguments.emplace_back(std::in_place_index<1>, std::stol(word.text));
  }
  return arguments;
}

void Report(const std::string& method, const pagehost::CallResult& result) {
  std::printf("result %s ok=%d value=%s\n", method.c_str(), result.ok ? 1 : 0, result.value.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pagehost SCRIPT\n");
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::fprintf(stderr, "pagehost: cannot read %s\n", argv[1]);
    return 1;
  }
  plat::StartDisplay();
  pagehost::BoxRecorder boxes;
  std::unique_ptr<pagehost::StandInFolder> standIns;
  std::unique_ptr<pagehost::ControlPage> control;
  std::unique_ptr<pagehost::PluginPage> plugin;
  const auto install = [&](const std::string& library) {
    return standIns ? standIns->AddLibrary(library) : library;
  };
  for (std::string line; std::getline(script, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<pagehost::Argument> arguments;
    std::vector<std::string> words;
    try {
      const std::vector<Word> read = Words(line);
      for (const Word& word : read) words.push_back(word.text);
      if (!read.empty() && read[0].text == "call") arguments = Arguments(read);
    } catch (const std::exception&) {
      std::fprintf(stderr, "pagehost: bad argument in: %s\n", line.c_str());
      return 1;
    }
    const std::string& verb = words[0];
    if (verb == "standins" && words.size() == 2) {
      standIns = std::make_unique<pagehost::StandInFolder>("/tmp", words[1]);
    } else if (verb == "control" && words.size() == 3) {
      control = std::make_unique<pagehost::ControlPage>();
      const HRESULT registered = pagehost::ControlPage::Register(install(words[2]));
      const HRESULT created = control->Create(words[1]);
      std::printf("control register=0x%08X create=0x%08X\n", static_cast<unsigned>(registered),
                  static_cast<unsigned>(created));
    } else if (verb == "plugin" && words.size() == 2) {
      plugin = std::make_unique<pagehost::PluginPage>();
      const int loaded = plugin->Load(install(words[1]));
      std::printf("plugin load=%d new=%d\n", loaded, loaded ? -1 : plugin->NewInstance());
    } else if (verb == "window") {
      if (control) control->GiveWindow();
      if (plugin) plugin->GiveWindow();
    } else if (verb == "call" && words.size() >= 2) {
      Report(words[1], control ? control->Call(words[1], arguments) : plugin ? plugin->Call(words[1], arguments)
                                                                               : pagehost::CallResult{});
    } else if (verb == "get" && words.size() == 2 && plugin) {
      Report(words[1], plugin->Get(words[1]));
    } else if (verb == "screenshot" && words.size() == 2) {
      plat::PumpPending();
      const HWND page = control ? control->PageWindow() : plugin ? plugin->PageWindow() : nullptr;
      std::printf("screenshot %s %s\n", words[1].c_str(), plat::SaveScreenshotPng(words[1], page) ? "saved" : "failed");
    } else if (verb == "wait-started" && words.size() == 2 && standIns) {
      standIns->WaitStarted(std::stoul(words[1]));
    } else if (verb == "show") {
      plat::SayWhenHeadless("pagehost");
      plat::SaveScreenshotWhenIdle(GetCurrentThreadId());
      MSG message;
      while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    } else {
      std::fprintf(stderr, "pagehost: cannot read: %s\n", line.c_str());
      return 1;
    }
    std::fflush(stdout);
  }
  if (control)
    for (const std::string& event : control->Events()) std::printf("event %s\n", event.c_str());
  if (plugin)
    for (const std::string& call : plugin->PageCalls()) std::printf("page %s\n", call.c_str());
  for (const std::string& box : boxes.Boxes()) std::printf("box %s\n", box.c_str());
  if (standIns)
    for (const std::string& started : standIns->Started()) std::printf("started %s\n", started.c_str());
  return 0;
}
