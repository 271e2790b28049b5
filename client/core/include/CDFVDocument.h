// Documents of the embedded document frames.
#pragma once

#include "plat/afxdocview.h"

class CDFVDocument : public CDocument {
  DECLARE_DYNAMIC(CDFVDocument)
 public:
  // Saving with a file name asked through CDFVDocTemplate::DoPromptFileName.
  BOOL DoSave(LPCTSTR path, BOOL replace = TRUE) override;
};

// The document every embedded view uses: new documents as in the base; its
// serialisation stores and loads nothing.
class CDocumentEx : public CDFVDocument {
  DECLARE_DYNCREATE(CDocumentEx)
 public:
  BOOL OnNewDocument() override;
  void Serialize(CArchive& archive) override;
};
