// A room for the tests of this folder: every answer is a field to set.
#pragma once

#include <atomic>
#include <cctype>
#include <set>
#include <string>

#include "DocumentRoom.h"

namespace docs_test {

// Ids are stored in lower case; lookups fold the case like the session does.
struct IdSet {
  std::set<std::string> ids;
  void Add(std::string id) {
    // The cast to unsigned char is needed because tolower is undefined for a negative char, as
    // bytes of UTF-8 can be.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ids.insert(id);
  }
  // Folds its own copy of the id, so "Anna" finds "anna". An id put straight into `ids` with a
  // capital letter would never be found.
  bool Has(std::string id) const {
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ids.count(id) > 0;
  }
};

// Each answer is read from its field at the time of the call, so a test can change the room
// between two steps. No field is derived from another: a test that needs a consistent room has to
// set every field involved.
class FakeDocumentRoom : public DocumentRoom {
 public:
  std::string ownId = "me";
  int siteCode = 50;
  int drawingPermission = 0;
  bool webByPresenter = false;
  bool detailedLog = false;
  bool pagesOnWorker = false;
  bool canGrantWebSharing = false;
  bool conferenceSite = true;
  bool sharedScreenRoom = false;
  int freeSeats = 5;
  int conferenceMode = 101;
  int roomKey = 301;
  bool selfLecturer = false;
  bool mayGrantRights = false;  // the controller's answer for me
  // Counts the calls of SiteCode, which is const, hence mutable; being atomic, it counts calls
  // from several threads without loss.
  mutable std::atomic<int> siteCodeReads{0};
  // All start empty, so nobody has a role until added, not even ownId.
  IdSet participants, lecturers, interpreters, guests, monitors, controllers, presenters, drawingHolders;

  std::string OwnUserId() const override { return ownId; }
  int SiteCode() const override {
    ++siteCodeReads;
    return siteCode;
  }
  int DrawingPermissionMode() const override { return drawingPermission; }
  bool WebByPresenter() const override { return webByPresenter; }
  bool DetailedLog() const override { return detailedLog; }
  bool PagesOnWorker() const override { return pagesOnWorker; }
  bool CanGrantWebSharing() const override { return canGrantWebSharing; }
  bool IsConferenceSite() const override { return conferenceSite; }
  bool IsSharedScreenRoom() const override { return sharedScreenRoom; }
  int FreeSeatCount() const override { return freeSeats; }
  int ConferenceMode() const override { return conferenceMode; }
  int RoomKey() const override { return roomKey; }
  bool IsParticipant(const std::string& id) const override { return participants.Has(id); }
  // Own lecturer state is a field of its own; adding ownId to `lecturers` doesn't change it.
  bool IsSelfLecturer() const override { return selfLecturer; }
  bool IsLecturer(const std::string& id) const override { return lecturers.Has(id); }
  bool IsInterpreter(const std::string& id) const override { return interpreters.Has(id); }
  bool IsGuest(const std::string& id) const override { return guests.Has(id); }
  bool IsMonitor(const std::string& id) const override { return monitors.Has(id); }
  // The id is ignored: one answer holds for everybody.
  bool MayGrantRights(const std::string&) const override { return mayGrantRights; }
  bool HasControlRight(const std::string& id) const override { return controllers.Has(id); }
  bool HasPresenterRight(const std::string& id) const override { return presenters.Has(id); }
  bool IsDrawingHolder(const std::string& id) const override { return drawingHolders.Has(id); }
};

}  // namespace docs_test
