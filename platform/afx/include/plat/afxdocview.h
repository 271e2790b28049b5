// Documents, views and frames: the single-document arrangement of the
// framework. A document template creates a document, a frame window and a
// view in it (the creation context tells the frame which view class and
// document to use); the frame hosts the view over its whole client area and
// routes commands to the active view, then its document, then itself.
//
// Ownership: a view is deleted when its window is destroyed and then leaves
// its document; a document with m_bAutoDelete closes (and deletes itself)
// when its last view goes; a template deletes the documents it still holds
// when it is deleted. A frame created on the heap deletes itself when its
// window is destroyed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/afxgdi.h"
#include "plat/commdlg.h"

#ifndef PLAT_POSITION_DEFINED
#define PLAT_POSITION_DEFINED
struct __POSITION;
using POSITION = __POSITION*;
#endif

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;

#define WM_INITIALUPDATE 0x0364
#define AFX_IDW_PANE_FIRST 0xE900

#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_APP_ABOUT 0xE140

// Framework strings and prompts (resource ids of the framework's own texts).
#define AFX_IDS_OPENFILE 0xF000
#define AFX_IDS_SAVEFILE 0xF001
#define AFX_IDS_ALLFILTER 0xF002
#define AFX_IDS_UNTITLED 0xF003
#define AFX_IDS_SAVEFILECOPY 0xF004
#define AFX_IDP_FAILED_TO_CREATE_DOC 0xF104
#define AFX_IDP_ASK_TO_SAVE 0xF10D
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102


namespace plat {

// The text of a framework string id: from the program's string resources when
// it has one, else the framework's own English text.
std::string AfxFrameworkString(UINT id);

// How the framework asks for a file name (open or save). The standard file
// dialog (GetOpenFileName / GetSaveFileName, a 260-byte name) answers when no
// prompt is installed; tests install their own. `path` comes in as the
// proposal and goes out as the choice.
struct FilePromptRequest {
  HWND owner = nullptr;
  bool open = true;
  std::string title;
  std::string filter;  // "Name|*.ext|All Files (*.*)|*.*||"
  DWORD flags = 0;
  std::string path;
};
using FilePrompt = std::function<bool(FilePromptRequest& request)>;
void SetFilePrompt(FilePrompt prompt);  // empty: the default
bool PromptForFileName(FilePromptRequest& request);

}  // namespace plat

// ---------------------------------------------------------------------------
// Serialisation of documents: a file opened for loading or storing.
class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  CArchive(FILE* file, Mode mode, CDocument* document) : m_pDocument(document), m_file(file), m_mode(mode) {}
  BOOL IsLoading() const { return m_mode == load; }
  BOOL IsStoring() const { return m_mode == store; }
  UINT Read(void* buffer, UINT bytes);
  void Write(const void* buffer, UINT bytes);
  CDocument* m_pDocument;

 private:
  FILE* m_file;
  Mode m_mode;
};

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// ---------------------------------------------------------------------------
class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR title);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCTSTR path, BOOL addToMostRecent = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  // Views.
  void AddView(CView* view);
  void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& position) const;
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
  virtual void OnChangedViewList();

  // Life of the document.
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR path);
  virtual BOOL OnSaveDocument(LPCTSTR path);
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  virtual void Serialize(CArchive&) {}
  // Asks to save a modified document: FALSE when the user cancels.
  virtual BOOL SaveModified();
  virtual BOOL DoSave(LPCTSTR path, BOOL replace = TRUE);
  virtual BOOL DoFileSave();
  virtual void ReportSaveLoadException(LPCTSTR path, UINT defaultPrompt);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;
  BOOL m_bEmbedded = FALSE;

 protected:
  std::vector<CView*> m_viewList;
};

// ---------------------------------------------------------------------------
class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  CFrameWnd* GetParentFrame() const;

  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnPrepareDC(CDC* dc, void* printInfo = nullptr);
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
  virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg LRESULT OnMouseActivateMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  CDocument* m_pDocument = nullptr;
  friend class CDocument;
};

// ---------------------------------------------------------------------------
// A scrolling view. Sizes are logical units of the mapping mode (MM_TEXT:
// pixels); the view keeps its scroll bars' ranges in device pixels.
class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  CScrollView();
  static const SIZE sizeDefault;  // page: a tenth of the total; line: a tenth of the page

  void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
  CSize GetTotalSize() const { return m_totalLog; }
  void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
  CPoint GetScrollPosition() const;        // logical units
  CPoint GetDeviceScrollPosition() const;  // pixels
  void ScrollToPosition(POINT position);   // logical units
  int GetMapMode() const { return m_nMapMode; }

  void OnPrepareDC(CDC* dc, void* printInfo = nullptr) override;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  DECLARE_MESSAGE_MAP()

  // The origin and mapping mode of a device context for drawing this view.
  void PrepareDC(HDC dc) const;
  void UpdateBars();
  void ScrollBy(int bar, int delta);
  void MoveChildrenSince(POINT before);
  SIZE ToDevice(SIZE logical) const;

  int m_nMapMode = 0;  // 0 until SetScrollSizes
  CSize m_totalLog;
  CSize m_totalDev;
  CSize m_pageDev;
  CSize m_lineDev;
  bool m_inUpdateBars = false;  // showing a bar resizes the client and comes back through OnSize
};

// ---------------------------------------------------------------------------
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  static const RECT rectDefault;

  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
                      DWORD exStyle = 0, CCreateContext* context = nullptr);
  using CWnd::Create;

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
  virtual void RecalcLayout(BOOL notify = TRUE);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  HMENU m_hMenuDefault = nullptr;
  HANDLE m_hAccelTable = nullptr;
  UINT m_nIDHelp = 0;
  CString m_strTitle;

 protected:
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  CView* m_pViewActive = nullptr;
};

// ---------------------------------------------------------------------------
class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CDocTemplate() override;

  // One part of the template's string resource ("\n"-separated).
  virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
  virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) = 0;
  virtual void AddDocument(CDocument* document);
  virtual void RemoveDocument(CDocument* document);
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& position) const = 0;
  virtual void SetDefaultTitle(CDocument* document) = 0;
  virtual void CloseAllDocuments(BOOL endSession);

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CSingleDocTemplate() override;

  CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) override;
  void AddDocument(CDocument* document) override;
  void RemoveDocument(CDocument* document) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& position) const override;
  void SetDefaultTitle(CDocument* document) override;

  CDocument* m_pOnlyDoc = nullptr;

 protected:
  // The frame a second open of the held document shows it in: the frame of
  // its first view. Templates that keep their frame elsewhere say so here.
  virtual CFrameWnd* FrameToReuse(CDocument* document);
};

// The first frame that holds `view` (its nearest CFrameWnd ancestor).
CFrameWnd* AfxFrameOf(const CWnd* wnd);
