// Test services of libScreenCam: the log of every Cam call with its arguments,
// calls made to fail, a start made to fail with a chosen error, a stop held
// back from state 8, and a hook after each grid point the capture thread
// handled. Never used outside tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace screencam::test {

// Each call as "Name(arg, arg, ...)": FourCCs as 'ABCD', texts in quotes,
// windows and pointers as hex numbers, a codec state as its bytes in hex
// ("0" for none); getters without their out-arguments. CamGetCaptureState is
// logged too, so a test sees each check of a waiting caller.
std::vector<std::string> CallLog();
void ClearCallLog();
// Calls of that name answer 0 (last error 2) from now on; empty: none.
void FailCall(const std::string& name);
// CamStartCapture answers 0 with this last error (0: starts normally).
void FailStartWith(int code);
// While held, a stopped capture stays in state 5 (its file is complete).
void HoldStopping(bool hold);
// Capture threads running now (a stopped capture's thread has ended once its
// file is complete, held or not).
int CaptureThreadsRunning();
// Called by the capture thread after each grid point it handled (index,
// whether a frame was written there). Empty: none.
void SetGridHook(std::function<void(int index, bool written)> hook);

}  // namespace screencam::test
