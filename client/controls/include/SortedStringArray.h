// A string array that sorts itself, ascending and without regard to case.
#pragma once

#include <string>
#include <vector>

class CSortedStringArray : public std::vector<std::string> {
 public:
  using std::vector<std::string>::vector;
  void Sort();
};
