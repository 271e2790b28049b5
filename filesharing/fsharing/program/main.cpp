// PLMTFSharing "<main window>,<server>,<port>,<mode>[,<secure>]".
#include "FileSharingApp.h"

// Constructing this global registers it as the application AfxWinMain runs.
CFileSharingApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
