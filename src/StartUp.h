#pragma once
#include <functional>
#include <memory>
#include <string>

#include "actions/LicenceHost.h"
#include "system/AnsiPaths.h"
#include "system/Deploy.h"
#include "uSplashScreen.h"

// What both front ends do with their one deployment: put it in place under the splash, and
// have an error nobody handles remove it.
namespace orv {

enum class SplashNeed {
  Always,
  // A run for a script needs no window: where none can be made (no desktop to be had yet, as
  // at the first start in a new Wine prefix, where CreateWindowExW failed without an error
  // code), the tools are put in place without it.
  WhereAWindowCanBeMade,
};

// The splash screen while the tools are put in place, kept on screen until Close or until
// this goes: the window's start makes its main window under it, and a start that fails shows
// its error box over it.
class StartUpSplash {
 public:
  StartUpSplash() = default;
  ~StartUpSplash();
  StartUpSplash(const StartUpSplash&) = delete;
  StartUpSplash& operator=(const StartUpSplash&) = delete;

  // Initializes the application, shows and paints the splash, then puts the tools in place
  // into `deployment` at the base locations taken now, the splash's bar following the
  // extraction. Raises as DeployTools does (after undoing what it did).
  void Deploy(Deployment& deployment, SplashNeed need);
  void Close();

 private:
  std::unique_ptr<TfSplashScreen> splash_;
};

// Where the actions find the tools of `deployment`: its working folder as their command lines
// name it, read on one worker per core (the extraction's rule, 1 to 4). Inline: a window that
// only uses its deployment links nothing of the start-up.
inline ToolsAccess ToolsOf(const Deployment& deployment) {
  ToolsAccess tools{ToolsWorkingFolder(deployment.At().tempFolder)};
  tools.workers = MachineWorkers();
  return tools;
}

// While it lives, the last chance of an error nobody handles, on any thread, ends the commands
// that run and removes `deployment` (gui/ProcessorFault) before the process ends, then `tell`s
// each of its close notices.
class LastChanceRemoval {
 public:
  LastChanceRemoval(Deployment& deployment, std::function<void(const std::wstring&)> tell);
  ~LastChanceRemoval();
  LastChanceRemoval(const LastChanceRemoval&) = delete;
  LastChanceRemoval& operator=(const LastChanceRemoval&) = delete;
};

}  // namespace orv
