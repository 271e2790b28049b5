// The lecture wait dialog (214, "Checking lecture room status"): a student
// waits until the teacher of the class is online and tells the room number.
// While it exists it is the user-message callback (the teacher's answer
// arrives through it); its timers poll the user directory, ask the teacher
// with user message 30, keep the lecture session alive and, for some
// editions, find the teacher first. OK hands back the room number; Cancel
// ("Exit" or Escape, after a question) ends the session.
#pragma once

#include <string>

#include "plat/afx.h"

inline constexpr UINT IDD_LECTURE_WAIT = 214;
inline constexpr UINT IDC_WAIT_STATUS = 1027;
inline constexpr UINT IDC_WAIT_GROUP = 1071;
inline constexpr UINT IDC_WAIT_TEACHER_LABEL = 1072;
inline constexpr UINT IDC_WAIT_START_LABEL = 1151;
inline constexpr UINT IDC_WAIT_DURATION_LABEL = 1152;
inline constexpr UINT IDC_WAIT_MINUTES_LABEL = 1153;
inline constexpr UINT IDC_WAIT_TEACHER = 1118;
inline constexpr UINT IDC_WAIT_START = 1119;
inline constexpr UINT IDC_WAIT_DURATION = 1120;

// The start time as the dialog shows it: "%A, %B %d, %Y" for a text longer
// than 9 characters that reads as a date, else "Unknown".
std::string LectureStartShown(const std::string& text);

class CDlgLectureWait : public CDialog {
 public:
  enum Timer : UINT_PTR { kAskTeacher = 0, kKeepAlive = 1, kFindCourseTeacher = 2, kFindLectureRoom = 3, kProbeTeacher = 4 };

  explicit CDlgLectureWait(CWnd* parent = nullptr);
  ~CDlgLectureWait() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The teacher's answer: "<room>,<status>" from the teacher id.
  void OnTeacherReply(const char* senderId, const char* payload, int length);

  int GetRoomNumber() const { return roomNumber_; }
  const std::string& GetTeacherId() const { return teacherId_; }
  const std::string& GetStatusText() const { return status_; }
  const std::string& GetTeacherName() const { return teacherName_; }
  // The timers running now (tests).
  bool IsTimerRunning(UINT_PTR id) const { return (running_ >> id) & 1u; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Start(UINT_PTR id, UINT periodMs);
  void Stop(UINT_PTR id);
  void OnTimerTick(UINT_PTR id);
  void AskTeacher();
  void SetStatus(const std::string& text);
  void HideTeacherFields(bool hideGroup);
  void Paint();

  std::string teacherId_;
  std::string teacherName_ = "Unknown";
  std::string status_;
  int roomNumber_ = 0;
  unsigned running_ = 0;
};
