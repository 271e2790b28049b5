// The room window under test: an environment answered from a table, fake
// panels of every kind that record their creation, window destruction and
// deletion, and a stand-in controller window that records what the room
// posts to it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ConfRoom.h"
#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "RoomEnvironment.h"
#include "RoomPanels.h"
#include "RoomServices.h"
#include "SkinLayout.h"
#include "plat/testdriver.h"

namespace room_test {

class TableEnvironment : public RoomEnvironment {
 public:
  int site = 56;
  int base = -1;
  int launchMode = 0;
  bool skinFlag = true;
  std::string logo;
  std::string self = "me";
  bool fixedSeat = false;
  bool cameraControl = false;
  bool seminarNetwork = false;
  bool exitBar = false;
  bool twoVideo = false;
  int maxUsers = 8;
  int seats = 8;
  bool privateRoom = false;
  bool sharedScreen = false;
  std::vector<Participant> participants;
  // A role is membership of a set, so one user can hold several roles and a user in none of them
  // is an ordinary participant.
  std::set<std::string> lecturers, guests, presenters, interpreters;
  std::map<std::string, int> slots;
  int layoutType = 6;
  int conferenceMode = 100;
  bool screenFull = false;
  int statesSent = 0;
  std::set<std::string> supporters, monitors, relayList, talkers;
  // Participants do not get a record by themselves; without one GetPeerRecord fails for them.
  std::map<std::string, PeerRecord> records;
  std::string ownPublic = "1.1.1.1", ownPrivate = "10.0.0.1";
  bool relayForMonitors = false;
  bool lectureSite = false;
  bool clockOption = false;
  bool site59Extended = false;
  std::map<std::string, std::string> userTypes;
  std::vector<std::string> shownTexts;
  // One entry per send, in order: the user ids and the state sent for them.
  std::vector<std::pair<std::vector<std::string>, int>> videoStatesSent;
  int presenterResets = 0;
  bool conferenceSite = true;
  bool pushToTalk = false;
  bool talkerWindows = false;
  std::vector<std::string> errors;
  // -1 stands for no camera chosen yet, which makes the room ask when there are several.
  int cameraIndex = -1;
  int width = 320, height = 240;
  int cameraQuestions = 0;
  // What the camera question returns; -1 plays a cancelled question.
  int cameraAnswer = 1;
  bool answerYes = true;
  std::vector<std::string> questions;
  bool loginKindTimeout = false;
  bool noLeaveConfirmation = false;
  bool peerKeepAlive = false;
  bool monitorMute = false;
  std::string mainSpeaker;
  bool remoteSupport = false;
  std::string helperPath;
  int idleMode = 0;
  std::string pageAddress = "http://rooms.test/page";
  std::string roomKey = "room 1";
  int roomNumber = 7;

