// The drawing toolbar window: the zoom box (typed, chosen, refused, fit,
// received), the commit of an open text before a button action, and the
// width menu with a separate marker.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "DlgDocToolbar.h"
#include "plat/menu.h"
#include "plat/testdriver.h"

namespace {

// Drives a real toolbar window against a recording host, then checks what reached the host, the
// box and the drawing state. Host answers the toolbar's questions from plain fields and logs its
// calls in vectors, while tools_ is the state that test and toolbar share. Options that shape the
// zoom box must be in place before Start(), which builds the toolbar. After that a test sends a
// message or presses a button and reads the results.
class Host : public DocToolbarHost {
 public:
  std::map<std::string, int> options;
  std::vector<float> zooms;
  std::vector<int> sentZooms;
  std::vector<int> actions;
  bool fit = false;
  bool freeDrawing = false;
  HWND view = nullptr;
  int erasers = 0;
  ToolbarRoles Roles() override {
    ToolbarRoles r;
    r.siteCode = 50;
    r.lecturer = true;
    return r;
  }
  int Option(char list, int index) override {
    const auto it = options.find(std::string(1, list) + std::to_string(index));
    // Keys join the list letter and the index, so 'A' and 6 look up "A6". A missing key gives 0,
    // except A6, which gives 4, the start at 100% that most zoom tests rely on.
    return it == options.end() ? (list == 'A' && index == 6 ? 4 : 0) : it->second;
  }
  void RunDocumentAction(int button) override { actions.push_back(button); }
  void ApplyZoom(float zoom) override { zooms.push_back(zoom); }
  void SendZoom(int value) override { sentZooms.push_back(value); }
  void FocusDocumentWindow() override {}
  HWND PageView() override { return view; }
  void RebuildEraserCursor() override { ++erasers; }
  bool FitFlag() override { return fit; }
  void SetFitFlag(bool on) override { fit = on; }
  bool FreeDrawing() override { return freeDrawing; }
  void SetFreeDrawing(bool on) override { freeDrawing = on; }
  std::string ProgramTitle() override { return "Palomet"; }
};

// Stands in for the page view: records the text-end messages.
class ViewWindow : public CWnd {
 public:
  std::vector<LPARAM> textEnds;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DOCVIEW_TEXT_END) textEnds.push_back(lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class DlgDocToolbarTest : public ::testing::Test {
 protected:
  // A failed assertion here leaves only Start(), not the test that called it.
  void Start() {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "doc", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1040, 60),
                                 nullptr, 0));
    ASSERT_TRUE(view_.CreateEx(0, AfxRegisterWndClass(0), "view", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // PageView() returns null until this is set, so it has to happen before any button is pressed.
    host_.view = view_.GetSafeHwnd();
    toolbar_ = std::make_unique<CDlgDocToolbar>(host_, tools_);
    ASSERT_TRUE(toolbar_->CreateStrip(&parent_));
  }
  void TearDown() override {
    // toolbar_ is still null if Start() stopped at an earlier assertion. The parent goes last
    // because the toolbar was created on it.
    if (toolbar_ && toolbar_->GetSafeHwnd()) toolbar_->DestroyWindow();
    view_.DestroyWindow();
    parent_.DestroyWindow();
  }
  void TypeZoom(const char* text) {
    // Setting the selection to -1 also clears the edit text, so it must come before SetWindowText.
    // With no item selected, the typed text is all the box has to offer.
    toolbar_->ZoomBox().SetCurSel(-1);
    toolbar_->ZoomBox().SetWindowText(text);
    toolbar_->SendMessage(WM_ENTER_COMBO, 0, 0);
  }
  CString BoxText() {
    CString text;
    toolbar_->ZoomBox().GetWindowText(text);
    return text;
  }

  // Members are destroyed in reverse order, so toolbar_ goes before the host_ and tools_ it was
  // built on.
  Host host_;
  DrawingToolState tools_;
  CWnd parent_;
  ViewWindow view_;
  std::unique_ptr<CDlgDocToolbar> toolbar_;
};

TEST_F(DlgDocToolbarTest, StartsWithThePointerAndTheZoomItems) {
  // Starting from another tool shows that building the toolbar resets it to the pointer.
  tools_.tool = kToolLine;
  Start();
  EXPECT_EQ(tools_.tool, kToolPointer);
  EXPECT_EQ(toolbar_->ZoomBox().GetCount(), 7) << "no fit item at index 4";
  EXPECT_EQ(toolbar_->ZoomBox().GetCurSel(), 4);
  EXPECT_EQ(tools_.zoomSetting, 100);
  EXPECT_TRUE(toolbar_->Buttons().zoomBox);
}

TEST_F(DlgDocToolbarTest, TypedZooms) {
  Start();
  TypeZoom("120");
  EXPECT_EQ(host_.sentZooms, std::vector<int>{120});
  ASSERT_EQ(host_.zooms.size(), 1u);
  // The host gets the percentage divided by 100, while the value sent stays whole: 120 is sent as
  // 120 and applied as 1.2.
  EXPECT_FLOAT_EQ(host_.zooms[0], 1.2f);
  EXPECT_EQ(BoxText(), "120%");
  EXPECT_EQ(tools_.zoomSetting, 120);
  TypeZoom("250%");
  EXPECT_EQ(host_.sentZooms.back(), 250);
  plat::test::MessageBoxScript boxes;
  // One box for each refused value: 0 and 301 both bring up the maximum message. The setting stays
  // at 250, the last accepted zoom.
  boxes.Expect("Invalid zoom in value. Maximum zoom in value is 300%.", IDOK, "Palomet");
  boxes.Expect("Invalid zoom in value. Maximum zoom in value is 300%.", IDOK, "Palomet");
  TypeZoom("0");
  TypeZoom("301");
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(boxes.Boxes()[0].type & MB_TOPMOST);
  EXPECT_EQ(host_.sentZooms.size(), 2u) << "a refused zoom sends nothing";
  EXPECT_EQ(tools_.zoomSetting, 250);
}

TEST_F(DlgDocToolbarTest, FitIsSentAs999WhenTheBoxOffersIt) {
  host_.options["A6"] = 6;
  Start();
  EXPECT_EQ(toolbar_->ZoomBox().GetCount(), 8);
  EXPECT_EQ(tools_.zoomSetting, 999);
  EXPECT_TRUE(host_.fit);
  // Start() has already set the flag, so it is cleared to show that choosing the item sets it
  // again.
  host_.fit = false;
  toolbar_->ZoomBox().SetCurSel(7);
  toolbar_->SendMessage(WM_ENTER_COMBO, 0, 0);
  EXPECT_EQ(host_.sentZooms, std::vector<int>{999});
  EXPECT_TRUE(host_.fit);
  // 999 only marks fit and is not a percentage: the host gets 1.0, not 9.99.
  EXPECT_FLOAT_EQ(host_.zooms.back(), 1.0f);
}

TEST_F(DlgDocToolbarTest, ReceivedZooms) {
  Start();
  toolbar_->ApplyReceivedZoom(999);
  EXPECT_EQ(toolbar_->ZoomBox().GetCurSel(), -1) << "no fit item to select";
  EXPECT_TRUE(host_.fit);
  EXPECT_EQ(tools_.zoomSetting, 999);
  toolbar_->ApplyReceivedZoom(150);
  EXPECT_EQ(BoxText(), "150%");
  EXPECT_FALSE(host_.fit);
  EXPECT_FLOAT_EQ(host_.zooms.back(), 1.5f);
  // Baseline after 150 was applied. The repeat and the two values out of range must not add to it.
  const std::size_t applied = host_.zooms.size();
  toolbar_->ApplyReceivedZoom(150);  // the same again
  toolbar_->ApplyReceivedZoom(0);
  toolbar_->ApplyReceivedZoom(301);
  EXPECT_EQ(host_.zooms.size(), applied);
  EXPECT_TRUE(host_.sentZooms.empty()) << "nothing is sent for a received zoom";
  EXPECT_EQ(toolbar_->GetZoomPercent(), 150);
}

TEST_F(DlgDocToolbarTest, AToolButtonCommitsAnOpenTextTheTextButtonDoesNot) {
  Start();
  toolbar_->OnButton(kToolText);
  EXPECT_EQ(tools_.tool, kToolText);
  EXPECT_TRUE(view_.textEnds.empty());
  toolbar_->OnButton(kToolLine);
  EXPECT_EQ(tools_.tool, kToolLine);
  EXPECT_EQ(view_.textEnds, std::vector<LPARAM>{1});
  // Button 19 goes to the host as an action and does not change the tool, so the line button stays
  // disabled.
  toolbar_->OnButton(19);
  EXPECT_EQ(host_.actions, std::vector<int>{19});
  EXPECT_FALSE(toolbar_->Buttons().enabled[kToolLine]) << "the current tool's button";
}

TEST_F(DlgDocToolbarTest, TheWidthButtonOpensTheOwnerDrawnMenuWithTheWidthInForceChecked) {
  Start();
  tools_.width = 4;
  UINT items = 0, ownerDrawn = 0, checked = 0;
  // The hook stands in for the user's choice: it inspects the menu and returns the command to
  // pick. Width n sits at the first command plus n - 1, so width 4 is checked at +3 and returning
  // +6 chooses width 7.
  plat::SetPopupMenuHook([&](HWND, HMENU menu) -> UINT {
    items = static_cast<UINT>(GetMenuItemCount(menu));
    for (UINT i = 0; i < items; ++i) {
      const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
      ownerDrawn += (state & MF_OWNERDRAW) != 0;
      if (state & MF_CHECKED) checked = GetMenuItemID(menu, static_cast<int>(i));
    }
    return kPenWidthFirstCommand + 6;
  });
  toolbar_->OnButton(21);
  // The hook refers to this test's locals, so it must be removed before they go out of scope.
  plat::SetPopupMenuHook(nullptr);
  plat::test::Pump();
  EXPECT_EQ(items, 10u);
  EXPECT_EQ(ownerDrawn, 10u);
  EXPECT_EQ(checked, kPenWidthFirstCommand + 3);
  EXPECT_EQ(tools_.width, 7) << "the chosen item";
}

TEST_F(DlgDocToolbarTest, WithASeparateMarkerTheMenuChangesOnlyTheMarkerWidth) {
  host_.options["D21"] = 1;
  Start();
  tools_.tool = kToolMarker;
  tools_.penWidth = 3;
  tools_.markerWidth = 5;
  // The item index is zero-based and follows the marker's width 5, not the pen's 3.
  EXPECT_EQ(toolbar_->MarkedWidthItem(), 4);
  toolbar_->SendMessage(WM_COMMAND, MAKEWPARAM(kPenWidthFirstCommand + 8, 0), 0);
  EXPECT_EQ(tools_.markerWidth, 9);
  EXPECT_EQ(tools_.penWidth, 3);
  EXPECT_EQ(host_.erasers, 1);
}

}  // namespace
