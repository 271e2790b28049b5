// Gives the dialog manager (a layer below) the menu functions it needs to
// attach the menu a dialog template names.
#include "plat/dialog.h"
#include "plat/menu.h"

namespace {

HMENU LoadMenuById(HINSTANCE instance, UINT menuId) {
  return LoadMenuA(instance, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(menuId)));
}

const int registeredAtLoad = [] {
  plat::DialogMenuFunctions functions;
  functions.load = &LoadMenuById;
  functions.attach = &SetMenu;
  functions.attached = &GetMenu;
  functions.destroy = &DestroyMenu;
  plat::SetDialogMenuFunctions(functions);
  return 0;
}();

}  // namespace
