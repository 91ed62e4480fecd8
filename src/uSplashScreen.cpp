/*
 * Builds the splash window from constant tables and moves its progress bar while the tools are
 * extracted. The constructor passes the tables to Form and then binds each public reference by
 * control name, so a name in kControls and the one given to Get must agree. ExtractProgress
 * reaches the window through the global fSplashScreen.
 */
#include "uSplashScreen.h"

#include "Version.h"

namespace orv {

TfSplashScreen* fSplashScreen = nullptr;

namespace {

const FontSpec kTahoma{L"Tahoma", 11};
const FontSpec kTitleFont{L"Segoe Print", 24, true, RUSSIAN_CHARSET, RGB(0, 0, 0)};
const FontSpec kVersionFont{L"Tahoma", 11, false, DEFAULT_CHARSET, RGB(0, 0, 0)};

const FormRow kForm{L"TfSplashScreen",     L"fSplashScreen", L"fSplashScreen", 325, 128,
                    FormStyle::Borderless, kTahoma};

// clang-format off
const ControlRow kControls[] = {
  //  kind                 name              parent             left, top, width, height   text
  Row(Kind::Image,       L"Image1",       L"fSplashScreen", {8, 8, 90, 90}).Target(L"LOGO"),
  Row(Kind::Label,       L"Label1",       L"fSplashScreen", {125, 17},                L"Orvandel").AutoSize().Font(kTitleFont),
  Row(Kind::Label,       L"Label2",       L"fSplashScreen", {192, 47}).AutoSize(),
  Row(Kind::Label,       L"Label3",       L"fSplashScreen", {239, 50},                L"ver. " ORVANDEL_VERSION).AutoSize().Font(kVersionFont),
  Row(Kind::ProgressBar, L"ProgressBar1", L"fSplashScreen", {8, 104, 309, 17}),
};
// clang-format on

}  // namespace

// The Form base is constructed before the members, so the rows of kControls have been handed over
// by the time Get looks a control up.
TfSplashScreen::TfSplashScreen()
    : Form(kForm, kControls),
      Image1(Get<Image>(L"Image1")),
      Label1(Get<Label>(L"Label1")),
      Label2(Get<Label>(L"Label2")),
      Label3(Get<Label>(L"Label3")),
      ProgressBar1(Get<ProgressBar>(L"ProgressBar1")) {}

HRESULT ExtractProgress(void* /*sender*/, bool total, int64_t value) {
  // Keeps the low 32 bits: 0x100000005 becomes 5.
  const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(value));
  // Without a splash screen the value is dropped.
  if (fSplashScreen) {
    if (total)
      fSplashScreen->ProgressBar1.SetMax(low);
    else
      fSplashScreen->ProgressBar1.SetPosition(low);
  }
  // Zero is S_OK, returned on both paths.
  return 0;
}

}  // namespace orv
