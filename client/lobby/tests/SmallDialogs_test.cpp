#include <gtest/gtest.h>

#include <vector>

#include "DlgNetworkProblem.h"
#include "plat/testdriver.h"

namespace {

// Stands for the in-conference window: keeps the answers it is sent.
class AnswerRecorder : public CWnd {
 public:
  std::vector<LPARAM> answers;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NETWORK_ANSWER) {
      answers.push_back(lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST(NetworkProblemTest, ButtonsAnswerAndTheQuestionStaysOpen) {
  AnswerRecorder room;
  ASSERT_TRUE(room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CDlgNetworkProblem question(&room);
  ASSERT_TRUE(question.Create(IDD_NETWORK_PROBLEM, &room));
  question.ShowWindow(SW_SHOW);
  const HWND q = question.GetSafeHwnd();
  EXPECT_EQ(plat::test::Text(q), "네트워크 확인");
  for (const char* text : {"네트워크에 문제가 있는 것 같습니다.", "프로그램 종료 후에 강의실에 다시 입장해 주시기 바랍니다.",
                           "('예' 를  클릭하면 이 메시지는 무시됩니다.)", "지금 수업이 정상적으로 이루어 지고 있습니까 ?"})
    EXPECT_TRUE(plat::test::FindControlByText(q, text)) << text;

  plat::test::Click(plat::test::FindControlByText(q, "예"));
  plat::test::Pump();
  EXPECT_EQ(room.answers, (std::vector<LPARAM>{0}));
  plat::test::Click(plat::test::FindControlByText(q, "아니요"));
  plat::test::Pump();
  EXPECT_EQ(room.answers, (std::vector<LPARAM>{0, 1}));
  EXPECT_TRUE(::IsWindow(q) && plat::test::Visible(q)) << "neither button closes the question";

  // The close box stands for "아니요", and still closes nothing.
  question.SendMessage(WM_CLOSE);
  plat::test::Pump();
  EXPECT_EQ(room.answers, (std::vector<LPARAM>{0, 1, 1}));
  EXPECT_TRUE(::IsWindow(q));
  question.DestroyWindow();
  room.DestroyWindow();
}
