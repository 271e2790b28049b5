// The room window's facts as the running client answers them: the conference
// controller, the settings, the server options and the shared room state.
#include "RoomEnvironment.h"

#include <algorithm>

#include "ConferenceController.h"
#include "MediaSending.h"
#include "ConferenceRoomState.h"
#include "GlobalSettings.h"
#include "ServerLink.h"
#include "ServerPacket.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/afx.h"

namespace {

// Answers whenever no other environment is set, so TheRoomEnvironment always has an object to
// return.
RoomEnvironment g_defaultEnvironment;
RoomEnvironment* g_environment = nullptr;

ConferenceController* Controller() { return GetConferenceController(); }

// A question about a user to the controller; false without a controller.
template <class Question>
bool Ask(const std::string& id, Question question) {
  // The null test comes first, so the question only ever runs with a controller. A false answer
  // can therefore mean either "no" or "no controller yet".
  ConferenceController* c = Controller();
  return c && question(*c, id.c_str());
}

}  // namespace

// Stores the bare pointer and takes no ownership: the object must outlive its use here. Passing
// null brings the default environment back.
void SetRoomEnvironment(RoomEnvironment* environment) { g_environment = environment; }
// Looked up on each call, so a change takes effect at the next call, but a reference fetched
// earlier still points to the former environment.
RoomEnvironment& TheRoomEnvironment() { return g_environment ? *g_environment : g_defaultEnvironment; }

int RoomEnvironment::Site() const { return TheSettings().GetSiteCode(); }
// Kept apart from Site because the media table tests both: a room can match by its site in the
// conference list and then by base site 135 or 162.
int RoomEnvironment::BaseSite() const { return TheSettings().OriginalSiteCode; }
int RoomEnvironment::LaunchMode() const { return TheSettings().LaunchMode; }
bool RoomEnvironment::SkinConferenceFlag() const { return TheSettings().EditionFlagA != 0; }
std::string RoomEnvironment::SelfId() const { return TheSettings().id; }
std::string RoomEnvironment::ProgramTitle() const { return TheSettings().GetProgramTitle(); }

// The number that goes with the sharing requests to the server, 0 without a controller. RoomKey
// further down returns the room's name instead, despite the controller's method being called
// GetRoomKey here.
int RoomEnvironment::RoomNumber() const {
  ConferenceController* c = Controller();
  return c ? c->GetRoomKey() : 0;
}

// Reads the same settings that SetCaptureSize writes, so after the fallback in StartLocalCapture
// this gives 176 from then on.
int RoomEnvironment::CaptureWidth() const { return TheSettings().camwidth; }
int RoomEnvironment::CaptureHeight() const { return TheSettings().camheight; }
bool RoomEnvironment::TwoVideoOption() const { return TheServerOptions().GetOptionC19InConference() != 0; }

bool RoomEnvironment::FixedSeatOption() const {
  // The launch mode overrules the option: in modes 1 and 2 the answer is false whatever the server
  // sent, and the option is not even read.
  return LaunchMode() != 1 && LaunchMode() != 2 && TheServerOptions().GetOptionOutsideConference() != 0;
}
bool RoomEnvironment::InAllowedRange(int seats) const { return TheServerOptions().IsInAllowedRange(seats); }
bool RoomEnvironment::CameraControlOption() const { return TheServerOptions().GetCameraControlOption() != 0; }
bool RoomEnvironment::ExitBarOption() const { return TheServerOptions().GetOptionC37() != 0; }
bool RoomEnvironment::MoveDuringRecordSetting() const { return TheSettings().moveduringrecord != 0; }

// Here and in the numbers below, 0 also stands for a missing controller, so it does not prove that
// the room has no places.
int RoomEnvironment::MaxUsers() const { return Controller() ? Controller()->GetMaxUsers() : 0; }
// The count comes from the controller's free seats, not from the total; MaxUsers gives the upper
// limit.
int RoomEnvironment::SeatCount() const { return Controller() ? Controller()->GetFreeSeatCount() : 0; }
// From here on the yes-or-no facts about the room are false without a controller, as && stops
// before the call.
bool RoomEnvironment::IsRoomPrivate() const { return Controller() && Controller()->IsRoomPrivate(); }
bool RoomEnvironment::IsSharedScreenRoom() const { return Controller() && Controller()->IsSharedScreenRoom(); }
bool RoomEnvironment::IsControlSite() const { return Controller() && Controller()->IsControlSite(); }
bool RoomEnvironment::IsRoomPolicySite() const { return Controller() && Controller()->IsRoomPolicySite(); }
bool RoomEnvironment::IsLargeRoomMode() const { return Controller() && Controller()->IsLargeRoomMode(); }
bool RoomEnvironment::IsSite59Extended() const { return Controller() && Controller()->IsSite59Extended(); }
std::string RoomEnvironment::RoomOwner() const { return Controller() ? Controller()->GetCurrentOwnerId() : ""; }

