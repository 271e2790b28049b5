// The system check shown at every start before the managers are made: it runs
// the one-time installer when the settings ask for it and makes sure the
// file-transfer component can be created, installing and registering it
// silently when it cannot. IDOK when the component is there, IDCANCEL after
// the attempts failed. The user cannot close it (Enter and Escape do nothing).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plat/afxole.h"
#include "plat/fileclientevents.h"
#include "plat/toolkit.h"

inline constexpr UINT IDD_SYSTEM_CHECK = 19253;
inline constexpr UINT IDC_SYSTEM_CHECK_TEXT = 1027;

// The programs the check starts and ends. The default runs them; tests
// install a recorder.
class SystemCheckPrograms {
 public:
  virtual ~SystemCheckPrograms() = default;
  // Ends the running process with this file name, when there is one.
  virtual void TerminateByName(const std::string& fileName);
  // Starts the program with the arguments and waits until it ended.
  virtual void RunAndWait(const std::string& path, const std::vector<std::string>& arguments);
  // Starts the program with the arguments and does not wait.
  virtual void Start(const std::string& path, const std::vector<std::string>& arguments);
};
void SetSystemCheckPrograms(SystemCheckPrograms* programs);  // null: the default

// The folder of the system's own programs (the registration program): the
// program folder on this platform, which has no separate system folder.
std::string GetSystemProgramFolder();

class CDlgSystemCheck : public CTkDialog {
 public:
  explicit CDlgSystemCheck(CWnd* parent = nullptr);
  // Disconnects and deletes the sink, closes the component's session and
  // releases the component.
  ~CDlgSystemCheck() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  int GetStage() const { return m_stage; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnCheckTimer();
  // Creates the component and connects the sink; true when it exists.
  bool ConnectComponent();
  void OnComponentEvent(DISPID id);
  void PaintNotice();

  COleDispatchDriver m_driver;
  std::unique_ptr<FileClientEventListener> m_sink;
  int m_stage = 0;
};
