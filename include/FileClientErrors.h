// FileClientErrorText: the text of a result code of the file-transfer
// component, shown or logged by every user of it. 0 gives an empty text,
// a code not listed "Unknown error".
#pragma once

#include <cstdint>

// Maps a numeric result code to fixed English text through one switch, with no state and no
// allocation. Each answer points to a string literal, so it stays valid for the whole run and the
// caller must not free or change it. Being inline, the function can be included by several source
// files without a duplicate definition at link time.
inline const char* FileClientErrorText(std::uint32_t code) {
  switch (code) {
    // Success is an empty string and not a null pointer, so a caller tests the first character,
    // not the pointer.
    case 0: return "";
    case 2: return "Illegal operation";
    case 3: return "Not connected";
    case 100: return "Wrong CRC";
    case 101: return "Broken connection";
    case 200: return "User break (client)";
    case 201: return "Invalid handle (client)";
    case 202: return "Client is not signed in";
    // From here to 216 each client code has a server twin 102 higher with the same wording: 212
    // and 314 both report a file that cannot be opened. The suffix alone tells which side failed,
    // so keep both texts in step.
    case 203: return "There is no assigned event handler (client)";
    case 204: return "There is an error in the event handler (client)";
    case 205: return "Operation is already in progress (client)";
    case 206: return "Cannot get file information (client)";
    case 207: return "Cannot create folder (client)";
    case 208: return "Cannot delete folder (client)";
    case 209: return "Cannot delete file (client)";
    case 210: return "Cannot rename folder (client)";
    case 211: return "Cannot rename file (client)";
    case 212: return "Cannot open file (client)";
    case 213: return "Cannot create file (client)";
    case 214: return "Cannot read from file (client)";
    case 215: return "Cannot write to file (client)";
    case 216: return "Cannot rename temporary file (client)";
    case 301: return "Cannot start server";
    case 302: return "Access denied";
    // This code and the next lie 103 above their client twins, 200 and 201, not 102, because 202
    // has no server counterpart.
    case 303: return "User break (server)";
    case 304: return "Invalid handle (server)";
    case 305: return "There is no assigned event handler (server)";
    case 306: return "There is an error in the event handler (server)";
    case 307: return "Operation is already in progress (server)";
    case 308: return "Cannot get file information (server)";
    case 309: return "Cannot create folder (server)";
    case 310: return "Cannot delete folder (server)";
    case 311: return "Cannot delete file (server)";
    case 312: return "Cannot rename folder (server)";
    case 313: return "Cannot rename file (server)";
    case 314: return "Cannot open file (server)";
    case 315: return "Cannot create file (server)";
    case 316: return "Cannot read from file (server)";
    case 317: return "Cannot write to file (server)";
    case 318: return "Cannot rename temporary file (server)";
    // Catches the gaps between the ranges too, such as 1, 102 or 217, and a negative value passed
    // in, since -1 converts to 4294967295. It keeps the result from ever being null.
    default: return "Unknown error";
  }
}
