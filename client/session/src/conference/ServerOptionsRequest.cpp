/*
 * Fetches the server options for the app folder name, parses them into the shared ServerOptions
 * and copies two values to the settings, which stay unchanged if the request or the parse fails.
 */
#include <memory>

#include "GlobalSettings.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionOptionsContext.h"

int RequestServerOptions(CServerLink& link) {
  GlobalSettings& settings = TheSettings();
  auto body = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!link.SendServerOptionsRequest(settings.GetAppFolderName().c_str(), body.get(), length)) return 0;
  ServerOptions& options = TheServerOptions();
  // Set before Parse, so the context is in place while the text is read.
  options.SetContext(&TheSessionOptionsContext());
  if (!options.Parse(body.get(), static_cast<size_t>(length))) return 0;
  settings.RemoteSupportEnabled = options.IsRemoteSupportEnabled() ? 1 : 0;
  settings.DocumentOption = options.GetDocumentOption();
  return 1;
}
