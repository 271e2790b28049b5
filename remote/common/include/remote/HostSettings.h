// TrdHostSettings: DeskHost's "Host Settings" dialog (pages Users, Super
// Users and Desktop; OK and Cancel), shown non-modal over the host module.
//
// Two flags steer the capture part. Region fixed: set on opening when logged
// in or when a capture region is already set (left below right); changed is
// its opposite. Any capture control sets changed; "Send Full Screen ..." and
// "Capture Desktop from all Monitors/Displays" also clear region fixed. OK
// stores the capture settings only when changed, and the region only when not
// fixed: with full screen the whole primary screen, otherwise the region the
// user drags (after a Yes to "Limit Visible Screen Region?...") or, after No,
// the whole primary screen.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "plat/deskportal.h"
#include "remote/FormWindow.h"

namespace remote {

// The lists of host options 9 and 10.
extern const char* const kColourLimitNames[];
extern const char* const kFrameRateNames[];

// "Allow Access for User" and its kind: a modal question for one trimmed
// name; nothing on Cancel.
std::optional<std::string> AskUserName(HWND owner, const char* caption);

class TrdHostSettings : public FormWindow {
 public:
  enum Page { Users, SuperUsers, Desktop };
  // Filled from `host`, hidden until shown. `loggedIn` disables the access list.
  static TrdHostSettings* Create(HWND owner, plat::desk::DeskHostModule& host, bool loggedIn);

  // A control of a page by its text ("View my Desktop", "Add User", ...),
  // or the page's list ("List") and the Desktop page's "Color Limit" and
  // "Frame Rate" boxes; OK and Cancel belong to every page.
  HWND Control(Page page, const std::string& text) const;
  void ShowPage(Page page);
  bool Changed() const { return changed_; }
  bool RegionFixed() const { return regionFixed_; }
  void Ok();
  void Cancel();

  // The region the user drags after Yes (nothing when the selection was
  // closed: the region stays); all monitors as ticked.
  std::function<std::optional<RECT>(bool allMonitors)> selectRegion;
  // Runs after OK stored the settings while logged in.
  std::function<void()> onApplied;

 protected:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  explicit TrdHostSettings(plat::desk::DeskHostModule& host, bool loggedIn) : host_(host), loggedIn_(loggedIn) {}
  void Build();
  void Fill();
  void FollowLists();
  void AddUser(Page page);
  void RemoveUser(Page page);
  void OnCommand(HWND control, UINT code);
  bool Checked(Page page, const char* text) const;
  HWND Add(Page page, const std::string& key, HWND control);

  plat::desk::DeskHostModule& host_;
  bool loggedIn_;
  bool changed_ = false, regionFixed_ = false;
  HWND tabs_ = nullptr;
  std::map<std::string, HWND> controls_[3];
  std::map<std::string, HWND> buttons_;  // OK and Cancel
};

}  // namespace remote
