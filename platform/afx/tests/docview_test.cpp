// Documents, views, scrolling views and frames of a single-document template,
// and the list, tree, header and rich edit control classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/afxcview.h"
#include "plat/afxdocview.h"
#include "plat/testdriver.h"

namespace {

// Live object counts, raised in constructors and lowered in destructors. They still tell the truth
// after the objects themselves can no longer be touched.
int g_documents = 0;
int g_views = 0;
std::vector<std::string> g_events;

// Creatable by runtime class, because the template makes the document itself from
// RUNTIME_CLASS(CTestDoc).
class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
 public:
  CTestDoc() { ++g_documents; }
  ~CTestDoc() override { --g_documents; }
  BOOL OnNewDocument() override {
    g_events.push_back("new");
    return CDocument::OnNewDocument();
  }
  // The bytes are stored with no length in front, and loading reads at most 64 of them, so content
  // must fit in 64 bytes to survive a round trip.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.Write(content.data(), static_cast<UINT>(content.size()));
    } else {
      char buffer[64] = {};
      // The count returned by Read becomes the string's length, so the zero padding in the buffer
      // never ends up in content.
      content.assign(buffer, ar.Read(buffer, sizeof buffer));
    }
  }
  std::string content;
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

class CTilesView : public CScrollView {
  DECLARE_DYNCREATE(CTilesView)
 public:
  CTilesView() { ++g_views; }
  ~CTilesView() override { --g_views; }
  // Runs once the view has its window and document, so the scroll sizes are in place before the
  // tests measure or scroll.
  void OnInitialUpdate() override {
    g_events.push_back("initial update");
    SetScrollSizes(MM_TEXT, CSize(150, 365));
  }
  // Draws nothing. It counts the call and keeps the viewport origin, which the scroll view shifts
  // by the scroll position before calling here. A null dc is still counted.
  void OnDraw(CDC* dc) override {
    ++draws;
    if (dc) {
      POINT origin{};
      GetViewportOrgEx(dc->m_hDC, &origin);
      lastOrigin = origin;
    }
  }
  int draws = 0;
  POINT lastOrigin{};
};
IMPLEMENT_DYNCREATE(CTilesView, CScrollView)

struct DocViewFixture : ::testing::Test {
  void SetUp() override {
    g_events.clear();
    // The counters outlive each test, so they restart at zero to keep a failed test from spoiling
    // the next one.
    g_documents = g_views = 0;
  }
};

// Returns the first view, and the document must have one. GetNextView also advances the position,
// which is dropped here.
CView* OnlyView(CDocument* doc) {
  POSITION position = doc->GetFirstViewPosition();
  return doc->GetNextView(position);
}

TEST_F(DocViewFixture, SingleDocumentTemplateBuildsDocumentFrameAndViewAndReusesThem) {
  // The template gets the three classes to create: document, frame and view. Each test deletes its
  // template itself, after the frame is gone.
  auto* templ = new CSingleDocTemplate(0, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CTilesView));
  CDocument* doc = templ->OpenDocumentFile(nullptr, TRUE);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CTestDoc)));
  EXPECT_EQ(doc->GetDocTemplate(), templ);
  auto* view = static_cast<CTilesView*>(OnlyView(doc));
  ASSERT_NE(view, nullptr);
  CFrameWnd* frame = view->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  EXPECT_EQ(view->GetDocument(), doc);
  // The document is made new before the view gets its initial update, so a view can rely on the
  // document's content at that point.
  EXPECT_EQ(g_events, (std::vector<std::string>{"new", "initial update"}));
  EXPECT_EQ(view->GetTotalSize(), CSize(150, 365));
  EXPECT_TRUE(frame->IsWindowVisible());

  // The view fills the frame's client area.
  CRect client, pane;
  frame->GetClientRect(&client);
  view->GetWindowRect(&pane);
  EXPECT_EQ(pane.Width(), client.Width());

  // A second open keeps the document and the frame.
  doc->SetModifiedFlag(FALSE);
  // With the modified flag cleared, the reopen has no reason to ask about saving. The counts below
  // prove that nothing was built a second time.
  CDocument* again = templ->OpenDocumentFile(nullptr, TRUE);
  EXPECT_EQ(again, doc);
  EXPECT_EQ(OnlyView(doc)->GetParentFrame(), frame);
  EXPECT_EQ(g_documents, 1);
  EXPECT_EQ(g_views, 1);

  // Closing the frame takes the view and, with it, the document.
  frame->DestroyWindow();
  // doc, view and frame all point to destroyed objects from here on, so the remaining checks read
  // just the counters and the template.
  EXPECT_EQ(g_views, 0);
  EXPECT_EQ(g_documents, 0);
  EXPECT_EQ(templ->m_pOnlyDoc, nullptr);
  delete templ;
}

