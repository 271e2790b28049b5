// Commands the protocol defines and no part of the client sends; they keep
// their rows so that the catalogue describes the whole protocol.
#include "ServerLink.h"

using request::FieldArg;

// Wraps further protocol commands as typed methods that keep no state of their own. Each one names
// its row, lists its values in the order they are handed over and ends in Run or CopyOut. The
// parameters show the kind of answer: a buffer with a length takes a reply body, reference
// parameters take single numbers or texts, and without either only the return value comes back.
// Since many signatures are alike, the row name is often all that tells two commands apart.
int CServerLink::SendCommand2Request(const char* appFolderName, char* buffer, int& length) {
  return CopyOut("SendCommand2Request", {appFolderName}, buffer, length);
}
// Has the same shape as commands 17, 41 and 68, so a wrong row name would still compile and send
// another command.
int CServerLink::SendCommand16Request(const char* t1, const char* t2, const char* t3) {
  return Run("SendCommand16Request", {t1, t2, t3});
}
int CServerLink::SendCommand17Request(const char* t1, const char* t2, const char* t3) {
  return Run("SendCommand17Request", {t1, t2, t3});
}
int CServerLink::SendCommand18Request(const char* t1, const char* t2) { return Run("SendCommand18Request", {t1, t2}); }
// The value selects what is requested; `buffer` and `length` are outputs and do not appear in the
// field list.
int CServerLink::SendCommand19Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand19Request", {value}, buffer, length);
}
int CServerLink::SendCommand20Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand20Request", {text}, buffer, length);
}
int CServerLink::SendCommand21Request(const char* t1, const char* t2, char* buffer, int& length) {
  return CopyOut("SendCommand21Request", {t1, t2}, buffer, length);
}
// `result` is the number in the reply, while the return value is that of Run, so the two have to
// be read separately.
int CServerLink::SendCommand24Request(int value, int& result) {
  return Run("SendCommand24Request", {value}, {.numbers = {&result, nullptr}});
}
int CServerLink::SendCommand25Request(int v1, int v2) { return Run("SendCommand25Request", {v1, v2}); }
int CServerLink::SendCommand28Request(const char* text, int& result) {
  return Run("SendCommand28Request", {text}, {.numbers = {&result, nullptr}});
}
// The number goes ahead of the text, the reverse of a command such as 530.
int CServerLink::SendCommand29Request(int value, const char* text) { return Run("SendCommand29Request", {value, text}); }
// Flattens the room record into eight fields. In the reply the number takes the first number slot
// and the text the second text slot; the null entries keep those positions, so they cannot be left
// out.
int CServerLink::SendCommand36Request(const RoomFields& r, int& roomNumber, std::string& text) {
  return Run("SendCommand36Request", {r.group, r.ownerId, r.secondId, r.name, r.flags, r.password, r.size, r.kind},
             {.numbers = {&roomNumber, nullptr}, .texts = {nullptr, &text}});
}
int CServerLink::SendCommand39Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand39Request", {value}, buffer, length);
}
int CServerLink::SendCommand40Request(const char* t1, const char* t2) { return Run("SendCommand40Request", {t1, t2}); }
int CServerLink::SendCommand41Request(const char* t1, const char* t2, const char* t3) {
  return Run("SendCommand41Request", {t1, t2, t3});
}
int CServerLink::SendCommand42Request(const char* t1, const char* t2) { return Run("SendCommand42Request", {t1, t2}); }
int CServerLink::SendCommand43Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand43Request", {text}, buffer, length);
}
// An empty field list: the command consists of its row alone, as with commands 52, 53 and 79.
int CServerLink::SendCommand44Request(char* buffer, int& length) { return CopyOut("SendCommand44Request", {}, buffer, length); }
// Five numbers in a row share one type, so a swapped pair compiles without a warning; keep them in
// parameter order.
int CServerLink::SendCommand47Request(const char* t1, const char* t2, int v1, int v2, int v3, int v4, int v5) {
  return Run("SendCommand47Request", {t1, t2, v1, v2, v3, v4, v5});
}
int CServerLink::SendCommand48Request(const char* t1, const char* t2, int value, char* buffer, int& length) {
  return CopyOut("SendCommand48Request", {t1, t2, value}, buffer, length);
}
int CServerLink::SendCommand49Request(const char* t1, const char* t2, char* buffer, int& length) {
  return CopyOut("SendCommand49Request", {t1, t2}, buffer, length);
}
int CServerLink::SendCommand52Request(char* buffer, int& length) { return CopyOut("SendCommand52Request", {}, buffer, length); }
int CServerLink::SendCommand53Request(char* buffer, int& length) { return CopyOut("SendCommand53Request", {}, buffer, length); }
// Seven texts of one type follow each other, and only their position tells them apart.
int CServerLink::SendCommand57Request(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                                      const char* t6, const char* t7) {
  return Run("SendCommand57Request", {t1, t2, t3, t4, t5, t6, t7});
}
// The number stands between the second and third text, and the field list has to keep it there.
int CServerLink::SendCommand59Request(const char* t1, const char* t2, int value, const char* t3, char* buffer,
                                      int& length) {
  return CopyOut("SendCommand59Request", {t1, t2, value, t3}, buffer, length);
}
int CServerLink::SendCommand63Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand63Request", {text}, buffer, length);
}
int CServerLink::SendCommand68Request(const char* t1, const char* t2, const char* t3) {
  return Run("SendCommand68Request", {t1, t2, t3});
}
// Takes a text and returns one number, like command 28; the empty second slot means that no
// further number is wanted.
int CServerLink::SendCommand75Request(const char* text, int& result) {
  return Run("SendCommand75Request", {text}, {.numbers = {&result, nullptr}});
}
int CServerLink::SendCommand79Request(char* buffer, int& length) { return CopyOut("SendCommand79Request", {}, buffer, length); }
// Identical to SendCommand81Request but for the row name.
int CServerLink::SendCommand80Request(int value, const char* text) { return Run("SendCommand80Request", {value, text}); }
int CServerLink::SendCommand81Request(int value, const char* text) { return Run("SendCommand81Request", {value, text}); }
int CServerLink::SendCommand84Request(const std::vector<std::string>& e, int value, const std::vector<std::string>& f) {
  // The sizes are checked before the indexing below, because operator[] on a vector does not check
  // its range. A list of another length returns 0 and nothing is sent.
  if (e.size() != 8 || f.size() != 4) return 0;
  // Makes 8 + 1 + 4 = 13 fields, with the number between the two lists.
  return Run("SendCommand84Request", {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], value, f[0], f[1], f[2], f[3]});
}
int CServerLink::SendCommand86Request(int v1, int v2) { return Run("SendCommand86Request", {v1, v2}); }
int CServerLink::SendCommand87Request(char* buffer, int& length) { return CopyOut("SendCommand87Request", {}, buffer, length); }
int CServerLink::SendCommand93Request(const char* text) { return Run("SendCommand93Request", {text}); }
// The flag is handed over as a char, not as a number; commands 120, 122 and 209 do the same.
int CServerLink::SendCommand101Request(char flag) { return Run("SendCommand101Request", {flag}); }
int CServerLink::SendCommand103Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand103Request", {text}, buffer, length);
}
// The whole vector is passed as one entry of the field list, unlike command 84, which spreads its
// lists element by element. The reply slots match those of command 36: number first, text second.
int CServerLink::SendCommand110Request(const std::vector<std::string>& texts, const char* t1, const char* t2,
                                       int& number, std::string& text) {
  return Run("SendCommand110Request", {texts, t1, t2}, {.numbers = {&number, nullptr}, .texts = {nullptr, &text}});
}
int CServerLink::SendCommand112Request(int value) { return Run("SendCommand112Request", {value}); }
int CServerLink::SendCommand120Request(char flag, char* buffer, int& length) {
  return CopyOut("SendCommand120Request", {flag}, buffer, length);
}
int CServerLink::SendCommand121Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand121Request", {value}, buffer, length);
}
// The one command here that sends a flag and gets a number back, instead of a reply body as with
// 120 and 209.
int CServerLink::SendCommand122Request(char flag, int& result) {
  return Run("SendCommand122Request", {flag}, {.numbers = {&result, nullptr}});
}
// Texts and numbers alternate in blocks: two texts, a number, two texts, a number, one text.
int CServerLink::SendCommand168Request(const char* t1, const char* t2, int v1, const char* t3, const char* t4, int v2,
                                       const char* t5) {
  return Run("SendCommand168Request", {t1, t2, v1, t3, t4, v2, t5});
}
// Mirrors commands 36 and 110: here the text takes the first slot and the number the second,
// although the parameters look much the same. Copying the slot line from one of those would swap
// the positions.
int CServerLink::SendCommand174Request(const char* text, std::string& resultText, int& resultNumber) {
  return Run("SendCommand174Request", {text}, {.numbers = {nullptr, &resultNumber}, .texts = {&resultText, nullptr}});
}
int CServerLink::SendCommand209Request(char flag, char* buffer, int& length) {
  return CopyOut("SendCommand209Request", {flag}, buffer, length);
}
int CServerLink::SendCommand219Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand219Request", {value}, buffer, length);
}
// Two numbers go out and a reply body comes back; command 25 sends the same pair without a buffer.
int CServerLink::SendCommand229Request(int v1, int v2, char* buffer, int& length) {
  return CopyOut("SendCommand229Request", {v1, v2}, buffer, length);
}
int CServerLink::SendCommand230Request(int value, int& result) {
  return Run("SendCommand230Request", {value}, {.numbers = {&result, nullptr}});
}
// A reference to an array of exactly 13 ints: another length does not compile, so the run-time
// check that command 84 needs is not necessary here. Indexes 0 to 12 are listed one by one because
// the field list takes single values.
int CServerLink::SendCommand232Request(const int (&v)[13]) {
  return Run("SendCommand232Request", {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]});
}
int CServerLink::SendCommand234Request(char* buffer, int& length) { return CopyOut("SendCommand234Request", {}, buffer, length); }
// Sends no fields at all and only fetches one number.
int CServerLink::SendCommand237Request(int& result) {
  return Run("SendCommand237Request", {}, {.numbers = {&result, nullptr}});
}
// Nine fields in a mixed order: a number, three texts, a number, a text and three numbers. The
// numbering of the parameters runs separately for v and t, so it does not show the position.
int CServerLink::SendCommand238Request(int v1, const char* t1, const char* t2, const char* t3, int v2, const char* t4,
                                       int v3, int v4, int v5) {
  return Run("SendCommand238Request", {v1, t1, t2, t3, v2, t4, v3, v4, v5});
}
int CServerLink::SendCommand239Request(char* buffer, int& length) { return CopyOut("SendCommand239Request", {}, buffer, length); }
int CServerLink::SendCommand241Request(char* buffer, int& length) { return CopyOut("SendCommand241Request", {}, buffer, length); }
// Takes the same two inputs as SendCommand244Request but also fetches a reply body.
int CServerLink::SendCommand243Request(int value, const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand243Request", {value, text}, buffer, length);
}
int CServerLink::SendCommand244Request(int value, const char* text) { return Run("SendCommand244Request", {value, text}); }
int CServerLink::SendCommand245Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand245Request", {value}, buffer, length);
}
int CServerLink::SendCommand247Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand247Request", {text}, buffer, length);
}
int CServerLink::SendCommand248Request(const char* text) { return Run("SendCommand248Request", {text}); }
// The two numbers sit between the texts, so t1 is the first field and t2 the fourth.
int CServerLink::SendCommand249Request(const char* t1, int v1, int v2, const char* t2) {
  return Run("SendCommand249Request", {t1, v1, v2, t2});
}
int CServerLink::SendCommand250Request(char* buffer, int& length) { return CopyOut("SendCommand250Request", {}, buffer, length); }
int CServerLink::SendCommand251Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand251Request", {text}, buffer, length);
}
int CServerLink::SendCommand252Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand252Request", {text}, buffer, length);
}
// Uses both number slots, in the order `first`, `second`; the other methods here that return a
// number fill just one.
int CServerLink::SendCommand253Request(const char* text, int& first, int& second) {
  return Run("SendCommand253Request", {text}, {.numbers = {&first, &second}});
}
int CServerLink::SendCommand316Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand316Request", {text}, buffer, length);
}
int CServerLink::SendCommand400Request(char* buffer, int& length) { return CopyOut("SendCommand400Request", {}, buffer, length); }
int CServerLink::SendCommand401Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand401Request", {value}, buffer, length);
}
int CServerLink::SendCommand420Request(char* buffer, int& length) { return CopyOut("SendCommand420Request", {}, buffer, length); }
// Commands 421, 423 and 424 share this signature, while 420 and 422 send no fields.
int CServerLink::SendCommand421Request(int value, const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand421Request", {value, text}, buffer, length);
}
int CServerLink::SendCommand422Request(char* buffer, int& length) { return CopyOut("SendCommand422Request", {}, buffer, length); }
int CServerLink::SendCommand423Request(int value, const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand423Request", {value, text}, buffer, length);
}
int CServerLink::SendCommand424Request(int value, const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand424Request", {value, text}, buffer, length);
}
// Commands 425 to 428 each send one text and differ only in the row name.
int CServerLink::SendCommand425Request(const char* text) { return Run("SendCommand425Request", {text}); }
int CServerLink::SendCommand426Request(const char* text) { return Run("SendCommand426Request", {text}); }
int CServerLink::SendCommand427Request(const char* text) { return Run("SendCommand427Request", {text}); }
int CServerLink::SendCommand428Request(const char* text) { return Run("SendCommand428Request", {text}); }
// The two numbers lead and the five texts follow, giving seven fields.
int CServerLink::SendCommand502Request(int v1, int v2, const char* t1, const char* t2, const char* t3, const char* t4,
                                       const char* t5) {
  return Run("SendCommand502Request", {v1, v2, t1, t2, t3, t4, t5});
}
// `value` is sent and `result` is received. Both are ints, so a caller that mixes up the variables
// gets no compiler error for it.
int CServerLink::SendCommand530Request(const char* text, int value, int& result) {
  return Run("SendCommand530Request", {text, value}, {.numbers = {&result, nullptr}});
}
int CServerLink::SendCommand560Request(const char* text, char* buffer, int& length) {
  return CopyOut("SendCommand560Request", {text}, buffer, length);
}
int CServerLink::SendCommand561Request(const char* t1, const char* t2, const char* t3, const char* t4) {
  return Run("SendCommand561Request", {t1, t2, t3, t4});
}
int CServerLink::SendCommand700Request(const char* userId, const char* password) {
  return Run("SendCommand700Request", {userId, password});
}
int CServerLink::SendCommand703Request(const char* t1, const char* t2) { return Run("SendCommand703Request", {t1, t2}); }
int CServerLink::SendCommand720Request(int v1, int v2) { return Run("SendCommand720Request", {v1, v2}); }
int CServerLink::SendCommand771Request(int value, const char* text) { return Run("SendCommand771Request", {value, text}); }
// Outwardly the same as commands 19, 39 and 121: one number out, a reply body back.
int CServerLink::SendCommand777Request(int value, char* buffer, int& length) {
  return CopyOut("SendCommand777Request", {value}, buffer, length);
}
// Six fields: number, text, number and then three texts. The second number belongs after t1, not
// beside v1.
int CServerLink::SendCommand779Request(int v1, const char* t1, int v2, const char* t2, const char* t3, const char* t4) {
  return Run("SendCommand779Request", {v1, t1, v2, t2, t3, t4});
}
// Both numbers precede both texts, unlike command 249, which puts its numbers between them.
int CServerLink::SendCommand781Request(int v1, int v2, const char* t1, const char* t2) {
  return Run("SendCommand781Request", {v1, v2, t1, t2});
}
