// The embedded document frame: a document, a frame and a view made inside a
// dialog in the place of a placeholder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDFVDocTemplate.h"
#include "CDFVDocument.h"
#include "CDFVFrameWnd.h"
#include "plat/resource.h"
#include "plat/testdriver.h"

namespace {

// Opens documents through a CDFVDocTemplate that places its frame inside a plain popup window,
// then checks the frame's styles, place and reuse, mouse forwarding, failure messages and file
// prompts. The fixture gives each test a new dialog and template, and SetFramePlace has to run
// before OpenDocumentFile because the open makes the frame from that parent and rectangle. The
// framework creates the view from its runtime class, so CTileView reports the moves it receives
// through this global, which SetUp empties.
std::vector<POINT> g_viewMoves;

class CTileView : public CScrollView {
  DECLARE_DYNCREATE(CTileView)
 public:
  void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(100, 100)); }
  void OnDraw(CDC*) override {}

 protected:
  // Only moves with no button or key flags are recorded. The mouse test sends MK_LBUTTON to the
  // frame, so an entry here also shows that the flags were cleared on the way to the view.
  afx_msg void OnMouseMove(UINT flags, CPoint point) {
    if (flags == 0) g_viewMoves.push_back(point);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTileView, CScrollView)
BEGIN_MESSAGE_MAP(CTileView, CScrollView)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class CHostDialog : public CWnd {
 public:
  BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0); }
};

struct DocFrameFixture : ::testing::Test {
  CHostDialog dialog;
  CDFVDocTemplate* templ = nullptr;
  void SetUp() override {
    g_viewMoves.clear();
    ASSERT_TRUE(dialog.Make());
    // The string must be registered before the template that is built from id 128. Its
    // newline-separated parts come back in the tests as the frame title, the filter text and the
    // file extension.
    plat::RegisterString(128, "Room view\nRoomDoc\nRoomDoc\nRoom Files (*.rvw)\n.rvw\n");
    templ = new CDFVDocTemplate(128, RUNTIME_CLASS(CDocumentEx), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CTileView));
    templ->SetFramePlace(&dialog, CRect(20, 30, 220, 180), WS_CHILD | WS_VISIBLE | WS_BORDER, 0);
  }
  void TearDown() override {
    // Destroying the dialog takes the child frame and view with it. In MFC a document that closes
    // with its last view removes itself from its template, so the template is deleted afterwards.
    dialog.DestroyWindow();
    delete templ;
    plat::SetFilePrompt(nullptr);
  }
  CView* View(CDocument* doc) {
    POSITION position = doc->GetFirstViewPosition();
    return doc->GetNextView(position);
  }
};

TEST_F(DocFrameFixture, TheFrameIsAChildOfTheDialogWithoutBorderAndIsReused) {
  CDocument* doc = templ->OpenDocumentFile(nullptr, TRUE);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CDocumentEx)));
  CFrameWnd* frame = templ->m_pLastFrame;
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CMainFrame)));
  EXPECT_EQ(::GetParent(frame->m_hWnd), dialog.m_hWnd);
  EXPECT_FALSE(frame->GetStyle() & WS_BORDER);  // asked for, dropped
  EXPECT_TRUE(frame->GetStyle() & WS_CHILD);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(frame->GetExStyle(), 0u);
  EXPECT_EQ(plat::test::Text(frame->m_hWnd), "DocView");
  EXPECT_EQ(std::string(frame->m_strTitle), "Room view");
  EXPECT_EQ(static_cast<CDFVFrameWnd*>(frame)->m_nFrameValue, 0);
  CRect placed;
  frame->GetWindowRect(&placed);
  dialog.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(20, 30, 220, 180));
  CView* view = View(doc);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetParentFrame(), frame);
  EXPECT_EQ(static_cast<CScrollView*>(view)->GetTotalSize(), CSize(100, 100));

  // A second open reuses the remembered frame.
  const HWND frameWindow = frame->m_hWnd;
  CDocument* again = templ->OpenDocumentFile(nullptr, TRUE);
  EXPECT_EQ(again, doc);
  EXPECT_EQ(templ->m_pLastFrame, frame);
  EXPECT_EQ(frame->m_hWnd, frameWindow);
  int frames = 0;
  // Only direct children of the dialog are walked. The view is a child of the frame and does not
  // count, so a result of 1 means that the second open added no window.
  for (HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) ++frames;
  EXPECT_EQ(frames, 1);
}

