// Names of the folders that hold shared documents: local working folders
// under the program's data folder and folders on the file server.
#pragma once

#include <string>

// Local working folder of shared documents (no trailing backslash): kind 0 is
// "<data>\DocTemp\contents", kinds 1 to 3 "<data>\DocTemp\<number>\Temp1..3".
// Any other kind gives an empty text.
std::string GetDocTempFolder(int kind, int number);

// Folder on the file server relative to its root (leading and trailing
// backslash): 0 contents, 1 to 3 shared data of the room, 4 user files, 5
// recordings; company editions add the company or group number. Other kinds
// give an empty text.
std::string GetServerDocFolder(int kind, int roomNo);
