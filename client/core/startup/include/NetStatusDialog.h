// The data transfer status window the startup window creates on first use.
#pragma once

#include "DlgNetStatus.h"
