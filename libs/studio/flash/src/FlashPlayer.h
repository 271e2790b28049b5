// The player windows behind PLMTFlash's exports: one CFlashPlayerWnd per
// occupied slot of the FlashPlayerTable, each a child window of the movie
// host's class.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/moviehost.h"

namespace flash {

inline constexpr int kFlashSlots = 100;
inline constexpr UINT kFlashPlayerId = 4101;
// A field of a movie's argument longer than this ends the split.
inline constexpr std::size_t kMaxFieldBytes = 9011;

// Splits at the field separators 0x01 and 0x02; text after the last separator
// is not a field; a field longer than kMaxFieldBytes ends the split (the
// fields before it are kept).
std::vector<std::string> FieldSplitter(const std::string& text);

// The request texts a player sends to its movie, with the argument (when
// given) inside <string>; the characters that would end or add XML are
// written as entities.
std::string BuildInvokeRequest(const std::string& name, const char* argument);
// The value of a movie's reply: after the first '>' up to the next '<', trimmed.
std::string ReplyValue(const std::string& reply);

class CFlashPlayerWnd : public CWnd {
 public:
  explicit CFlashPlayerWnd(CWnd* parent) : m_parent(parent) {}

  BOOL CreatePlayer(const char* className, const RECT& rect);
  // 1 when the movie answered "OK"; see PLMTFlash_CallFunc.
  int CallFunction(const char* name, const char* argument);
  // A call the movie made to its host (its invoke request).
  void OnFlashCall(const std::string& request);
  // A message of the movie host with its record.
  LRESULT SendKit(UINT message, void* record) { return SendMessage(message, 0, reinterpret_cast<LPARAM>(record)); }

  const std::string& LastError() const { return m_lastError; }
  CWnd* Parent() const { return m_parent; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* m_parent;
  std::string m_lastError;
};

// The movie host calls this when the movie calls its host.
void OnFlashKitEvent(HWND window, LPARAM context, plat::MovieNotification* notification);

// The slots, cleared when the library loads; at unload every occupied slot's
// player is destroyed, then the host's class let go.
class FlashPlayerTable {
 public:
  FlashPlayerTable();
  ~FlashPlayerTable();
  CFlashPlayerWnd* At(int index) const;
  // The first empty slot from 0 upwards, or -1.
  int FindFreeFlashSlot() const;
  void Put(int index, CFlashPlayerWnd* player) { m_slots[static_cast<std::size_t>(index)] = player; }
  void Destroy(int index);
  const char* ClassName() const { return m_className; }

 private:
  std::array<CFlashPlayerWnd*, kFlashSlots> m_slots{};
  const char* m_className = nullptr;
};

FlashPlayerTable& Players();

}  // namespace flash
