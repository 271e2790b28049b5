// What the test services of ScreenCamTest.h set, as the library reads it.
#pragma once

#include <string>

namespace screencam::test {

// Logs a call; false when the test made calls of that name fail.
bool LogCall(const char* name, const std::string& arguments);
int StartFailure();
bool StoppingHeld();
void RunGridHook(int index, bool written);
// Counts the capture threads running.
void ThreadStarted();
void ThreadEnded();

}  // namespace screencam::test
