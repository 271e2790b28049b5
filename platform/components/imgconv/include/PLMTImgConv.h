// PLMTImgConv: turns a picture file the picture loader cannot read into a
// Windows bitmap file. Formats: PCX (1, 4 and 8 bits, 1 to 4 planes), WBMP
// (type 0), PNM (P1 to P6), JPEG 2000 (JP2 boxes or a bare codestream).
#pragma once

extern "C" {

// Reads `sourcePath` and writes it to `bitmapPath` as a 24-bit bottom-up BMP.
// Nonzero when the bitmap file was written; 0 (and no file written) for a
// file that cannot be read, is not one of the formats, or whose sizes do not
// agree with its bytes.
int PLMTImgConv_ToBitmap(const char* sourcePath, const char* bitmapPath);

}  // extern "C"
