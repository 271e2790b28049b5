// Per-test folders: documents, local application data and configuration
// point into a fresh temporary folder, and a program folder lies beside them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <string>

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/plmt_core_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    documents = root / "Documents";
    localData = root / "local";
    programFolder = root / "program";
    for (const auto& folder : {documents, localData, programFolder, root / "config"}) {
      std::filesystem::create_directories(folder);
    }
    Save("HOME", root.string());
    Save("XDG_DOCUMENTS_DIR", documents.string());
    Save("XDG_DATA_HOME", localData.string());
    Save("XDG_CONFIG_HOME", (root / "config").string());
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      // A variable that was not set before is removed again; setting it to empty text would be a
      // different state for code that tests for its presence.
      if (value.second) setenv(name.c_str(), value.first.c_str(), 1);
      else unsetenv(name.c_str());
    }
    // With an error code remove_all reports failure without throwing, so a leftover folder does
    // not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    // Lets a test write into folders that do not exist yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static std::string Fixture(const char* name) { return ReadAll(std::filesystem::path(PLMT_TEST_DATA_DIR) / name); }

  std::filesystem::path root, documents, localData, programFolder;

 private:
  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv, which may invalidate the pointer from getenv. Save
    // each name once per test: a second call would replace the original value.
    saved_[name] = {old ? old : "", old != nullptr};
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::map<std::string, std::pair<std::string, bool>> saved_;
};