  int Site() const override { return site; }
  int BaseSite() const override { return base; }
  int LaunchMode() const override { return launchMode; }
  bool SkinConferenceFlag() const override { return skinFlag; }
  std::string LogoPath() const override { return logo; }
  std::string SelfId() const override { return self; }
  std::string ProgramTitle() const override { return "Palomet"; }
  bool FixedSeatOption() const override { return fixedSeat; }
  // A fixed answer with no field behind it, like several below: the table cannot switch it on, so
  // a test of that branch needs a new field first.
  bool InAllowedRange(int) const override { return false; }
  bool CameraControlOption() const override { return cameraControl; }
  bool SeminarNetworkOption() const override { return seminarNetwork; }
  bool ExitBarOption() const override { return exitBar; }
  bool TwoVideoOption() const override { return twoVideo; }
  int RoomNumber() const override { return roomNumber; }
  int MaxUsers() const override { return maxUsers; }
  int SeatCount() const override { return seats; }
  bool IsRoomPrivate() const override { return privateRoom; }
  bool IsSharedScreenRoom() const override { return sharedScreen; }
  bool IsControlSite() const override { return false; }
  bool IsRoomPolicySite() const override { return false; }
  bool IsLargeRoomMode() const override { return false; }
  bool IsSite59Extended() const override { return site59Extended; }
  std::string RoomOwner() const override { return "owner"; }
  std::vector<Participant> Participants() const override { return participants; }
  // Searches the same list that Participants returns, so a user added to it counts in both answers
  // from that moment.
  bool IsParticipant(const std::string& id) const override {
    for (const auto& p : participants)
      if (p.id == id) return true;
    return false;
  }
  // Goes through self, so lecturers = {"me"} turns it on as long as self keeps its default.
  bool IsSelfLecturer() const override { return lecturers.count(self) != 0; }
  bool IsLecturer(const std::string& id) const override { return lecturers.count(id) != 0; }
  bool IsInterpreter(const std::string& id) const override { return interpreters.count(id) != 0; }
  bool IsGuest(const std::string& id) const override { return guests.count(id) != 0; }
  bool IsSupporter(const std::string& id) const override { return supporters.count(id) != 0; }
  bool IsMonitor(const std::string& id) const override { return monitors.count(id) != 0; }
  bool InTalkRightList(const std::string& id) const override { return talkers.count(id) != 0; }
  bool IsAppSharingHolder(const std::string&) const override { return false; }
  bool IsAppControlHolder(const std::string&) const override { return false; }
  bool HasPresenterRight(const std::string& id) const override { return presenters.count(id) != 0; }
  bool OtherPresenterPresent() const override { return false; }
  int LayoutType() const override { return layoutType; }
  void SetLayoutType(int type) override { layoutType = type; }
  // Derived from layoutType instead of having a switch of its own, so it follows SetLayoutType at
  // once and the two answers cannot contradict each other.
  bool IsMultiVideo() const override { return IsConferenceStyleLayout(layoutType); }
  int ConferenceMode() const override { return conferenceMode; }
  void SetConferenceModeValue(int mode) override { conferenceMode = mode; }
  bool IsScreenFull() const override { return screenFull; }
  // A user without an entry has seat -1. find is used because operator[] would insert an entry and
  // is not available in a const method.
  int GetUserSlot(const std::string& id) const override {
    const auto found = slots.find(id);
    return found == slots.end() ? -1 : found->second;
  }
  void SetUserSlot(const std::string& id, int seat) override { slots[id] = seat; }
  // Counts the send and reports success; a refused room state cannot be played with this table.
  bool SendRoomState() override { return ++statesSent, true; }
  int IdlePaneMode() const override { return idleMode; }
  // An unknown id returns false and leaves the caller's record as it was; a known one is copied,
  // so later changes to the table do not reach the caller's copy.
  bool GetPeerRecord(const std::string& id, PeerRecord& record) const override {
    const auto found = records.find(id);
    if (found == records.end()) return false;
    record = found->second;
    return true;
  }
  std::string OwnPublicAddress() const override { return ownPublic; }
  std::string OwnPrivateAddress() const override { return ownPrivate; }
  bool RelayForMonitorsOption() const override { return relayForMonitors; }
  bool IsInRelayList(const std::string& id) const override { return relayList.count(id) != 0; }
  bool IsLectureSite() const override { return lectureSite; }
  bool IsSessionClockOption() const override { return clockOption; }
  // An unknown user gives the empty text, the same as a user whose type is empty.
  std::string UserTypeText(const std::string& id) const override {
    const auto found = userTypes.find(id);
    return found == userTypes.end() ? "" : found->second;
  }
  // The directory is the key set of userTypes, so giving a user a type also lists the user here.
  // The map keeps the ids sorted, whatever the order they were added in.
  std::vector<std::string> DirectoryIds() const override {
    std::vector<std::string> ids;
    for (const auto& [id, type] : userTypes) ids.push_back(id);
    return ids;
  }
  void ShowInformation(CWnd*, const std::string& text) override { shownTexts.push_back(text); }
  bool SendVideoState(const std::vector<std::string>& ids, int state) override {
    videoStatesSent.emplace_back(ids, state);
    return true;
  }
  void SendPresenterReset() override { ++presenterResets; }
  bool IsConferenceSite() const override { return conferenceSite; }
  bool IsSharedScreenSite() const override { return false; }
  bool IsLargeSharedScreen() const override { return false; }
  bool CanPushToTalk() const override { return pushToTalk; }
  // Shares its field with CanPushToTalk, so the table cannot tell the two ways apart.
  bool CanPushToTalkAlt() const override { return pushToTalk; }
  bool LectureVideoOption() const override { return false; }
  bool TalkerWindowsOption() const override { return talkerWindows; }
  bool TalkerWindowsInEveryMode() const override { return false; }
  void ShowError(CWnd*, const std::string& text) override { errors.push_back(text); }
  bool VideoOffOption() const override { return false; }
  int CameraIndex() const override { return cameraIndex; }
  void SetCameraIndex(int index) override { cameraIndex = index; }
  int CaptureWidth() const override { return width; }
  int CaptureHeight() const override { return height; }
  // Writes the fields that CaptureWidth and CaptureHeight read, so a size the room corrects is the
  // one its next start uses.
  void SetCaptureSize(int w, int h) override { width = w, height = h; }
  // Fixed, and seen as the last number in recorded calls such as "capture 1 320x240 15".
  int FrameRate() const override { return 15; }
  // Counts the question and returns the prepared answer without storing it. cameraIndex changes
  // only if the room passes the answer on to SetCameraIndex.
  int ChooseCamera(int) override { return ++cameraQuestions, cameraAnswer; }
  // The text is stored before the answer is given, so a question answered with no is listed too.
  bool AskYesNo(CWnd*, const std::string& text) override { return questions.push_back(text), answerYes; }
  bool LoginKindTimeout() const override { return loginKindTimeout; }
  bool NoLeaveConfirmationOption() const override { return noLeaveConfirmation; }
  bool PeerKeepAliveOption() const override { return peerKeepAlive; }
  bool MonitorMuteOption() const override { return monitorMute; }
  bool RemoteSupportOption() const override { return remoteSupport; }
  std::string FieldHelperPath() const override { return helperPath; }
  std::string MainSpeaker() const override { return mainSpeaker; }
  void SetMainSpeaker(const std::string& id) override { mainSpeaker = id; }
  // Erasing an id that has no seat does nothing, and GetUserSlot gives -1 for it afterwards.
  void RemoveUserSlot(const std::string& id) override { slots.erase(id); }
  std::string RoomPageAddress() const override { return pageAddress; }
  // Remote support: the server's answers and what the room sent.
  std::string programFolder;
  bool remoteControl = false;
  bool sharingRefused = false;
  bool sharingQueryFails = false;
  std::string sharingReply;
  std::vector<std::string> sharingStatesSent, controlEndsSent, sharingQueries;
  // An empty programFolder falls back to the base class's answer; a test that starts programs sets
  // its own folder.
  std::string ProgramFolder() const override {
    return programFolder.empty() ? RoomEnvironment::ProgramFolder() : programFolder;
  }
  std::string RemoteSupportGateway() const override { return "127.0.0.1"; }
  int RemoteSupportPort() const override { return 8443; }
  bool RemoteControlOption() const override { return remoteControl; }
  // Recorded even when refused, so sharingStatesSent shows what the room tried and not what the
  // server accepted.
  bool SendSharingState(const std::string& state) override {
    sharingStatesSent.push_back(state);
    return !sharingRefused;
  }
  // Keeps the reply that was handed out, so the size of the list is the number of requests. The
  // body is filled in on failure as well, which lets a test check that the room goes by the
  // result.
  bool QuerySharingState(std::string& body) override {
    sharingQueries.push_back(sharingReply);
    body = sharingReply;
    return !sharingQueryFails;
  }
  void SendDesktopControlEnd(const std::string& userId) override { controlEndsSent.push_back(userId); }
  std::string RoomKey() const override { return roomKey; }
};

// What the fake panels saw: creations in order (kind, seat), window
// destructions and deletions per panel.
struct PanelLog {
  // Entries stay after a panel is closed, so this is a history and not the set of open panels.
  std::vector<std::pair<UINT, int>> created;
  // Kept apart from deleted because a panel's window and its C++ object end at different moments:
  // the window counts at WM_DESTROY, the object in its destructor.
  int windowsDestroyed = 0;
  int deleted = 0;
  // Each comparison adds 0 or 1, so the sum is the number of creations of this kind over all
  // seats, closed panels included.
  int UsersOf(UINT kind) const {
    int n = 0;
    for (const auto& c : created) n += c.first == kind;
    return n;
  }
};

class FakeWindow : public CWnd {
 public:
  explicit FakeWindow(PanelLog& log) : log_(log) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Counted before the base class handles the message, so the count is already up when its
    // handling runs.
    if (message == WM_DESTROY) ++log_.windowsDestroyed;
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  // A reference, so the log has to outlive every window that reports to it; in RoomTest it is a
  // member of the fixture.
  PanelLog& log_;
};

// Derives from whichever panel interface is given, so one template serves the kinds whose calls no
// test needs to look into.
template <class Kind>
class FakePanel : public Kind {
 public:
  FakePanel(PanelLog& log, const RoomPanelPlace& place) : log_(log), window_(log) {
    // A floating panel becomes a popup window and any other a child of place.parent. WS_VISIBLE is
    // added on request, so a hidden panel exists with its window but does not show.
    const DWORD style = (place.floating ? WS_POPUP : WS_CHILD) | (place.visible ? WS_VISIBLE : 0);
    window_.CreateEx(0, AfxRegisterWndClass(0), "panel", style, place.rect, place.parent, 0);
  }
  ~FakePanel() override { ++log_.deleted; }
  CWnd* Window() override { return &window_; }

