/*
 * Checks how a notification popup picks its caption and passes its record to the dialog it hosts.
 * The popup creates that dialog from a runtime class and a dialog resource, so a fake dialog and a
 * small template are registered here. The test then reaches the fake through the popup to see what
 * arrived and to change what it reports.
 */
#include "NotifyPopup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "GlobalSettings.h"
#include "plat/resource.h"
#include "plat/testdriver.h"

namespace {

constexpr UINT kNoticeDialog = 9120;

// Stands in for the room's notice dialog.
class FakeNotice : public CTkPopupDlg, public CNoticeContent {
  // Run-time creation support is what lets the popup build this class from
  // RUNTIME_CLASS(FakeNotice) alone.
  DECLARE_DYNCREATE(FakeNotice)
 public:
  // The record is copied, so the test can compare it field by field after creation.
  void SetContent(const NotifyRecord& record) override { shown = record; }
  BOOL IsClicked() const override { return clicked; }
  NotifyRecord shown;
  BOOL clicked = FALSE;
};
IMPLEMENT_DYNCREATE(FakeNotice, CTkPopupDlg)

PLAT_RESOURCES(NoticeTestDialog) {
  plat::DialogResource d;
  d.id = kNoticeDialog;
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = 120;
  d.cy = 40;
  d.items = {{"STATIC", 1027, WS_CHILD | WS_VISIBLE, 0, 5, 5, 100, 10, ""}};
  plat::RegisterDialog(std::move(d));
}

TEST(NotifyPopupTest, CaptionByKind) {
  // Kinds without a caption of their own, here 0 and 9, fall back to this title. The settings are
  // shared, so they are cleared at the end.
  std::strcpy(TheSettings().Site.ProgramTitle, "Palomet");
  const std::pair<LONG, const char*> cases[] = {
      {2, "New Message"}, {3, "File Received"}, {4, "File Received"}, {5, "Invitation"}, {0, "Palomet"}, {9, "Palomet"}};
  for (const auto& [kind, caption] : cases) EXPECT_EQ(CNotifyPopup::CaptionFor(kind), caption) << kind;
  TheSettings().Site.Clear();
}

TEST(NotifyPopupTest, CreationFillsTheContentAndCaptions) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "manager", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  NotifyRecord notice;
  notice.value = 77;
  notice.kind = 4;
  std::strcpy(notice.sender, "alice");
  auto* popup = new CNotifyPopup(&notice);  // deletes itself when closed
  ASSERT_TRUE(popup->Create(&owner, kNoticeDialog, CPoint(-1, -1), RUNTIME_CLASS(FakeNotice)));
  EXPECT_EQ(plat::test::Text(popup->GetSafeHwnd()), "File Received");
  auto* content = dynamic_cast<FakeNotice*>(popup->GetContentDialog());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->shown.value, 77);
  EXPECT_STREQ(content->shown.sender, "alice");
  EXPECT_EQ(popup->GetKind(), 4);
  EXPECT_FALSE(popup->IsClicked());
  // The popup was not clicked a moment ago. Changing the flag in the content is enough to change
  // its answer, so it asks the dialog on each call.
  content->clicked = TRUE;
  EXPECT_TRUE(popup->IsClicked());
  EXPECT_EQ(popup->GetRecord().value, 77);
  CRect dialogRect, contentRect;
  content->GetWindowRect(&dialogRect);
  popup->GetContentRect(contentRect);
  // The popup's content rectangle is 30 pixels taller than the dialog, all of it at the bottom.
  EXPECT_EQ(contentRect.bottom, dialogRect.bottom + 30);
  EXPECT_EQ(contentRect.top, dialogRect.top);
  // Closing deletes the popup, so neither popup nor content may be used after this line.
  popup->ClosePopupWindow();
  owner.DestroyWindow();

  // This one has no record and no window, so it may live on the stack, and its kind reads as 0.
  CNotifyPopup empty;
  EXPECT_EQ(empty.GetKind(), 0);
}

}  // namespace