// Builds a fresh list on each call. Later joins and leaves do not show in a list already taken,
// and a loop should fetch it once.
std::vector<RoomEnvironment::Participant> RoomEnvironment::Participants() const {
  std::vector<Participant> out;
  ConferenceController* c = Controller();
  // The pointer is tested in the loop condition, so without a controller the list is simply empty.
  for (int i = 0; c && i < c->GetParticipantCount(); ++i) {
    ParticipantRecord record{};
    // An index the controller cannot answer is skipped, so positions in the result need not match
    // the controller's own.
    if (c->GetParticipantAt(i, record)) out.push_back({record.userId, record.queueText});
  }
  return out;
}
bool RoomEnvironment::IsParticipant(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsParticipant(u); });
}

// The controller answers this without an id, while IsLecturer asks about a given user. The media
// facts carry both results separately.
bool RoomEnvironment::IsSelfLecturer() const { return Controller() && Controller()->IsSelfLecturer(); }
bool RoomEnvironment::IsLecturer(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsLecturer(u); });
}
bool RoomEnvironment::IsInterpreter(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsInterpreter(u); });
}
bool RoomEnvironment::IsGuest(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsGuest(u); });
}
bool RoomEnvironment::IsSupporter(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsSupporter(u); });
}
bool RoomEnvironment::IsMonitor(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsMonitor(u); });
}
// Presenter, sharing and control rights come from the shared room state, not from the controller,
// so they can be answered while no controller exists.
bool RoomEnvironment::HasPresenterRight(const std::string& id) const {
  return TheRoomState().HasPresenterRight(id.c_str());
}
bool RoomEnvironment::IsAppSharingHolder(const std::string& id) const {
  return TheRoomState().IsAppSharingHolder(id.c_str());
}
bool RoomEnvironment::IsAppControlHolder(const std::string& id) const {
  return TheRoomState().IsAppControlHolder(id.c_str());
}
bool RoomEnvironment::InTalkRightList(const std::string& id) const { return TheTalkRightList().Contains(id.c_str()); }
// "Other" means other than a lecturer: a lecturer holding the presenter right does not count. The
// own id gets no special treatment here.
bool RoomEnvironment::OtherPresenterPresent() const {
  for (const Participant& p : Participants())
    if (!IsLecturer(p.id) && HasPresenterRight(p.id)) return true;
  return false;
}

int RoomEnvironment::LayoutType() const { return TheRoomState().GetScreenLayout(); }
void RoomEnvironment::SetLayoutType(int type) { TheRoomState().SetScreenLayout(type); }
bool RoomEnvironment::IsMultiVideo() const { return TheRoomState().IsMultiVideoMode(); }
int RoomEnvironment::ConferenceMode() const { return TheRoomState().GetConferenceMode(); }
void RoomEnvironment::SetConferenceModeValue(int mode) { TheRoomState().SetConferenceMode(mode); }
bool RoomEnvironment::IsScreenFull() const { return TheRoomState().IsFullScreen(); }
int RoomEnvironment::GetUserSlot(const std::string& id) const { return TheRoomState().GetUserSlot(id.c_str()); }
void RoomEnvironment::SetUserSlot(const std::string& id, int seat) { TheRoomState().SetUserSlot(id.c_str(), seat); }
void RoomEnvironment::RemoveUserSlot(const std::string& id) { TheRoomState().RemoveUserSlots(id.c_str()); }
// True only when a controller exists and reports a nonzero result. The setters above change the
// room state without calling this.
bool RoomEnvironment::SendRoomState() { return Controller() && Controller()->SendRoomState() != 0; }

int RoomEnvironment::Role() const { return TheSettings().UserType; }
int RoomEnvironment::PointBalance() const { return TheSettings().RemainingPoints; }
int RoomEnvironment::ChargeCount() const { return TheSettings().RemainingTolls; }

// False means that the directory has no such user, and text is left untouched. A record found with
// an empty login time still gives true.
bool RoomEnvironment::DirectoryLoginText(const std::string& id, std::string& text) const {
  UserRecord* record = TheUserDirectory().Find(id.c_str());
  if (!record) return false;
  text = record->loginTime;
  return true;
}

std::string RoomEnvironment::ProgramFolder() const { return TheSettings().ProgramFolder; }

// The options reply names the web panes of the room's video area in one
// place: D24 (mode) and D29 (the page address).
int RoomEnvironment::IdlePaneMode() const { return TheServerOptions().D[24]; }
std::string RoomEnvironment::RoomPageAddress() const { return TheServerOptions().DText[29]; }
// The room's name as the controller holds it, empty without one; the numeric key is RoomNumber.
std::string RoomEnvironment::RoomKey() const { return Controller() ? Controller()->GetCurrentRoomName() : ""; }

