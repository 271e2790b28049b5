// The program's own resources (the about box, the tray menu), registered
// before the startup window is made.
#pragma once

void RegisterProgramResources();
