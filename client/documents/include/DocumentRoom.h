// What the shared document asks of the conference session: the own user, the
// edition, the server options it reads, the roles and rights of a user in the
// current room, and the room's conference mode. The session's answer is
// TheDocumentRoom(); tests give a fake.
#pragma once

#include <string>

class DocumentRoom {
 public:
  virtual ~DocumentRoom() = default;

  virtual std::string OwnUserId() const = 0;
  virtual int SiteCode() const = 0;

  // Server options.
  virtual int DrawingPermissionMode() const = 0;  // F6
  virtual bool WebByPresenter() const = 0;        // C23
  virtual bool DetailedLog() const = 0;           // C35
  virtual bool PagesOnWorker() const = 0;         // A2
  virtual bool CanGrantWebSharing() const = 0;

  // The edition and the room.
  virtual bool IsConferenceSite() const = 0;
  virtual bool IsSharedScreenRoom() const = 0;
  virtual int FreeSeatCount() const = 0;
  virtual int ConferenceMode() const = 0;  // 100 none, 101 document, 102 web page, ...
  virtual int RoomKey() const = 0;

  // Roles and rights of a user of the current room.
  virtual bool IsParticipant(const std::string& userId) const = 0;
  virtual bool IsSelfLecturer() const = 0;
  virtual bool IsLecturer(const std::string& userId) const = 0;
  virtual bool IsInterpreter(const std::string& userId) const = 0;
  virtual bool IsGuest(const std::string& userId) const = 0;
  virtual bool IsMonitor(const std::string& userId) const = 0;
  // The controller's own-user test: may I grant rights (drawing permission).
  virtual bool MayGrantRights(const std::string& userId) const = 0;
  virtual bool HasControlRight(const std::string& userId) const = 0;
  virtual bool HasPresenterRight(const std::string& userId) const = 0;
  virtual bool IsDrawingHolder(const std::string& userId) const = 0;
};

// The session's answer (the conference controller, the room state, the
// server options and the settings of this client).
DocumentRoom& TheDocumentRoom();