TEST_F(DocFrameFixture, MouseMovesOverTheFrameReachTheViewInItsCoordinates) {
  CDocument* doc = templ->OpenDocumentFile(nullptr, TRUE);
  ASSERT_NE(doc, nullptr);
  CFrameWnd* frame = templ->m_pLastFrame;
  CView* view = View(doc);
  // The view's corner sits at (10, 20) in the frame, so the point (50, 60) sent to the frame must
  // arrive as (50 - 10, 60 - 20) = (40, 40).
  view->MoveWindow(10, 20, 100, 100);  // leave some of the frame's own area bare
  frame->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 60));
  plat::PumpPending();
  ASSERT_EQ(g_viewMoves.size(), 1u);
  EXPECT_EQ(g_viewMoves[0].x, 40);
  EXPECT_EQ(g_viewMoves[0].y, 40);
}

TEST_F(DocFrameFixture, AFrameThatCannotBeMadeIsReported) {
  templ->SetFramePlace(nullptr, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE, 0);  // a child without a parent
  plat::test::MessageBoxScript boxes;
  // One failed open brings up both boxes in this order, and afterwards the template must remember
  // neither a document nor a frame.
  boxes.Expect("cannot load create the frame", IDOK);
  boxes.Expect("Failed to create empty document.", IDOK);
  EXPECT_EQ(templ->OpenDocumentFile(nullptr, TRUE), nullptr);
  EXPECT_EQ(templ->m_pOnlyDoc, nullptr);
  EXPECT_EQ(templ->m_pLastFrame, nullptr);

  // A frame class that is no document frame makes no frame at all.
  auto* plain = new CDFVDocTemplate(128, RUNTIME_CLASS(CDocumentEx), RUNTIME_CLASS(CWnd), RUNTIME_CLASS(CTileView));
  plain->SetFramePlace(&dialog, CRect(0, 0, 10, 10), WS_CHILD, 0);
  EXPECT_EQ(plain->CreateNewFrame(nullptr, nullptr), nullptr);
  delete plain;
}

TEST_F(DocFrameFixture, FilePromptsUseTheTemplateFilterAndSaveProposesTheTitle) {
  std::vector<plat::FilePromptRequest> asked;
  std::string answer;
  // Each request is copied before it is answered, so the path in `asked` is the proposed one. An
  // empty answer plays a cancelled prompt, and any other text becomes the chosen path.
  plat::SetFilePrompt([&](plat::FilePromptRequest& request) {
    asked.push_back(request);
    if (answer.empty()) return false;
    request.path = answer;
    return true;
  });
  CString name = "proposal";
  EXPECT_FALSE(templ->DoPromptFileName(name, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Open");
  EXPECT_EQ(asked[0].filter, "Room Files (*.rvw)|*.rvw|All Files (*.*)|*.*||");
  EXPECT_TRUE(asked[0].open);
  EXPECT_EQ(asked[0].path, "proposal");

  auto* doc = static_cast<CDFVDocument*>(templ->OpenDocumentFile(nullptr, TRUE));
  ASSERT_NE(doc, nullptr);
  doc->SetTitle("my room#2");
  asked.clear();
  EXPECT_FALSE(doc->DoSave(nullptr, TRUE));  // cancelled
  ASSERT_EQ(asked.size(), 1u);
  // The title is cut at its first space and the template's extension is added, so "my room#2"
  // proposes "my.rvw".
  EXPECT_EQ(asked[0].path, "my.rvw");
  EXPECT_EQ(asked[0].title, "Save As");
  EXPECT_EQ(asked[0].flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST));
  EXPECT_FALSE(asked[0].open);

  char dir[] = "/tmp/dfvXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  answer = std::string(dir) + "/room.rvw";
  EXPECT_TRUE(doc->DoSave(nullptr, TRUE));
  EXPECT_EQ(std::string(doc->GetPathName()), answer);
  // Saving into a folder that does not exist fails and leaves nothing behind.
  doc->m_strPathName.Empty();
  answer = std::string(dir) + "/missing/room.rvw";
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Failed to save document.", IDOK);
    EXPECT_FALSE(doc->DoSave(nullptr, FALSE));
  }
  std::remove((std::string(dir) + "/room.rvw").c_str());
  // rmdir removes only an empty folder, so the saved file has to go first.
  rmdir(dir);
}

}  // namespace