TEST_F(DocViewFixture, ScrollViewSizesBarsAndDrawingOrigin) {
  auto* templ = new CSingleDocTemplate(0, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CTilesView));
  CDocument* doc = templ->OpenDocumentFile(nullptr, TRUE);
  ASSERT_NE(doc, nullptr);
  auto* view = static_cast<CTilesView*>(OnlyView(doc));
  CFrameWnd* frame = view->GetParentFrame();
  // Smaller than the 150 by 365 drawing in both directions, so there is room to scroll both ways.
  // Later checks use the measured client height because frame borders vary.
  frame->MoveWindow(0, 0, 120, 200);
  CRect client;
  view->GetClientRect(&client);

  int mode = 0;
  SIZE total{}, page{}, line{};
  // SetScrollSizes was given no page or line size, so both are derived by whole-number division:
  // 365 / 10 = 36, then 36 / 10 = 3.
  view->GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_TEXT);
  EXPECT_EQ(total.cx, 150);
  EXPECT_EQ(total.cy, 365);
  EXPECT_EQ(page.cy, 36);  // a tenth of the total
  EXPECT_EQ(line.cy, 3);   // a tenth of the page
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // A scroll bar's range includes its end, so 365 pixels run from 0 to 364. The last reachable
  // position is nMax - nPage + 1, which is 365 less the client height.
  ASSERT_TRUE(GetScrollInfo(view->m_hWnd, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 364);
  EXPECT_EQ(static_cast<int>(si.nPage), client.Height());

  view->ScrollToPosition(CPoint(10, 100));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(10, 100));
  // One line down adds the derived line height: 100 + 3 = 103.
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(view->GetScrollPosition().y, 103);
  view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_EQ(view->GetScrollPosition().y, 365 - client.Height());
  // Invalidate merely marks the area; UpdateWindow paints at once, so draws and lastOrigin are
  // current for the next checks.
  view->Invalidate();
  view->UpdateWindow();
  EXPECT_GT(view->draws, 0);
  // The origin moves up by the scroll position, so the part of the drawing at that position lands
  // on the client area's top edge.
  EXPECT_EQ(view->lastOrigin.y, -(365 - client.Height()));

  // Sizes in a metric mode become pixels by the screen's resolution.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // MM_LOENGLISH counts hundredths of an inch. At 96 dots per inch, 300 units become 300 * 96 /
  // 100 = 288 pixels, while GetTotalSize keeps answering in the units given.
  view->SetScrollSizes(MM_LOENGLISH, CSize(200, 300));
  view->GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_LOENGLISH);
  EXPECT_EQ(total.cy, MulDiv(300, dpi, 100));
  EXPECT_EQ(view->GetTotalSize(), CSize(200, 300));
  frame->DestroyWindow();
  delete templ;
}

