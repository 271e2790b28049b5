// pdf2image: a PDF document's page count and its pages as picture files.
#pragma once

extern "C" {

// The number of pages, or 0 for a file that is not a PDF document this
// library opens.
int PDFToImageGetPageCount(const char* pdfPath);

// Writes pages `firstPage` to `lastPage` (1-based; -1, -1 = all) of `pdfPath`
// as "<folder>\<title>%04d.jpg" beside `outputBase` ("<folder>\<title>.jpg"),
// numbered from 1, at xDpi x yDpi. `format` 32773 is JPEG at `quality`
// (1 to 100) and the only format; `bitCount` must be 24. The passwords (null:
// none) and `reserved0`/`reserved1` are not used. The number of pages
// written; 0 on failure (a page that cannot be drawn ends the run, pages
// written before it stay).
int PDFToImageConverter(const char* pdfPath, const char* outputBase, const char* userPassword,
                        const char* ownerPassword, int xDpi, int yDpi, int bitCount, int format, int quality,
                        int reserved0, int reserved1, int firstPage, int lastPage);

}  // extern "C"
