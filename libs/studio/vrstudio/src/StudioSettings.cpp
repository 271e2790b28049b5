/*
 * Holds the single settings object, created on first use, and clamps the scenario list's length
 * before copying it.
 */
#include "StudioSettings.h"

#include <algorithm>
#include <cstring>

void StudioSettings::SetScenarioList(const char* list, int length) {
  scenarioListLength = list ? std::clamp(length, 0, kScenarioListBytes) : 0;
  if (scenarioListLength > 0) std::memcpy(scenarioList, list, static_cast<std::size_t>(scenarioListLength));
}

StudioSettings& TheStudioSettings() {
  static StudioSettings settings;
  return settings;
}
