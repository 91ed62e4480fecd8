#pragma once
#include <cstdint>

#include "gui/Form.h"
#include "system/SevenZip.h"

namespace orv {

// The splash screen: what the user sees while the tools are put in place.
class TfSplashScreen : public Form {
 public:
  TfSplashScreen();

  Image& Image1;
  Label& Label1;
  Label& Label2;
  Label& Label3;
  ProgressBar& ProgressBar1;
};

// Alive from its creation at start-up until the main window exists.
extern TfSplashScreen* fSplashScreen;

// Deployment's progress callback: the bar's maximum becomes the extraction's total and its
// position the amount done, each the low 32 bits of the value. The extraction always goes on.
HRESULT ExtractProgress(void* sender, bool total, int64_t value);

}  // namespace orv
