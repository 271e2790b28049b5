// The push-to-talk window: while a room that allows it is entered, the hook
// library posts every Ctrl press and release here, and the window asks for my
// talk right on a press and gives it back on a release. Helper programs may
// send the same key events as a 16-byte copy-data record; only this process
// and programs it started are obeyed.
#pragma once

#include <cstdint>

#include "hook.h"
#include "plat/afx.h"

// The hook's message: lParam is the key event code (kCtrlPressedCode or kCtrlReleasedCode).
inline constexpr UINT WM_HOOK_KEY = 1611;
inline constexpr UINT kKeyHookWindowId = 4199;
// The copy-data record: four 32-bit little-endian words; word 1 must be
// kKeyRecordKind and word 3 is the key event code.
inline constexpr DWORD kKeyRecordSize = 16;
inline constexpr std::uint32_t kKeyRecordKind = 2;

// What the window asks of the room I am in; the default answers from the
// conference session (nothing is allowed while there is no controller).
class PushToTalkRoom {
 public:
  virtual ~PushToTalkRoom() = default;
  virtual bool IsSharedScreenRoom();
  virtual bool IsLargeSharedScreen();
  virtual bool IsSharedScreenSite();
  // The two push-to-talk switches of the server options.
  virtual bool CanPushToTalk();
  virtual bool CanPushToTalkAlt();
  virtual bool HasPresenterRight(const char* userId);
  // On the speaker list, and on the shared-screen talk list.
  virtual bool IsSpeaker(const char* userId);
  virtual bool IsSharedScreenTalker(const char* userId);
  // The room's talk-key switch (edition 162).
  virtual bool IsTalkKeyOn();
  virtual void SetTalking(const char* userId, int grant);
};

class CKeyHookWnd : public CWnd {
 public:
  // `room` (kept by the caller) or null for the conference session.
  explicit CKeyHookWnd(PushToTalkRoom* room = nullptr);
  ~CKeyHookWnd() override;

  // The hidden child 4199 of no size.
  BOOL CreateHidden(CWnd* parent);
  // At room entry: hooks the keyboard when the room allows push-to-talk and
  // no hook is set.
  void InstallHook();
  // At room leave and destruction: removes a hook that is set.
  void RemoveHook();
  bool IsHooked() const { return hook_ != 0; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum class Road { HookKey, CopyData };
  bool RoomAllowsPushToTalk();
  bool MayTalkByKey(Road road);
  void OnHookKey(DWORD code);
  void OnKeyRecord(const COPYDATASTRUCT* data);
  bool LoadHookLibrary();

  PushToTalkRoom defaultRoom_;
  PushToTalkRoom* room_;
  HMODULE library_ = nullptr;
  SetHookFunction setHook_ = nullptr;
  RemoveHookFunction removeHook_ = nullptr;
  HookHandle hook_ = 0;
};

// True for this process and for programs it started (a copy-data sender).
bool IsOwnOrStartedProcess(DWORD processId);
