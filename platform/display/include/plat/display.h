// The screen: every visible top-level window of this process composited with
// its children (they live in the window's own pixels), its window region and
// its layered alpha and colour key, over the desktop colour.
//
// Two backends:
//  - headless (the default when neither DISPLAY nor WAYLAND_DISPLAY is set, or
//    with PLMT_DISPLAY=headless): the screen exists only in memory;
//  - SDL (PLMT_DISPLAY=sdl, or a display is set): every top-level window also
//    becomes an SDL window; SDL input becomes the window layer's input.
// Both keep the composited screen for screenshots and screen capture; the
// screen DC of the drawing layer reads it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/gdi.h"
#include "plat/win.h"

namespace plat {

enum class DisplayBackend { Headless, Sdl };

// Starts the display once per process (later calls return the running one).
// The backend comes from the environment as above; SDL falls back to headless
// when it cannot start. Safe to call from any thread.
DisplayBackend StartDisplay();
// For a program that shows its windows and waits for the user: on the
// headless display, says once on standard error that nothing can be seen and
// how to stop the program. Nothing on a real display.
void SayWhenHeadless(const char* program);
// With PLMT_SCREENSHOT=FILE: the first time `windowThread` has retrieved no
// message for one and a half seconds, the screen is saved to FILE as PNG and
// WM_QUIT is posted to the thread, so the program ends through its normal
// shutdown. Without the variable nothing happens. Once per process.
void SaveScreenshotWhenIdle(DWORD windowThread);
// Closes SDL windows and stops following the window layer.
void StopDisplay();
bool IsDisplayRunning();
DisplayBackend CurrentDisplayBackend();

// Captures show what the window layer last reported (it reports every paint,
// move, resize, show, hide and region or layering change), so they are safe
// from any thread while the windows' own threads keep running.

// The whole screen, composited now (opaque pixels).
bool CaptureScreen(Image* out);
// One top-level window as the screen shows it (its region and colour key
// leave pixels transparent, alpha 0; layered alpha is applied to alpha).
bool CaptureWindow(HWND topLevel, Image* out);
// What the backend really shows of a window (read back from the SDL window;
// headless: CaptureWindow).
bool CaptureBackendWindow(HWND topLevel, Image* out);
// Screenshot as a PNG file: of the window, or of the screen for a null window.
bool SaveScreenshotPng(const std::string& path, HWND topLevel = nullptr);

// Files dropped on a window the display shows, gathered into one call: the
// window under the drop point, the point in screen coordinates and the paths
// (UTF-8) in the order they came. The handler runs on the display's thread.
using FileDropHandler = std::function<void(HWND target, POINT screenPoint, std::vector<std::string> paths)>;
// Sets the one handler (an empty one removes it). The controls library sets
// one when it is loaded that turns drops into WM_DROPFILES.
void SetFileDropHandler(FileDropHandler handler);
// Hands one drop to the handler: the SDL backend calls it when a drop is
// complete, tests call it directly. False without a handler or paths.
bool DeliverFileDrop(HWND target, POINT screenPoint, std::vector<std::string> paths);

// The whole desktop for a remote-desktop host, and input as if a user gave
// it. On the SDL backend under X11 this is the X server's root window (read
// through shared memory where the server offers it) and XTest input, so other
// programs' windows are seen and reached too; otherwise it is this process's
// composited screen and the window layer's input (InjectMouse*, InjectKey,
// InjectChar). Safe from any thread.
bool CaptureDesktop(Image* out);
POINT DesktopCursorPos();
void InjectDesktopMouseMove(int x, int y);
void InjectDesktopMouseButton(MouseButton button, bool down, int x, int y);
void InjectDesktopMouseWheel(int delta, int x, int y);
void InjectDesktopKey(UINT virtualKey, bool down);
void InjectDesktopChar(char32_t codePoint);

// The colour under the desktop.
constexpr COLORREF kDesktopColour = RGB(58, 110, 165);

}  // namespace plat
