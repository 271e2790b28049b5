// Request 410 (the local media state) as the lower client folders send it.
// The request belongs to the server link of the conference session, which
// installs its sender when the link is created; until then nothing is sent.
#pragma once

using Command410Sender = int (*)(const char* userId, const int (&values)[13]);

inline Command410Sender g_command410Sender = nullptr;

inline void SetCommand410Sender(Command410Sender sender) { g_command410Sender = sender; }

// The user id and 13 numbers as fields, in order; the request's result (0
// when no link exists or the request failed).
inline int SendCommand410Request(const char* userId, const int (&values)[13]) {
  return g_command410Sender ? g_command410Sender(userId, values) : 0;
}
