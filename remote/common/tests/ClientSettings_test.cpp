// The connection settings dialog: the rules of its fields and the dialog.
#include <gtest/gtest.h>

#include "plat/controls.h"
#include "plat/display.h"
#include "remote/ClientSettings.h"

namespace {

// Imitates a click by sending the parent the notification a button would send. No real mouse input
// takes place, so a check box has to be flipped by hand first; otherwise the dialog would read its
// old state.
void Click(HWND control) {
  ASSERT_NE(control, nullptr);
  // The low four style bits hold the button type, so they are compared as one value and not tested
  // as flags.
  const bool checkBox = (GetWindowLongPtr(control, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX;
  if (checkBox)
    SendMessage(control, BM_SETCHECK, SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

std::string Text(HWND control) {
  char text[256] = {};
  GetWindowText(control, text, sizeof text);
  return text;
}

}  // namespace

// Only the default port of the other mode is swapped: 80 becomes 443 with SSL, and 443 becomes 80
// without it. A custom port such as 8080 and an empty one stay as they are.
TEST(ClientSettings, PortFollowsSsl) {
  struct Row {
    const char* port;
    bool ssl;
    const char* result;
  };
  // port   ssl    result
  const Row rows[] = {{"80", true, "443"}, {"8080", true, "8080"}, {"443", false, "80"},
                      {"443", true, "443"}, {"80", false, "80"},   {"", true, ""}};
  for (const Row& row : rows) EXPECT_EQ(remote::PortForSsl(row.port, row.ssl), row.result) << row.port << row.ssl;
}

TEST(ClientSettings, OkStoresTrimmedValuesAndClearsWhatIsOff) {
  remote::DeskSettings settings;
  // The old values are there so that the empty results below prove clearing and not just a field
  // that was never set.
  settings.proxyAddr = "old-proxy";
  settings.dll = "/old";
  remote::ConnectionFields fields;
  fields.address = "  gate  ";
  fields.port = " 8080 ";
  fields.dll = " /portal ";
  fields.isapi = false;
  fields.proxyAddr = "proxy:3128";
  fields.secureKey = " key ";
  fields.compression = 1;
  remote::StoreConnection(fields, settings);
  EXPECT_EQ(settings.address, "gate");
  EXPECT_EQ(settings.port, "8080");
  EXPECT_EQ(settings.dll, "");        // ISAPI off
  EXPECT_EQ(settings.proxyAddr, "");  // neither Proxy nor WinHTTP
  EXPECT_EQ(settings.secureKey, "key");
  EXPECT_EQ(settings.compress, 1);
  // The same fields are stored again with two switches turned on, so the values dropped before now
  // come through, trimmed.
  fields.isapi = true;
  fields.winHttp = true;
  remote::StoreConnection(fields, settings);
  EXPECT_EQ(settings.dll, "/portal");
  EXPECT_EQ(settings.proxyAddr, "proxy:3128");
  EXPECT_EQ(remote::GatewayButtonText(settings), "gate:8080");
  EXPECT_EQ(remote::GatewayButtonText(remote::DeskSettings{}), "< Click to set up connection >");
  // Opening shows the proxy fields only with Proxy or WinHTTP.
  settings.winHttp = false;
  // The settings still hold "proxy:3128" from the second store; FieldsOf leaves it out because
  // WinHTTP is now off and Proxy was never on.
  EXPECT_EQ(remote::FieldsOf(settings).proxyAddr, "");
  EXPECT_TRUE(remote::FieldsOf(settings).isapi);
}

TEST(ClientSettings, TheDialogFollowsItsChecksAndStoresOnOk) {
  // The display mode has to be in the environment before StartDisplay runs.
  setenv("PLMT_DISPLAY", "headless", 1);
  plat::StartDisplay();
  remote::DeskSettings settings;
  settings.address = "gate";
  settings.port = "80";
  remote::TrdClientSettings* dialog = remote::TrdClientSettings::Create(nullptr, settings);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text(dialog->Handle()), "Connection Settings");
  // The settings carry just an address and a port, so both optional edits start disabled.
  EXPECT_FALSE(IsWindowEnabled(dialog->Edit("ISAPI")));
  EXPECT_FALSE(IsWindowEnabled(dialog->Edit("Proxy URL")));
  Click(dialog->Control("SSL"));
  EXPECT_EQ(Text(dialog->Edit("Port")), "443");
  Click(dialog->Control("SSL"));
  EXPECT_EQ(Text(dialog->Edit("Port")), "80");
  Click(dialog->Control("WinHTTP"));
  EXPECT_TRUE(IsWindowEnabled(dialog->Edit("Proxy URL")));
  Click(dialog->Control("ISAPI"));
  EXPECT_TRUE(IsWindowEnabled(dialog->Edit("ISAPI")));
  SetWindowText(dialog->Edit("ISAPI"), " /dll ");
  SetWindowText(dialog->Edit("Proxy URL"), "p:1");
  // Ok is called directly with the settings to fill; the typed " /dll " is stored trimmed.
  dialog->Ok(settings);
  EXPECT_TRUE(dialog->Accepted());
  EXPECT_EQ(settings.dll, "/dll");
  EXPECT_TRUE(settings.winHttp);
  EXPECT_EQ(settings.proxyAddr, "p:1");
  // The test owns the dialog and deletes it itself, while the display is still running.
  delete dialog;

  // Cancel changes nothing.
  remote::DeskSettings before = settings;
  // Opens on the values just stored. The changed address is only in the edit when Cancel is
  // clicked, so the settings must still match the copy.
  dialog = remote::TrdClientSettings::Create(nullptr, settings);
  SetWindowText(dialog->Edit("Address"), "other");
  Click(dialog->Control("Cancel"));
  EXPECT_TRUE(dialog->Closed());
  EXPECT_FALSE(dialog->Accepted());
  EXPECT_EQ(settings.address, before.address);
  delete dialog;
  plat::StopDisplay();
}
