// The camera head adapter: the library calls of each pad command, the
// permission and handle it needs, and the queued diagonal.
#include <gtest/gtest.h>

#include "CameraControlAdapter.h"
#include "GlobalSettings.h"
#include "MediaTestSupport.h"

namespace {

using media_test::g_rec;
using Calls = std::vector<std::string>;

// Drives the camera adapter against a recorder and compares the exact sequence of library calls.
// SetUp grants the permission, each test opens the camera itself, and g_rec.calls is cleared
// between steps so that a comparison sees just the latest action. Other g_rec fields set what the
// library answers, which is how failed opens and a refused queue are produced.
class CameraControlAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { TheSettings().CameraControlPermitted = 1; }
  // Declared before camera_, so it is constructed first and destroyed last.
  media_test::AdapterScope scope_;
  CameraControlAdapter camera_;
};

TEST_F(CameraControlAdapterTest, EachPadCommandMakesItsMove) {
  camera_.Open();
  ASSERT_EQ(g_rec.calls, (Calls{"cam initial", "cam callback"}));
  // Indexed by command number, so the order of the rows is part of the test. Commands 0 to 8 form
  // a three by three pad: single axes move by 5, and diagonals queue a pan and a tilt of 10 before
  // one start.
  const Calls expected[] = {
      {"stack", "push pan -10", "push tilt -10", "start"},  // 0 top left
      {"tilt -5"},                                          // 1 top
      {"stack", "push pan 10", "push tilt -10", "start"},   // 2 top right
      {"pan -5"},                                           // 3 left
      {"origin"},                                           // 4 centre
      {"pan 5"},                                            // 5 right
      {"stack", "push pan -10", "push tilt 10", "start"},   // 6 bottom left
      {"tilt 5"},                                           // 7 bottom
      {"stack", "push pan 10", "push tilt 10", "start"},    // 8 bottom right
      {"zoom 10"},                                          // 9 zoom in
      {"zoom -10"},                                         // 10 zoom out
  };
  for (int command = 0; command <= 10; ++command) {
    SCOPED_TRACE(command);
    g_rec.calls.clear();
    camera_.Command(command);
    EXPECT_EQ(g_rec.calls, expected[command]);
  }
  g_rec.calls.clear();
  // The nearest values outside 0 to 10 on either side.
  camera_.Command(-1);
  camera_.Command(11);
  EXPECT_TRUE(g_rec.calls.empty());
}

TEST_F(CameraControlAdapterTest, ADiagonalIsDroppedWhenTheQueueCannotBeEmptied) {
  camera_.Open();
  g_rec.calls.clear();
  // The top bit is set, which makes this a failing HRESULT.
  g_rec.stackResult = HRESULT(0x800700AA);
  camera_.Command(8);
  // The attempt ends at the first call: no pushes and no start follow.
  EXPECT_EQ(g_rec.calls, Calls{"stack"});
  g_rec.calls.clear();
  camera_.Command(5);
  EXPECT_EQ(g_rec.calls, Calls{"pan 5"}) << "plain moves are not queued";
}

TEST_F(CameraControlAdapterTest, NothingMovesWithoutPermissionOrHandle) {
  camera_.Command(5);
  EXPECT_TRUE(g_rec.calls.empty()) << "not opened";
  // Makes the library refuse the open.
  g_rec.cameraInitial = 0;
  camera_.Open();
  EXPECT_EQ(g_rec.calls, Calls{"cam initial"}) << "a failed open registers no callback";
  camera_.Command(5);
  EXPECT_EQ(camera_.GetHandle(), 0);
  g_rec.cameraInitial = 1;
  g_rec.calls.clear();
  camera_.Open();
  EXPECT_EQ(g_rec.calls, (Calls{"cam initial", "cam callback"})) << "tried again at the next room entry";
  camera_.Open();
  EXPECT_EQ(g_rec.calls.size(), 2u) << "opened once";
  EXPECT_NE(camera_.GetHandle(), 0);
  // Withdrawn while the camera is still open: the handle reads 0 and moves stop, though nothing
  // has been released.
  TheSettings().CameraControlPermitted = 0;
  EXPECT_EQ(camera_.GetHandle(), 0);
  g_rec.calls.clear();
  camera_.Command(5);
  EXPECT_TRUE(g_rec.calls.empty()) << "no permission";
  // Closing works without the permission, and the second call adds no second release.
  camera_.Close();
  camera_.Close();
  EXPECT_EQ(g_rec.calls, Calls{"cam release"});
}

}  // namespace
