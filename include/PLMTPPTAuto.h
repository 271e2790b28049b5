// PLMTPPTAuto: a presentation turned into page pictures by the presentation
// program's automation object. Each call starts (or finds) the program, works
// and lets go of it before it returns; nothing is kept between calls. The
// calling thread must have the component core initialised.
#pragma once

extern "C" {

// Opens the presentation read-only and writes into *count the number of
// presentations open in the program. 1 on success, 0 otherwise (count
// untouched). The program is ended afterwards.
int PLMTPPTAuto_GetInfo(const char* presentation, int* count);
// Opens the presentation and saves it under `output` in `format` (17: a folder
// of "Slide%d.jpg" pictures), then writes the count as PLMTPPTAuto_GetInfo
// does. 1 on success, 0 otherwise. The program keeps running.
int PLMTPPTAuto_ConvToImage(const char* output, const char* presentation, int format, int* count);

}  // extern "C"
