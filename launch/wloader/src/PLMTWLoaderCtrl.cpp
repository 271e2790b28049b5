// The web loader control (see PLMTWLoaderCtrl.h).
#include "PLMTWLoaderCtrl.h"

#include <cstdio>

#include "launch/LauncherMessages.h"
#include "launch/MngrClient.h"
#include "launch/MngrCommands.h"
#include "plat/gdi.h"

namespace wloader {

namespace {

// The settings of this process, shared by every control.
launch::WebSettings g_settings;

// Thirteen strings, matching what RunLine reads: arguments 0 to 2 by themselves and 3 to 12 as the
// ten parameters. A change here has to be made there too.
constexpr char kRunTypes[] = VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR
    VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR;

// Writes without a null check, so the caller must supply a VARIANT. The old content is
// overwritten, not cleared.
void SetLong(VARIANT* result, long value) {
  result->vt = VT_I4;
  result->lVal = value;
}

// Reads ten consecutive arguments from `first` on; with 3, as RunLine passes, these are 3 to 12.
std::array<std::string, 10> Parameters(const plat::DispatchArgs& args, std::size_t first) {
  std::array<std::string, 10> parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) parameters[i] = args.Text(first + i);
  return parameters;
}

}  // namespace

// The count raised here is lowered in the destructor, which keeps the library loaded while a
// control exists.
CPLMTWLoaderCtrl::CPLMTWLoaderCtrl() : COleControl(kEventInterface) {
  ObjectCreated();
  AddMethods();
}

CPLMTWLoaderCtrl::~CPLMTWLoaderCtrl() { ObjectDestroyed(); }

// ready_ is set before the event fires, because a page's handler may call RunEx at once and would
// otherwise get the initializing message.
void CPLMTWLoaderCtrl::OnCreate() {
  ready_ = true;
  FireEvent(kEventOnLoad);
}