// Copies the participant's record into the fields the room needs. On false nothing in out has been
// changed, so a caller must test the result before reading it.
bool RoomEnvironment::GetPeerRecord(const std::string& id, PeerRecord& out) const {
  ParticipantRecord record{};
  if (!Controller() || !Controller()->GetParticipant(id.c_str(), record)) return false;
  out.alias = record.alias;
  out.cameraFlag = record.videoFlag;
  out.microphoneFlag = record.flagD;
  // The relay server's view of the participant (text 1), his own adapter's
  // address (text 2) and the port (number 1).
  out.publicAddress = record.text1;
  out.privateAddress = record.text2;
  out.port = record.number1;
  return true;
}
// The own side of the address pair that GetPeerRecord gives for a participant, read from the
// settings and therefore available without a controller.
std::string RoomEnvironment::OwnPublicAddress() const { return TheSettings().NatAddress; }
std::string RoomEnvironment::OwnPrivateAddress() const { return TheSettings().LocalAddress; }
bool RoomEnvironment::IsInRelayList(const std::string& id) const {
  return Ask(id, [](ConferenceController& c, const char* u) { return c.IsInRelayList(u); });
}
bool RoomEnvironment::IsLectureSite() const { return Controller() && Controller()->IsLectureSite(); }
// Empty text for a user missing from the directory, so it cannot be told from a record with an
// empty type.
std::string RoomEnvironment::UserTypeText(const std::string& id) const {
  UserRecord* record = TheUserDirectory().Find(id.c_str());
  return record ? record->userType : "";
}
// The ids are copied out, so the list stays usable when the directory changes afterwards.
std::vector<std::string> RoomEnvironment::DirectoryIds() const {
  std::vector<std::string> ids;
  for (int i = 0; i < TheUserDirectory().GetCount(); ++i) ids.push_back(TheUserDirectory().GetAt(i)->userId);
  return ids;
}
void RoomEnvironment::ShowInformation(CWnd* owner, const std::string& text) {
  ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), ProgramTitle().c_str(),
               MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}
bool RoomEnvironment::SendVideoState(const std::vector<std::string>& ids, int state) {
  return TheUserMessageChannel().SendUserMessage17To(ids, state);
}
// Does nothing when the room has no presenter. The text is the same one that SendDesktopControlEnd
// sends with message 45, only the receiver differs.
void RoomEnvironment::SendPresenterReset() {
  const std::string presenter = TheRoomState().GetPresenterId();
  if (!presenter.empty()) TheUserMessageChannel().SendUserMessage45(presenter.c_str(), "0,0,0,0,");
}
void RoomEnvironment::ShowError(CWnd* owner, const std::string& text) {
  ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), ProgramTitle().c_str(),
               MB_OK | MB_ICONERROR | MB_TOPMOST);
}

bool RoomEnvironment::IsConferenceSite() const { return Controller() && Controller()->IsConferenceSite(); }
bool RoomEnvironment::IsSharedScreenSite() const { return Controller() && Controller()->IsSharedScreenSite(); }
bool RoomEnvironment::IsLargeSharedScreen() const { return Controller() && Controller()->IsLargeSharedScreen(); }
bool RoomEnvironment::CanPushToTalk() const { return TheServerOptions().CanPushToTalk() != 0; }
bool RoomEnvironment::CanPushToTalkAlt() const { return TheServerOptions().CanPushToTalkAlt() != 0; }
bool RoomEnvironment::LectureVideoOption() const { return TheServerOptions().GetLectureVideoOption() != 0; }
bool RoomEnvironment::TalkerWindowsOption() const { return TheServerOptions().E[2] != 0; }
bool RoomEnvironment::TalkerWindowsInEveryMode() const { return TheServerOptions().E[3] != 0; }

