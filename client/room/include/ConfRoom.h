// The in-conference window (dialog 130): from room entry to leave the user
// lives in it. It owns the 42 video panes, creates the room's child panels by
// edition through the panel registry (RoomPanels.h), routes the room's
// messages and timers and lays each participant's video out in the screen
// layouts of 2 to 42 panes. One instance at a time, the process-wide current
// room window; the conference controller creates it and destroys it, and the
// window deletes itself when its window is gone.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "DlgSkin.h"
#include "RoomPanels.h"
#include "VideoPane.h"
#include "plat/afx.h"

class CSkinCommandButton;

inline constexpr UINT IDD_CONF_ROOM = 130;
inline constexpr UINT kRoomButtonFirstId = 4357;
inline constexpr int kRoomButtonCount = 12;
inline constexpr UINT kRoomStartTimer = 0;
inline constexpr UINT kRoomStartDelayMs = 100;
inline constexpr UINT WM_ROOM_CALL_ENTRY = 1237;
inline constexpr UINT WM_ROOM_MOBILE_REFRESH = 1235;
inline constexpr UINT WM_NO_KEY_FRAME = 2804;

class CDlgConfRoom : public CDlgSkin {
 public:
  explicit CDlgConfRoom(CWnd* controller);
  ~CDlgConfRoom() override;

  // A new room window, created hidden; null when the dialog cannot be
  // created (nothing is left then). The window deletes itself when its
  // window is destroyed.
  static CDlgConfRoom* Make(CWnd* controller);

  // ----- the panes and layouts
  const VideoPane& GetPane(int index) const { return panes_[std::size_t(index)]; }
  VideoPane& Pane(int index) { return panes_[std::size_t(index)]; }
  // The pane showing a user; -1 when none.
  int FindPane(const char* userId) const;
  void ApplyScreenLayout();
  void ApplyLayout(int paneCount);
  void LayoutVideoPanes(int paneCount);
  void InitPanes();
  void LayoutFixedGrid(int paneCount);
  void ClearPanes(bool includeLocal);
  // The pane whose video rectangle holds the client point; -1 when none.
  int PaneAtPoint(CPoint point) const;
  // The seat whose rectangle of the current layout holds the point; -1.
  int SeatAtPoint(CPoint point) const;
  int CountUnconnectedPanes() const;

  // ----- operations other parts call
  void GetContentAreaRect(CRect& rect) const;
  void MoveMobileClientList(int x, int y, int width, int height);
  void SetSeatNetworkText(int seat, const char* userId);
  void ClearSeatNetworkText(int seat);
  bool IsInCaption(CPoint point) const;
  bool IsZoomedRoom() const { return IsZoomed() != FALSE; }
  void SetButtonState(int button, int state);
  void RefreshStatusBar();
  void RefreshSidePanels() {}

  // ----- the session clock (started and stopped by the session rules)
  void StartSessionClock(time_t start) { sessionStart_ = start, sessionRunning_ = true; }
  void StopSessionClock() { sessionRunning_ = false; }
  // "%02d:%02d:%02d" of the seconds since the start, hours modulo 24.
  static std::string FormatElapsed(long long seconds);
  // The three lines of SiteCode 66's strip (the point line only for role 0).
  static std::vector<std::string> Site66Lines(const std::string& id, const std::string& login, int role,
                                              int balance);

  // The window's own painting over the skin (status texts, labels, pictures).
  void PaintRoom(HDC dc);

  // ----- read access for tests and panels
  bool IsRoomStarted() const { return roomStarted_; }
  RoomPanel* GetPanel(UINT kind, int seat = -1) const;
  CSkinCommandButton* GetSkinButton(int index) const { return buttons_[std::size_t(index)].get(); }
  int GetSelectedPane() const { return selectedPane_; }

  // The process-wide current room window; null while none exists.
  static CDlgConfRoom* Current();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  int OnCreateRoom();
  void CreateButtons();
  void CreateEditionPanels();
  void CreateCommonTail();
  std::unique_ptr<RoomPanel> MakePanel(UINT kind, CRect rect, bool visible, int seat = -1, CWnd* parent = nullptr);
  void DestroyPanel(std::unique_ptr<RoomPanel>& panel);
  void OnDestroyRoom();
  void OnTimerRoom(UINT_PTR id);
  void OnSizeRoom(int width, int height);
  void OnPaintRoom();
  void PaintIdlePanes(HDC dc);
  void PaintOnCallPictures(HDC dc);
  BOOL OnEraseRoom(HDC dc);
  void OnLButtonDownRoom(CPoint point);
  void OnMouseMoveRoom(CPoint point);
  void OnLButtonUpRoom(CPoint point);
  // The seat rectangles of the edition's table, centred when maximised.
  bool SeatRects(int seat, int paneCount, RECT& video, RECT& label, bool style) const;
  void Centre(RECT& video, RECT& label) const;
  void SetPaneRects(int pane, const RECT& video, const RECT& label);

  CWnd* controller_;
  std::array<std::unique_ptr<CSkinCommandButton>, kRoomButtonCount> buttons_;
  std::array<VideoPane, kPaneCount> panes_;
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> seatVideo_;
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> seatCamera_;
  std::array<std::unique_ptr<RoomPanel>, kPaneCount> seatNetwork_;
  std::unique_ptr<RoomPanel> dragPanel_;
  std::unique_ptr<RoomPanel> volume_, record_, mobileList_, mobileVideo_, side_, doc_, sharedFolder_, participant_,
      lecture_, assign_, grid_, twoVideo_, exitBar_;
  std::array<std::unique_ptr<RoomPanel>, 2> videoType_;
  int selectedPane_ = -1;
  time_t sessionStart_ = 0;
  bool sessionRunning_ = false;
  bool videoStarted_ = false;
  bool roomStarted_ = false;
  char site66TalkState_ = 'N';
  std::string startTimeText_ = "0000-00-00 00:00:00";
  int captureWidth_ = 0;
  int captureHeight_ = 0;
  // The pane drag: the press point and whether a drag runs.
  bool dragging_ = false;
  CPoint dragStart_;
  std::string dragUser_;
  bool registered_ = false;
  // While Make creates the window, a destroyed window leaves the object to Make.
  bool creating_ = false;
};
