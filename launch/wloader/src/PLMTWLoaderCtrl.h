// CPLMTWLoaderCtrl: the web loader control. Page script calls its methods to
// start PLMTChecker or PLMTWUdr with a parameter line and to reach the
// manager server; it fires OnLoad once its window exists.
//
// Settings (title, protocol, language, ports) belong to the process and
// outlive a control; readiness and the checker choice belong to a control.
#pragma once

#include <string>

#include "PLMTWLoaderIds.h"
#include "launch/WebLaunch.h"
#include "plat/olecontrol.h"

namespace wloader {

class CPLMTWLoaderCtrl final : public COleControl {
 public:
  CPLMTWLoaderCtrl();
  ~CPLMTWLoaderCtrl() override;

 protected:
  void OnCreate() override;
  void OnDraw(HDC dc, const RECT& bounds) override;

 private:
  void AddMethods();
  // Shows entry `entry` of the message table (row by language) with the
  // title as caption.
  void ShowMessage(int entry, int number = 0);
  // Starts the program for `line`; E_INVALIDARG (nothing started) when a
  // text of the line or of the checker options holds a comma or a control character.
  HRESULT LaunchProgram(const launch::ParameterLine& line);
  // RunEx and its kin: message 0 before the window exists.
  HRESULT RunLine(const plat::DispatchArgs& args, int mode, bool start, VARIANT* result);
  HRESULT SetOption(const plat::DispatchArgs& args);

  bool ready_ = false;
  launch::CheckerSettings checker_;
};

// The property page class: its caption only.
class CPLMTWLoaderPropPage final : public plat::DispatchObject<IDispatch> {
 public:
  CPLMTWLoaderPropPage() { ObjectCreated(); }
  ~CPLMTWLoaderPropPage() override { ObjectDestroyed(); }
  // 1 Caption (get): "General".
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override;
};

}  // namespace wloader