// Gathers the inputs for DecideMediaSending, which asks nothing itself. A fact added to the
// table's conditions needs its value set before that call.
void RoomEnvironment::FillMediaFacts(MediaFacts& f) const {
  const std::string self = SelfId();
  f.conferenceSite = IsConferenceSite();
  f.site = Site();
  f.baseSite = BaseSite();
  f.launchMode = LaunchMode();
  f.sharedScreenRoom = IsSharedScreenRoom();
  f.largeSharedScreen = IsLargeSharedScreen();
  f.sharedScreenSite = IsSharedScreenSite();
  // Two lecturer facts on purpose: this one feeds LorT in the table, the next one LcOrP.
  f.lecturer = IsSelfLecturer();
  f.lecturerRole = IsLecturer(self);
  f.presenter = HasPresenterRight(self);
  f.talker = InTalkRightList(self);
  // The only use of the second list here; the table reads it for a shared-screen room with a large
  // screen, where it decides video while the first list decides voice.
  f.secondTalker = TheSecondTalkRightList().Contains(self.c_str());
  f.guest = IsGuest(self);
  f.monitor = IsMonitor(self);
  f.supporter = IsSupporter(self);
  // Only mode 100 exactly counts; the table turns it into showAll 1 and other modes into 0.
  f.mode100 = ConferenceMode() == 100;
  // The sign matters to the table: at site 66 a balance of -1 switches video on even for someone
  // who is not the lecturer, while 0 does not.
  f.pointBalance = PointBalance();
  f.lectureVideoOption = LectureVideoOption();
  f.canPushToTalk = CanPushToTalk();
  f.roomPolicy = IsRoomPolicySite();
  f.site59Extended = IsSite59Extended();
  f.appSharingHolder = IsAppSharingHolder(self);
  f.appControlHolder = IsAppControlHolder(self);
  f.largeRoom = IsLargeRoomMode();
  f.roomFirstOptionOn = TheRoomState().IsMediaOptionOn();
  f.discuss = TheRoomState().GetDiscussionFlag() != 0;
}

bool RoomEnvironment::VideoOffOption() const { return TheServerOptions().IsVideoOff() != 0; }
int RoomEnvironment::CameraIndex() const { return TheSettings().camindex; }
// Written to the settings, so CameraIndex returns it at the next capture start and the camera is
// not asked for again.
void RoomEnvironment::SetCameraIndex(int index) { TheSettings().camindex = index; }
// Width and height are set together, as StartLocalCapture checks them as a pair against the
// camera.
void RoomEnvironment::SetCaptureSize(int width, int height) {
  TheSettings().camwidth = width;
  TheSettings().camheight = height;
}
int RoomEnvironment::FrameRate() const { return TheSettings().fps; }
// StartLocalCapture takes a negative answer as a refusal and gives up; this answer is never
// negative.
int RoomEnvironment::ChooseCamera(int /*count*/) {
  // The camera choice dialog belongs to the panels; without it the first camera.
  return 0;
}
// Whatever is not an explicit Yes counts as No, so ConfirmLeave then keeps the user in the room.
bool RoomEnvironment::AskYesNo(CWnd* owner, const std::string& text) {
  return ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), ProgramTitle().c_str(),
                      MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES;
}
bool RoomEnvironment::LoginKindTimeout() const { return TheServerOptions().IsLoginKind6668(); }
std::string RoomEnvironment::MainSpeaker() const { return TheRoomState().GetMainSpeaker(); }
void RoomEnvironment::SetMainSpeaker(const std::string& id) { TheRoomState().SetMainSpeaker(id); }
bool RoomEnvironment::RemoteSupportOption() const { return TheServerOptions().IsRemoteSupportEnabled(); }

// Used with RemoteSupportPort for hosting, viewing and desktop control alike, so the three reach
// the same gateway.
std::string RoomEnvironment::RemoteSupportGateway() const { return TheServerOptions().GetRemoteSupportGateway(); }
int RoomEnvironment::RemoteSupportPort() const { return TheServerOptions().Top[5]; }
bool RoomEnvironment::RemoteControlOption() const { return TheServerOptions().A[13] != 0; }

// Sends the size of the primary screen along with the state. False means the request failed:
// StartDesktopSharing then stops the host again, while RecordMySharingState goes on and sets the
// local state regardless.
bool RoomEnvironment::SendSharingState(const std::string& state) {
  return TheServerLink().SendSharingStateRequest(RoomNumber(), SelfId().c_str(), ::GetSystemMetrics(SM_CXSCREEN),
                                                 ::GetSystemMetrics(SM_CYSCREEN), state.c_str()) != 0;
}

// On false the caller's body stays as it was. True with an empty body is possible too, and
// PollSharingState treats both as no news, leaving an open viewer alone.
bool RoomEnvironment::QuerySharingState(std::string& body) {
  // The link copies a whole reply body, up to the largest a packet holds.
  std::vector<char> buffer(kServerPacketMaxBody);
  // Stays 0 unless the link sets it, which gives an empty body.
  int length = 0;
  if (!TheServerLink().SendSharingStateQueryRequest(RoomNumber(), buffer.data(), length)) return false;
  // Copies by length, not up to a zero byte, and bounds it to the buffer first: a length of -5
  // gives an empty body, one above kServerPacketMaxBody is cut to that size.
  body.assign(buffer.data(), static_cast<std::size_t>(std::clamp(length, 0, kServerPacketMaxBody)));
  return true;
}

// Called when the control dialog reports its end, before the room destroys the dialog, because the
// id is read from it. An empty id sends nothing.
void RoomEnvironment::SendDesktopControlEnd(const std::string& userId) {
  if (!userId.empty()) TheUserMessageChannel().SendUserMessage45(userId.c_str(), "0,0,0,0,");
}
