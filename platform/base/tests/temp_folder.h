// A fresh folder per test, removed afterwards; $HOME and the XDG folders point into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/files.h"

// The variables are set for the whole process and again before each test, so code under test sees
// the right folder only if it looks them up when used.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plat-base-XXXXXX";
    // mkdtemp writes the chosen name over the X letters, so pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root_ + "/docs").c_str(), 1);
  }
  void TearDown() override { plat::DeleteFolderTree(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Folders are not created, so the parent must already exist.
  void WriteText(const std::string& relative, const std::string& text) const {
    std::ofstream(Path(relative), std::ios::binary) << text;
  }
  // A missing file reads as empty text, the same as an empty one.
  std::string ReadText(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string root_;
};
