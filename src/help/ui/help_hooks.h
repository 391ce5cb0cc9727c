#pragma once

#include "platform/endpoints.h"

struct ShellHooks;
class PreferencesProvider;
class TipsService;
class UrlLauncher;

// Fills the shell's first-run and tip hooks. Everything passed in must outlive the shell.
void addHelpHooks(ShellHooks& hooks, PreferencesProvider& provider, UrlLauncher& launcher,
                  const Endpoints& endpoints, TipsService& tips);
