/*
 * Saves a document, prompting for a name when none is given, and supplies a creatable document
 * class whose Serialize stores nothing. DoSave settles the target first, from the given path, the
 * document's own path or its title, then calls OnSaveDocument, and adopts the new path only after
 * that succeeds.
 */
#include "CDFVDocument.h"

#include <cstdio>
#include <string>

#include "CDFVDocTemplate.h"

IMPLEMENT_DYNAMIC(CDFVDocument, CDocument)
IMPLEMENT_DYNCREATE(CDocumentEx, CDFVDocument)

BOOL CDFVDocument::DoSave(LPCTSTR path, BOOL replace) {
  auto* templ = DYNAMIC_DOWNCAST(CDFVDocTemplate, m_pDocTemplate);
  std::string target = path ? path : "";
  if (target.empty()) {
    target = std::string(m_strPathName);
    if (replace && target.empty()) {
      target = std::string(m_strTitle);
      // The suggested name ends before the first of these characters: the title "Report 2" with
      // extension "txt" gives "Report.txt".
      const std::size_t bad = target.find_first_of(" #%;/\\");
      if (bad != std::string::npos) target.resize(bad);
      CString ext;
      if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
        std::string extension(ext);
        if (extension[0] != '.') extension.insert(0, 1, '.');
        target += extension;
      }
    }
    CString chosen = target.c_str();
    const UINT title = replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY;
    const DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (templ) {
      if (!templ->DoPromptFileName(chosen, title, flags, FALSE)) return FALSE;
    } else {
      plat::FilePromptRequest request;
      request.open = false;
      request.title = plat::AfxFrameworkString(title);
      request.flags = flags;
      request.path = target;
      if (!plat::PromptForFileName(request)) return FALSE;
      chosen = request.path.c_str();
    }
    target = std::string(chosen);
  }
  if (!OnSaveDocument(target.c_str())) {
    if (!path) std::remove(target.c_str());  // a partly written file goes; errors do not matter here
    return FALSE;
  }
  // With replace false the file is a copy, and the document stays tied to its old path.
  if (replace) SetPathName(target.c_str());
  return TRUE;
}

BOOL CDocumentEx::OnNewDocument() { return CDFVDocument::OnNewDocument(); }

void CDocumentEx::Serialize(CArchive&) {}
