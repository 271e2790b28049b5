// The client's day log and its start announcement to the launcher.
#pragma once

#include <string>

// Port on 127.0.0.1 where the launcher waits for the start datagram.
inline constexpr unsigned short kLauncherAnnouncePort = 8152;

// Appends "[<program title>] <text>" to the day's log file in the documents
// folder's "<AppFolderName>\Log"; callable from any thread, never fails loudly.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends one line to the day's file "PLMTMAIN_YYYYMMDD.log" in `folder`.
void WriteLogLine(const char* folder, const char* text);

// The log folder: documents folder, AppFolderName, "Log".
std::string GetLogFolder();
// The log folder made ready: a plain file of that path is deleted, then the
// folder and its missing parents are created (at most 10 attempts).
std::string PrepareLogFolder();

// Marks the client running in "config\PalometSvrInfo.ini" of the program
// folder and sends the 8-byte start datagram to 127.0.0.1 on `port`.
void AnnounceClientRunning(unsigned short port = kLauncherAnnouncePort);