 private:
  PanelLog& log_;
  FakeWindow window_;
};

// A drag panel that remembers the user it shows.
class FakeViewPanel : public FakePanel<IVideoViewPanel> {
 public:
  using FakePanel::FakePanel;
  // Remembers the user and ignores the other two arguments. userId must not be null, because it is
  // assigned to a std::string.
  void AttachAt(const char* userId, bool, CPoint) override { shown = userId; }
  void Detach() override { shown.clear(); }
  // Follows from shown, so attaching with an empty id counts as no video, the same as Detach.
  bool HasVideo() const override { return !shown.empty(); }
  std::string GetUserId() const override { return shown; }
  std::string shown;
};

inline void RegisterFakes(PanelLog& log) {
  // Wraps a maker so that each creation is logged first. kind and make are copied, because the
  // registered function runs long after this call has returned; log is held by reference and must
  // live until UnregisterAll.
  auto reg = [&](UINT kind, auto make) {
    RegisterRoomPanel(kind, [&log, kind, make](const RoomPanelPlace& place) -> std::unique_ptr<RoomPanel> {
      log.created.emplace_back(kind, place.seat);
      return make(log, place);
    });
  };
  // The tag carries the panel type as a value, because the interfaces themselves are not created
  // here. plain reads the type back from the tag and returns the matching maker.
  auto plain = [](auto tag) {
    using Kind = typename decltype(tag)::type;
    return [](PanelLog& l, const RoomPanelPlace& p) { return std::make_unique<FakePanel<Kind>>(l, p); };
  };
  reg(kVolumePanelKind, plain(std::type_identity<IVolumePanel>{}));
  reg(kRecordPanelKind, plain(std::type_identity<IRecordPanel>{}));
  reg(kMobileClientListKind, plain(std::type_identity<IMobileClientList>{}));
  reg(kDocShareKind, plain(std::type_identity<IDocSharePanel>{}));
  reg(kSidePanelKind, plain(std::type_identity<ISidePanel>{}));
  reg(kMobileVideoPanelKind, plain(std::type_identity<IMobileVideoPanel>{}));
  reg(kSharedFolderKind, plain(std::type_identity<ISharedFolderPanel>{}));
  reg(kParticipantPanelKind, plain(std::type_identity<IParticipantPanel>{}));
  reg(kLectureVideoPanelKind, plain(std::type_identity<ILectureVideoPanel>{}));
  // The two video kinds get the fake that keeps its user, so that a test can ask whom a view
  // shows.
  reg(kVideoViewKind, [](PanelLog& l, const RoomPanelPlace& p) { return std::make_unique<FakeViewPanel>(l, p); });
  reg(kEnlargedVideoKind, [](PanelLog& l, const RoomPanelPlace& p) { return std::make_unique<FakeViewPanel>(l, p); });
  reg(kVideoAssignPanelKind, plain(std::type_identity<IVideoAssignPanel>{}));
  reg(kTwoVideoPanelKind, plain(std::type_identity<ITwoVideoPanel>{}));
  reg(kVideoTypePanelKind, plain(std::type_identity<IVideoTypePanel>{}));
  reg(kCameraControlKind, plain(std::type_identity<ICameraControlPanel>{}));
  reg(kNetworkCheckKind, plain(std::type_identity<INetworkCheckPanel>{}));
  reg(kVideoGridKind, plain(std::type_identity<IVideoGridPanel>{}));
  reg(kFullScreenLectureKind, plain(std::type_identity<IFullScreenLecturePanel>{}));
}

// Replaces each maker with an empty function. The list has to name every kind that RegisterFakes
// registers: a kind left out would keep a maker that refers to the log of a finished test.
inline void UnregisterAll() {
  for (UINT kind : {kVolumePanelKind, kRecordPanelKind, kMobileClientListKind, kDocShareKind, kSidePanelKind,
                    kMobileVideoPanelKind, kSharedFolderKind, kParticipantPanelKind, kLectureVideoPanelKind,
                    kVideoViewKind, kVideoAssignPanelKind, kTwoVideoPanelKind, kVideoTypePanelKind,
                    kCameraControlKind, kNetworkCheckKind, kVideoGridKind, kFullScreenLectureKind,
                    kEnlargedVideoKind})
    RegisterRoomPanel(kind, {});
}

// A white 1,100 x 800 memory bitmap to paint the room into.
class MemoryCanvas {
 public:
  MemoryCanvas() {
    HDC screen = ::GetDC(nullptr);
    dc_ = ::CreateCompatibleDC(screen);
    // Made from the screen's context and not from dc_: a new memory context holds a one-pixel
    // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
    bitmap_ = ::CreateCompatibleBitmap(screen, 1100, 800);
    ::ReleaseDC(nullptr, screen);
    // The previous bitmap is kept because it has to be selected again before bitmap_ is deleted; a
    // bitmap still selected into a context must not be deleted.
    old_ = ::SelectObject(dc_, bitmap_);
    RECT all{0, 0, 1100, 800};
    ::FillRect(dc_, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  }
  ~MemoryCanvas() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  // A copy would hold the same handles, and both destructors would free them.
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The controller as the room sees it: a window recording what is posted to it.
class RecordingController : public CWnd {
 public:
  // Message number and lParam in order of arrival; wParam is not kept. Nothing empties the list,
  // so counts cover the whole test.
  std::vector<std::pair<UINT, LPARAM>> received;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Messages below WM_USER are the system's own, such as creation and painting; leaving them out
    // keeps the list to what the program sends.
    if (message >= WM_USER) received.emplace_back(message, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class RoomTest : public ::testing::Test {
 protected:
  // env goes in before anything that may ask it. If the controller window cannot be created, the
  // ASSERT keeps the test body from running.
  void SetUp() override {
    SetRoomEnvironment(&env);
    RegisterFakes(log);
    // The settings belong to the whole process and Open overwrites the site code, so the old
    // values are kept for TearDown.
    savedSite_ = TheSettings().GetSiteCode();
    savedFlag_ = TheSettings().EditionFlagA;
    TheSettings().EditionFlagA = 1;
    ASSERT_TRUE(controller.CreateEx(0, AfxRegisterWndClass(0), "controller", WS_POPUP, CRect(0, 0, 10, 10),
                                    nullptr, 0));
  }
  // The room goes first, while its controller, panel makers and environment are all still in
  // place. The makers and the environment are then removed because they point into this fixture,
  // which is about to be destroyed.
  void TearDown() override {
    Close();
    controller.DestroyWindow();
    UnregisterAll();
    SetRoomEnvironment(nullptr);
    TheSettings().SetSiteCode(savedSite_);
    TheSettings().EditionFlagA = savedFlag_;
  }

  // Creates the room window of env's edition; null when creation failed.
  CDlgConfRoom* Open() {
    // The site is copied to the settings here and not again. A later change of env.site reaches
    // code that asks the environment but not code that reads the settings, so an edition is
    // normally chosen before Open.
    TheSettings().SetSiteCode(env.site);
    room = CDlgConfRoom::Make(&controller);
    return room;
  }
  // May be called without a room and more than once. It destroys the window and drops the pointer,
  // so room must not be used until the next Open.
  void Close() {
    if (room && ::IsWindow(room->GetSafeHwnd())) room->DestroyWindow();
    room = nullptr;
  }
  // Puts a user in pane `index` (the arrival road is built elsewhere).
  void Fill(int index, const std::string& id, bool local = false) {
    // A reference into the room itself, so the fields take effect directly and no arrival code
    // runs. Open must have succeeded, and the id also serves as the alias.
    VideoPane& p = room->Pane(index);
    p.inUse = 1;
    p.local = local;
    p.userId = id;
    p.alias = id;
  }
  // Extends env's list only; the room is not told and finds the user when it next asks.
  void AddParticipant(const std::string& id, const std::string& field16 = "") {
    env.participants.push_back({id, field16});
  }

  TableEnvironment env;
  PanelLog log;
  RecordingController controller;
  // Null before Open, after Close and when creation failed, so tests check the result of Open
  // before they use it.
  CDlgConfRoom* room = nullptr;

 private:
  int savedSite_ = 0;
  int savedFlag_ = 0;
};

}  // namespace room_test
