// The session's answers to the shared document: the conference controller
// (roles, edition facts, participants), the current room state (rights and
// conference mode), the server options and this client's settings. Without a
// controller nobody is in a room and every test answers false. The drawing
// holder is the room state's web sharing holder (the one drawing slot).
#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "DocumentRoom.h"
#include "GlobalSettings.h"
#include "ServerOptions.h"

namespace {

// Answers questions about the running session by passing each one to the object that knows it. It
// keeps no state of its own, so two calls in a row may give different answers. Questions for the
// conference controller fetch the pointer afresh and go through Ask or an equal null test. Rights
// and mode are read straight from the room state, options and the own identity from their global
// objects. Callers reach the one instance through TheDocumentRoom.
class SessionDocumentRoom : public DocumentRoom {
 public:
  std::string OwnUserId() const override { return TheSettings().id; }
  int SiteCode() const override { return TheSettings().GetSiteCode(); }

  int DrawingPermissionMode() const override { return TheServerOptions().GetDrawingPermissionMode(); }
  bool WebByPresenter() const override { return TheServerOptions().C[23] != 0; }
  bool DetailedLog() const override { return TheServerOptions().C[35] != 0; }
  bool PagesOnWorker() const override { return TheServerOptions().A[2] != 0; }
  bool CanGrantWebSharing() const override { return TheServerOptions().CanGrantWebSharing() != 0; }

  bool IsConferenceSite() const override { return Ask([](ConferenceController& c) { return c.IsConferenceSite(); }); }
  bool IsSharedScreenRoom() const override { return Ask([](ConferenceController& c) { return c.IsSharedScreenRoom(); }); }
  // Ask returns only a bool, so the numeric answers repeat its null test and give 0 without a
  // controller.
  int FreeSeatCount() const override {
    ConferenceController* c = GetConferenceController();
    return c ? c->GetFreeSeatCount() : 0;
  }
  int ConferenceMode() const override { return TheRoomState().GetConferenceMode(); }
  int RoomKey() const override {
    ConferenceController* c = GetConferenceController();
    return c ? c->GetRoomKey() : 0;
  }

  bool IsParticipant(const std::string& id) const override {
    // Capturing id by reference works because Ask runs the lambda before it returns and keeps no
    // copy of it.
    return Ask([&](ConferenceController& c) { return c.IsParticipant(id.c_str()); });
  }
  bool IsSelfLecturer() const override { return Ask([](ConferenceController& c) { return c.IsSelfLecturer(); }); }
  bool IsLecturer(const std::string& id) const override {
    return Ask([&](ConferenceController& c) { return c.IsLecturer(id.c_str()); });
  }
  bool IsInterpreter(const std::string& id) const override {
    return Ask([&](ConferenceController& c) { return c.IsInterpreter(id.c_str()); });
  }
  bool IsGuest(const std::string& id) const override {
    return Ask([&](ConferenceController& c) { return c.IsGuest(id.c_str()); });
  }
  bool IsMonitor(const std::string& id) const override {
    return Ask([&](ConferenceController& c) { return c.IsMonitor(id.c_str()); });
  }
  bool MayGrantRights(const std::string& id) const override {
    return Ask([&](ConferenceController& c) { return c.MayGrantRights(id.c_str()) != 0; });
  }
  bool HasControlRight(const std::string& id) const override { return TheRoomState().HasControlRight(id.c_str()); }
  bool HasPresenterRight(const std::string& id) const override { return TheRoomState().HasPresenterRight(id.c_str()); }
  bool IsDrawingHolder(const std::string& id) const override { return TheRoomState().IsWebSharingHolder(id.c_str()); }

 private:
  template <class F>
  static bool Ask(F f) {
    // The pointer is fetched once and used for both the test and the call; the && keeps f from
    // running on null.
    ConferenceController* c = GetConferenceController();
    return c && f(*c);
  }
};

}  // namespace

DocumentRoom& TheDocumentRoom() {
  // Built on the first call, with the language guarding against two threads arriving together, and
  // kept until the program exits, so callers may hold on to the reference.
  static SessionDocumentRoom room;
  return room;
}
