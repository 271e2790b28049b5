#pragma once

// One bitmap-button row of the skin catalogue: what a window needs to create
// one skinned command button. The caller clears the record before asking for
// a row; a table that has no such row leaves it untouched.
struct SkinButtonInfo {
  char picturePath[260];  // program folder, a backslash and the picture's relative name
  int cursor;             // cursor resource id shown over the button
  int frames;             // state frames in the picture strip
  int show;               // show command for the created button: 5 visible, 0 hidden
  int x;                  // left edge in the parent's client area
  int y;                  // top edge
  char tip[256];          // tool-tip text, empty for none
};

inline constexpr int kSkinButtonCursor = 132;  // the hand cursor
inline constexpr int kSkinButtonShown = 5;
inline constexpr int kSkinButtonHidden = 0;
