#include "StartUp.h"

#include "FaultPoints.h"
#include "core/Error.h"
#include "gui/Application.h"
#include "gui/ProcessorFault.h"
#include "system/RunCommand.h"

namespace orv {

StartUpSplash::~StartUpSplash() { fSplashScreen = nullptr; }

void StartUpSplash::Deploy(Deployment& deployment, SplashNeed need) {
  App().Initialize();
  try {
    splash_ = std::make_unique<TfSplashScreen>();
    fSplashScreen = splash_.get();
    splash_->Show();
    splash_->Paint();
  } catch (const EOSError&) {
    if (need == SplashNeed::Always) throw;
    fSplashScreen = nullptr;
    splash_.reset();
  }
  FaultPoint(L"start-up");
  DeployTools(deployment, TakeBaseLocations(), ExtractProgress);
}

void StartUpSplash::Close() {
  if (splash_) splash_->Close();
  fSplashScreen = nullptr;
  splash_.reset();
}

LastChanceRemoval::LastChanceRemoval(Deployment& deployment, std::function<void(const std::wstring&)> tell) {
  SetLastChanceCleanUp([&deployment, tell = std::move(tell)] {
    EndCommands();
    RemoveTools(deployment);
    for (const std::wstring& notice : CloseNotices(deployment)) tell(notice);
  });
}

LastChanceRemoval::~LastChanceRemoval() { SetLastChanceCleanUp(nullptr); }

}  // namespace orv
