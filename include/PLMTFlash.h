// PLMTFlash: movie player windows in child windows of their callers, kept in
// a table of 100 slots; the slot number is the handle every export takes.
// A player loads a movie, steps through its frames ("pages"), saves the
// current frame as a bitmap file, calls the movie's script functions and
// turns the movie's calls to its host into messages posted to its parent.
//
// Every export returns at once; an index outside 0..99 or an empty slot is
// answered with the value given below and changes nothing. All exports are
// called on the caller's window thread.
#pragma once

#include "plat/types.h"

class CWnd;

// Posted to a player's parent when the movie calls its host (wParam 0 and
// lParam 0 unless said).
#define WM_FLASH_SWF_LOAD_DONE 3524
#define WM_FLASH_PREVIEW_STARTED 3525
#define WM_FLASH_PREVIEW_STOPPED 3526
#define WM_FLASH_RECORDING_STARTED 3527
#define WM_FLASH_RECORDING_STOPPED 3528       // lParam: the number argument
#define WM_FLASH_RECORDING_START_FAILED 3529
#define WM_FLASH_PLAY_STOPPED 3530
#define WM_FLASH_PLAY_TOTAL_TIME_INFO 3531    // lParam: the number argument
#define WM_FLASH_PLAY_TIME_INFO 3532          // lParam: the number argument
#define WM_FLASH_FMS_CONNECTED 3533
#define WM_FLASH_FMS_CONNECT_FAILED 3534
#define WM_FLASH_PUBLISH_STARTED 3535
#define WM_FLASH_PUBLISH_FAILED 3536
#define WM_FLASH_PAGE_CHANGED 3563            // wParam, lParam: the two fields of the string argument

extern "C" {

void PLMTFlash_Init();
void PLMTFlash_Release();
// The new player's index, or -1 when every slot is taken or the window cannot be made.
int PLMTFlash_Create(CWnd* parent, int left, int top, int right, int bottom, int showCommand);
void PLMTFlash_Delete(int index);
void PLMTFlash_ShowWindow(int index, int showCommand);
void PLMTFlash_MoveWindow(int index, int left, int top, int right, int bottom);
// The window layer's result; 0 for a bad index.
BOOL PLMTFlash_SetWindowPos(int index, const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
// 1 once the movie is handed to the player (a movie that does not load shows
// as 0 frames and never says it is loaded); 0 for a bad index.
int PLMTFlash_LoadSWF(int index, const char* path);
void PLMTFlash_Stop(int index);
// Frames of the movie; 0 on failure or for a bad index.
int PLMTFlash_GetTotalPage(int index);
// The current frame; 0 on failure, -1 for a bad index.
int PLMTFlash_GetCurrentPage(int index);
// 1 when the movie took the jump, else 0.
int PLMTFlash_GotoPage(int index, int page);
// 1 when the whole bitmap file was written; otherwise 0 and no file is left.
int PLMTFlash_SaveCurrentFrame(int index, const char* path);
// 1 when the movie answered "OK" (case and surrounding blanks aside); else 0
// and, when the movie answered, its answer becomes the last error text.
int PLMTFlash_CallFunc(int index, const char* function, const char* argument);
// The player's last error text ("" when none), valid until the next failed
// call on that player or its deletion; null for a bad index.
const char* PLMTFlash_GetLastError(int index);

}  // extern "C"