TEST_F(DocViewFixture, SaveAndOpenGoThroughTheFilePromptAndSerialize) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/docviewXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/saved.doc";
  auto* templ = new CSingleDocTemplate(0, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CTilesView));
  auto* doc = static_cast<CTestDoc*>(templ->OpenDocumentFile(nullptr, TRUE));
  ASSERT_NE(doc, nullptr);
  doc->content = "payload";
  std::vector<plat::FilePromptRequest> asked;
  // Answers in place of a dialog. The request is copied before the path is filled in, so asked
  // holds what the document asked for; returning true means that a file was chosen.
  plat::SetFilePrompt([&](plat::FilePromptRequest& request) {
    asked.push_back(request);
    request.path = path;
    return true;
  });
  // A null path makes DoSave ask for one. The chosen path then also gives the document its title,
  // the bare file name.
  EXPECT_TRUE(doc->DoSave(nullptr));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].open);
  EXPECT_EQ(asked[0].flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST));
  EXPECT_EQ(std::string(doc->GetPathName()), path);
  EXPECT_EQ(std::string(doc->GetTitle()), "saved.doc");
  // The installed prompt refers to locals of this test, so it must be removed before they go out
  // of scope.
  plat::SetFilePrompt(nullptr);

  // Opening the file again through the template reads it back.
  doc->content.clear();
  // content was emptied first, so "payload" can come only from the file.
  CDocument* opened = templ->OpenDocumentFile(path.c_str(), TRUE);
  ASSERT_EQ(opened, doc);
  EXPECT_EQ(doc->content, "payload");
  // A modified document asks first; Cancel stops the open.
  doc->SetModifiedFlag(TRUE);
  {
    // The script lives in its own block, so its scripted answer covers this one open and nothing
    // after it.
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Save changes to", IDCANCEL);
    // Cancel is reported as a null document, though the old document stays open and is used again
    // below.
    EXPECT_EQ(templ->OpenDocumentFile(nullptr, TRUE), nullptr);
  }
  doc->SetModifiedFlag(FALSE);
  OnlyView(doc)->GetParentFrame()->DestroyWindow();
  delete templ;
  // The file goes first, because rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
}

