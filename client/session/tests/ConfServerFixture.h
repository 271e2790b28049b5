// A conference server with its model on loopback, and the program's one
// server link connected to it through BRXServer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "BRXServer.h"
#include "ServerLink.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/clock.h"

class ConfServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the folders of parallel runs and of different tests apart, so
    // TearDown can delete the whole folder.
    logFolder_ = std::filesystem::temp_directory_path() /
                 ("plmt_session_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(logFolder_);
    BRXServer_Init(nullptr, logFolder_.c_str());
    model_.Attach(server_);
    ASSERT_NE(server_.Start(), 0);
    // The port is asked from the running server, so Start has to come first.
    ASSERT_EQ(BRXServer_ConnectToServer("127.0.0.1", server_.Port()), 1);
    ASSERT_TRUE(server_.WaitForClients(1, 5000));
    link_.SetConnected(true);
  }
  void TearDown() override {
    BRXServer_DisconnectFromServer();
    // The clock was installed as a raw pointer, so it is taken out before the object behind it is
    // destroyed.
    plat::SetClock(nullptr);
    clock_.reset();
    server_.Stop();
    std::filesystem::remove_all(logFolder_);
  }

  // Replaces the clock for this test only; the fixture keeps ownership, and the reference ends
  // with TearDown.
  plat::ManualClock& UseManualClock() {
    clock_ = std::make_unique<plat::ManualClock>();
    plat::SetClock(clock_.get());
    return *clock_;
  }

  std::unique_ptr<plat::ManualClock> clock_;
  std::filesystem::path logFolder_;
  confserver::ConfServer server_;
  confserver::Model model_;
  CServerLink link_;
};
