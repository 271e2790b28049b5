/*
 * Hands out the push targets set last, or a default when none are set.
 */
#include "PushTargets.h"

namespace {
PushTargets g_defaultTargets;
PushTargets* g_targets = nullptr;
}  // namespace

PushTargets& ThePushTargets() { return g_targets ? *g_targets : g_defaultTargets; }
void SetPushTargets(PushTargets* targets) { g_targets = targets; }