// The stock brush and pen need no deletion, but the earlier objects are selected back so the
// caller's device context leaves as it came.
void CPLMTWLoaderCtrl::OnDraw(HDC dc, const RECT& bounds) {
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  Ellipse(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Language and title come from the shared settings, so a SetLang or SetTitle call on one control
// also changes the messages of the others.
void CPLMTWLoaderCtrl::ShowMessage(int entry, int number) {
  const std::string text = launch::LauncherMessage(g_settings.language, entry, number);
  MessageBox(m_hWnd, text.c_str(), g_settings.title.c_str(), MB_OK | MB_ICONERROR);
}

// Common last step of the methods that start a program. An unsafe line is refused before a command
// is built from it. The shared settings and this control's own checker_ both go into the command.
HRESULT CPLMTWLoaderCtrl::LaunchProgram(const launch::ParameterLine& line) {
  if (!line.IsSafe()) return E_INVALIDARG;
  // The address of g_settings serves just to locate the module that contains it. Being static, the
  // folder is determined at the first launch and reused.
  static const std::string folder = launch::FolderOfModuleContaining(reinterpret_cast<const void*>(&g_settings));
  launch::StartLaunchCommand(launch::BuildLaunchCommand(folder, line, g_settings, checker_));
  return S_OK;
}

// The result is set to 0 first, so it is defined on every path. The safety check comes before the
// readiness check, so an unsafe line fails the call even while the control is loading. With
// `start` false the same checks run but nothing is launched.
HRESULT CPLMTWLoaderCtrl::RunLine(const plat::DispatchArgs& args, int mode, bool start, VARIANT* result) {
  SetLong(result, 0);
  const launch::ParameterLine line =
      launch::RunLine(g_settings, args.Text(0), args.Text(1), args.Text(2), Parameters(args, 3), mode);
  if (!line.IsSafe()) return E_INVALIDARG;
  if (!ready_) {
    ShowMessage(launch::kMsgInitializing);
    return S_OK;
  }
  return start ? LaunchProgram(line) : S_OK;
}

// All five texts are checked before the first is stored, so an unsafe one changes nothing.
HRESULT CPLMTWLoaderCtrl::SetOption(const plat::DispatchArgs& args) {
  const std::string loadBalancer = args.Text(0);
  std::array<std::string, 4> options = {args.Text(5), args.Text(6), args.Text(7), args.Text(8)};
  if (!launch::LineTextIsSafe(loadBalancer)) return E_INVALIDARG;
  for (const std::string& option : options)
    if (!launch::LineTextIsSafe(option)) return E_INVALIDARG;
  checker_.loadBalancer = loadBalancer;
  const long protocol = args.Long(1);
  // Another protocol ends here with a message and S_OK. The load balancer is already stored by
  // then; ports, options and useChecker keep their old values.
  if (protocol != 0 && protocol != 1) {
    ShowMessage(launch::kMsgInvalidProtocol, static_cast<int>(protocol));
    return S_OK;
  }
  launch::SetManagerProtocol(static_cast<int>(protocol));
  const long web = args.Long(2), manager = args.Long(3), file = args.Long(4);
  // Zero or negative ports select defaults: 0, 9000 and -5 give web port 80, manager port 9000 and
  // file port 0.
  g_settings.webPort = web > 0 ? web : 80;
  g_settings.managerPort = manager > 0 ? manager : launch::kManagerPort;
  g_settings.filePort = file > 0 ? file : 0;
  checker_.options = std::move(options);
  checker_.useChecker = true;
  return S_OK;
}

// Enters each method under the dispatch id that callers use, with a type string for its arguments.
// The indexes in a lambda must agree with that string. Most lambdas build a line and pass it to
// LaunchProgram; the setters change g_settings and so affect every control in the process.
void CPLMTWLoaderCtrl::AddMethods() {
  using Args = const plat::DispatchArgs&;
  AddMethod(1, "RunEx", kRunTypes, [this](Args a, VARIANT* r) { return RunLine(a, launch::kModeRun, true, r); });
  AddMethod(2, "SetTitle", VTS_BSTR, [](Args a, VARIANT*) {
    if (!launch::LineTextIsSafe(a.Text(0))) return E_INVALIDARG;
    g_settings.title = a.Text(0);
    return S_OK;
  });
  // Replay hands MediaPlayMode a fixed 2 and ReplayEx a fixed 1, while MediaPlay takes the value
  // from the caller.
  AddMethod(3, "Replay", VTS_BSTR VTS_BSTR, [this](Args a, VARIANT*) {
    return LaunchProgram(launch::MediaLine(g_settings, a.Text(0), "", a.Text(1), launch::MediaPlayMode(2)));
  });
  AddMethod(4, "DeviceTest", VTS_BSTR,
            [this](Args a, VARIANT*) { return LaunchProgram(launch::DeviceTestLine(g_settings, a.Text(0))); });
  AddMethod(5, "SetLang", VTS_I2, [](Args a, VARIANT*) {
    g_settings.language = static_cast<int>(a.Long(0));
    return S_OK;
  });
  AddMethod(6, "ReplayEx", VTS_BSTR VTS_BSTR VTS_BSTR, [this](Args a, VARIANT*) {
    return LaunchProgram(launch::MediaLine(g_settings, a.Text(0), "", a.Text(2), launch::MediaPlayMode(1)));
  });
  AddMethod(7, "MngrContents", VTS_BSTR,
            [this](Args a, VARIANT*) { return LaunchProgram(launch::AdminToolLine(g_settings, a.Text(0))); });
  AddMethod(8, "MediaPlay", VTS_BSTR VTS_BSTR VTS_I2, [this](Args a, VARIANT*) {
    return LaunchProgram(
        launch::MediaLine(g_settings, a.Text(0), "", a.Text(1), launch::MediaPlayMode(static_cast<int>(a.Long(2)))));
  });
  // Sends a command directly instead of starting a program. A failure appears as a message box,
  // and the script still receives S_OK. SetTalkMethod works the same way.
  AddMethod(9, "SetRoomConfig", VTS_BSTR VTS_BSTR VTS_I4 VTS_I4 VTS_I4, [this](Args a, VARIANT*) {
    if (!launch::SendRoomConfigCommand(a.Text(1), a.Long(2), a.Long(3), a.Long(4)))
      ShowMessage(launch::kMsgRoomConfigFailed);
    return S_OK;
  });
  AddMethod(10, "SetTalkMethod", VTS_BSTR VTS_BSTR VTS_BSTR VTS_I4, [this](Args a, VARIANT*) {
    if (!launch::SendTalkMethodCommand(a.Text(1), a.Text(2), a.Long(3))) ShowMessage(launch::kMsgTalkMethodFailed);
    return S_OK;
  });
  AddMethod(11, "SetUserPos", VTS_BSTR VTS_BSTR VTS_I4 VTS_I4, [this](Args a, VARIANT*) {
    return LaunchProgram(launch::UserPosLine(g_settings, a.Text(0), a.Text(1), a.Long(2), a.Long(3)));
  });
  AddMethod(12, "MoviePlay", VTS_BSTR VTS_BSTR VTS_BSTR, [this](Args a, VARIANT*) {
    return LaunchProgram(launch::MediaLine(g_settings, a.Text(0), a.Text(1), a.Text(2), launch::kModeMovie));
  });
  AddMethod(13, "RunWeb", VTS_BSTR VTS_BSTR, [](Args, VARIANT*) { return S_OK; });
  // A type string holds one byte for each argument, so fourteen times VT_BSTR declares fourteen
  // strings.
  AddMethod(
      14, "VISRegister", std::string(14, VT_BSTR),
      [](Args, VARIANT* r) {
        SetLong(r, 1);
        return S_OK;
      },
      9);
  // The answer is a VT_I4 of 1 or 0, not a VARIANT_BOOL, whose true value is -1.
  AddMethod(15, "IsPossibleLogin", VTS_BSTR VTS_BSTR, [](Args a, VARIANT* r) {
    SetLong(r, launch::SendLoginCheckCommand(a.Text(0), a.Text(1)) ? 1 : 0);
    return S_OK;
  });
  // RunLine writes a result unconditionally, so Exec gives it a throwaway VARIANT. That holds a
  // plain number and needs no clearing. With `start` false, Exec checks the line without
  // launching.
  AddMethod(16, "Exec", kRunTypes, [this](Args a, VARIANT*) {
    VARIANT ignored;
    VariantInit(&ignored);
    return RunLine(a, launch::kModeRun, false, &ignored);
  });
  AddMethod(17, "MediaPlayEx", VTS_BSTR VTS_BSTR VTS_I2 VTS_BSTR, [this](Args a, VARIANT*) {
    return LaunchProgram(launch::MediaLine(g_settings, a.Text(0), a.Text(1), a.Text(3),
                                           launch::MediaPlayExMode(static_cast<int>(a.Long(2)))));
  });
  AddMethod(18, "RunCorr", kRunTypes, [this](Args a, VARIANT* r) { return RunLine(a, launch::kModeCorr, true, r); });
  AddMethod(19, "RunComp", kRunTypes, [this](Args a, VARIANT* r) { return RunLine(a, launch::kModeComp, true, r); });
  // Values other than 0 and 1 are ignored silently, whereas SetOption shows a message for them.
  AddMethod(20, "SetProtocol", VTS_I4, [](Args a, VARIANT*) {
    if (a.Long(0) == 0 || a.Long(0) == 1) launch::SetManagerProtocol(static_cast<int>(a.Long(0)));
    return S_OK;
  });
  AddMethod(21, "SendMessage", VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR VTS_I4 VTS_BSTR, [this](Args a, VARIANT*) {
    return LaunchProgram(
        launch::MessageLine(g_settings, a.Text(0), a.Text(1), a.Text(2), a.Text(3), a.Long(4), a.Text(5)));
  });
  // The three port setters store the number as given. SetWSPort with 0 stores 0, while SetOption
  // turns 0 into 80.
  AddMethod(22, "SetWSPort", VTS_I4, [](Args a, VARIANT*) {
    g_settings.webPort = static_cast<int>(a.Long(0));
    return S_OK;
  });
  AddMethod(23, "SetMSPort", VTS_I4, [](Args a, VARIANT*) {
    g_settings.managerPort = static_cast<int>(a.Long(0));
    return S_OK;
  });
  AddMethod(24, "SetFSPort", VTS_I4, [](Args a, VARIANT*) {
    g_settings.filePort = static_cast<int>(a.Long(0));
    return S_OK;
  });
  AddMethod(25, "LCAddUser", VTS_BSTR, [](Args, VARIANT*) { return S_OK; });
  AddMethod(26, "LCAddUserEx", VTS_BSTR VTS_BSTR, [](Args, VARIANT*) { return S_OK; });
  AddMethod(27, "RunProc", kRunTypes, [this](Args a, VARIANT* r) { return RunLine(a, launch::kModeRun, true, r); });
  AddMethod(
      28, "SetOption", VTS_BSTR VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_BSTR VTS_BSTR VTS_BSTR VTS_BSTR,
      [this](Args a, VARIANT*) { return SetOption(a); }, 5);
  AddMethod(DISPID_ABOUTBOX, "AboutBox", VTS_NONE, [this](Args, VARIANT*) {
    MessageBox(m_hWnd, "PLMTWLoader Control, Version 1.0", "About PLMTWLoader Control", MB_OK);
    return S_OK;
  });
}

// Answers a read of property 1 and refuses everything else. The flag is tested as a bit, so a call
// that combines method and property get also passes.
HRESULT CPLMTWLoaderPropPage::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) {
  if (id != 1 || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  // A caller may leave out the result. When it is given, the string belongs to the caller, who
  // frees it by clearing the VARIANT.
  if (result) {
    result->vt = VT_BSTR;
    result->bstrVal = plat::BstrFromUtf8(kPropertyPageCaption);
  }
  return S_OK;
}

}  // namespace wloader