TEST_F(DocViewFixture, WithoutAnInstalledPromptTheStandardFileDialogAsks) {
  char dir[] = "/tmp/docpromptXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // With no prompt installed, the request falls through to the standard dialog, which the script
  // then operates like a user.
  plat::SetFilePrompt(nullptr);
  plat::test::ModalScript script;
  std::string filterShown;
  // Runs while PromptForFileName is still waiting. Sending IDOK after setting the name is what
  // lets that call return.
  script.Expect("Pick one", [&](HWND dlg) {
    char text[128] = {};
    GetDlgItemText(dlg, PLAT_IDC_FILE_TYPES, text, sizeof text);
    filterShown = text;
    SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, (std::string(dir) + "/chosen.dat").c_str());
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  plat::FilePromptRequest request;
  // A save request, so chosen.dat need not exist; just its directory must. No file is created,
  // which is why rmdir alone cleans up.
  request.open = false;
  request.title = "Pick one";
  // Pairs of description and pattern separated by bars, closed by a double bar. The type box shows
  // just the first description, "Data (*.dat)".
  request.filter = "Data (*.dat)|*.dat|All Files (*.*)|*.*||";
  request.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  ASSERT_TRUE(plat::PromptForFileName(request));
  EXPECT_EQ(request.path, std::string(dir) + "/chosen.dat");
  EXPECT_EQ(filterShown, "Data (*.dat)");
  rmdir(dir);
}

// ----- control classes

class CParent : public CWnd {
 public:
  BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
};

// Keeps the item numbers in drawing order, which shows both that the override was called and for
// which columns.
class CFlatHeader : public CHeaderCtrl {
 public:
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

class CTallRowList : public CListCtrl {
 public:
  int measured = 0;
  std::vector<UINT> drawn;
  // A fixed owner-drawn list has one height for all its rows, so the answer 30 must show up in the
  // rectangle of any row.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    ++measured;
    mis->itemHeight = 30;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

// Rows of an owner-drawn list are measured and drawn by the list object
// itself, since the parent's own map takes neither message.
TEST(ViewControls, OwnerDrawnListRowsAreMeasuredAndDrawnByTheListObject) {
  CParent parent;
  ASSERT_TRUE(parent.Make());
  CTallRowList list;
  ASSERT_TRUE(list.Create(LVS_REPORT | LVS_OWNERDRAWFIXED | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 6));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
  // Inserting at the current count appends, so the rows keep the order of the names.
  for (const char* name : {"kim", "lee", "park"}) list.InsertItem(list.GetItemCount(), name);
  list.MoveWindow(0, 0, 320, 220);
  // Checked as a lower bound, because how often a list asks for the height is its own affair.
  EXPECT_GE(list.measured, 1);
  CRect second;
  ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_BOUNDS));
  EXPECT_EQ(second.Height(), 30);
  list.drawn.clear();
  list.Invalidate();
  list.UpdateWindow();
  // Three rows of 30 pixels need 90, well within the list's height, so one repaint draws every row
  // from top to bottom.
  EXPECT_EQ(list.drawn, (std::vector<UINT>{0, 1, 2}));
  parent.DestroyWindow();
}

// Gets the two rows' item data, not their text. The difference is narrowed to int, so the data
// must stay small for the sign to be right.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }

TEST(ViewControls, ListCtrlWrappersAndAHeaderSubclassThatDrawsItsItems) {
  CParent parent;
  ASSERT_TRUE(parent.Make());
  CListCtrl list;
  ASSERT_TRUE(list.Create(LVS_REPORT | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 5));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
  list.InsertColumn(0, "Alias", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Currently In", LVCFMT_LEFT, 150);
  // Zero width hides the column, yet its text can still be stored and read. The header check
  // further down depends on this column too.
  list.InsertColumn(2, "User ID", LVCFMT_LEFT, 0);
  const char* names[] = {"kim", "lee", "park"};
  // Sorting by these numbers gives lee (1), park (2), kim (3), an order that differs from both the
  // insertion order and the alphabet.
  const LPARAM data[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) {
    const int row = list.InsertItem(i, names[i]);
    list.SetItemText(row, 2, (std::string("id-") + names[i]).c_str());
    list.SetItemData(row, static_cast<DWORD_PTR>(data[i]));
  }
  EXPECT_EQ(list.GetColumnWidth(2), 0);
  EXPECT_EQ(std::string(list.GetItemText(1, 2)), "id-lee");
  // kim and park are selected before sorting. Selection has to travel with the item, so they are
  // found afterwards as park in row 1 and kim in row 2.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_TRUE(list.SortItems(&ByData, 0));
  EXPECT_EQ(std::string(list.GetItemText(0, 0)), "lee");
  std::vector<std::string> selected;
  // GetNextSelectedItem returns the current row and moves pos on; pos turns null after the last
  // one and ends the loop.
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) selected.push_back(std::string(list.GetItemText(list.GetNextSelectedItem(pos), 0)));
  EXPECT_EQ(selected, (std::vector<std::string>{"park", "kim"}));
  list.SetCheck(0, TRUE);
  EXPECT_TRUE(list.GetCheck(0));
  CImageList icons;
  ASSERT_TRUE(icons.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4));
  EXPECT_EQ(list.SetImageList(&icons, LVSIL_SMALL), nullptr);
  EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &icons);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL)), icons.GetSafeHandle());
  // SetImageList hands back the previous list. Taking it off leaves icons as the sole owner, since
  // a list control without LVS_SHAREIMAGELISTS destroys its image lists along with itself.
  EXPECT_EQ(list.SetImageList(nullptr, LVSIL_SMALL), &icons);

  // The header window taken over by an object of our own draws its items.
  CFlatHeader header;
  CHeaderCtrl* plain = list.GetHeaderCtrl();
  ASSERT_NE(plain, nullptr);
  // plain serves just to supply the window handle; from here on header receives that window's
  // messages.
  ASSERT_TRUE(header.SubclassWindow(plain->m_hWnd));
  for (int i = 0; i < header.GetItemCount(); ++i) {
    // The mask limits both the read and the write to the format, so adding HDF_OWNERDRAW keeps
    // alignment and the other format flags.
    HDITEM item{};
    item.mask = HDI_FORMAT;
    header.GetItem(i, &item);
    item.fmt |= HDF_OWNERDRAW;
    header.SetItem(i, &item);
  }
  header.Invalidate();
  header.UpdateWindow();
  EXPECT_EQ(header.drawn, (std::vector<UINT>{0, 1}));  // the zero-width column has nothing to draw
  // header is a local object, so it lets go of the window before the parent destroys it.
  header.UnsubclassWindow();
  parent.DestroyWindow();
}

