// The word-processor test of document sharing: a stand-in until that
// subsystem builds it. No word processor is ever installed here.
#pragma once

class CDocFileHelper {
 public:
  // Greater than 0 when the word processor is installed.
  int GetVersion() const { return 0; }
};