TEST(ViewControls, TreeAndRichEditWrappers) {
  CParent parent;
  ASSERT_TRUE(parent.Make());
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(TVS_HASBUTTONS | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 6));
  HTREEITEM group = tree.InsertItem("group");
  HTREEITEM member = tree.InsertItem("member", group);
  tree.SetItemData(member, 42);
  // The child item has to be visible for the next-visible, rectangle and hit-test checks below.
  tree.Expand(group, TVE_EXPAND);
  EXPECT_EQ(tree.GetChildItem(group), member);
  EXPECT_EQ(tree.GetNextVisibleItem(group), member);
  EXPECT_EQ(std::string(tree.GetItemText(member)), "member");
  EXPECT_EQ(tree.GetItemData(member), 42u);
  EXPECT_TRUE(tree.ItemHasChildren(group));
  EXPECT_TRUE(tree.SelectItem(member));
  EXPECT_EQ(tree.GetSelectedItem(), member);
  CRect label;
  // TRUE asks for the label's rectangle, not the whole row, so its centre is certain to hit the
  // text and give TVHT_ONITEMLABEL.
  EXPECT_TRUE(tree.GetItemRect(member, &label, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(label.CenterPoint(), &flags), member);
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  // The returned image list belongs to the caller, hence the ImageList_Destroy below.
  HIMAGELIST drag = tree.CreateDragImage(member);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(drag), 1);
  ImageList_Destroy(drag);
  CImageList icons;
  ASSERT_TRUE(icons.Create(16, 16, ILC_COLOR32, 1, 1));
  tree.SetImageList(icons.GetSafeHandle(), TVSIL_NORMAL);  // a bare handle
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(tree.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL)), icons.GetSafeHandle());
  tree.SetImageList(nullptr, TVSIL_NORMAL);

  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(ES_MULTILINE | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 7));
  edit.SetWindowText("첫 줄\r\nsecond");
  CString range;
  // Positions count characters, not UTF-8 bytes, and the line break counts as a single "\r": three
  // characters and the break make 4.
  EXPECT_EQ(edit.GetTextRange(0, 4, range), 4);
  EXPECT_EQ(std::string(range), "첫 줄\r");
  EXPECT_EQ(edit.GetLineCount(), 2);
  // The second line therefore starts at 4, and its six letters end at 10, the range selected next.
  EXPECT_EQ(edit.LineIndex(1), 4);
  edit.SetSel(4, 10);
  EXPECT_EQ(std::string(edit.GetSelText()), "second");
  edit.LimitText(3);
  EXPECT_EQ(edit.GetLimitText(), 3);
  // FALSE means that the given colour is used, not the system one. Each call returns the colour
  // before it, so setting the old one back reveals the one just set.
  COLORREF old = edit.SetBackgroundColor(FALSE, RGB(0xE9, 0xF8, 0xFE));
  EXPECT_EQ(edit.SetBackgroundColor(FALSE, old), RGB(0xE9, 0xF8, 0xFE));
  parent.DestroyWindow();
}

}  // namespace
