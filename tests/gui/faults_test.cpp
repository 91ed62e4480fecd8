// Processor faults inside a handler take the path of every other error: the handler's error
// box, the rest of the handler skipped, its locals destroyed, the program going on.
#include <gtest/gtest.h>

#include "GuiSupport.h"
#include "gui/Application.h"
#include "gui/Form.h"
#include "gui/ProcessorFault.h"

using namespace orv;
using namespace orv::test;

namespace {

const FontSpec kFont{};
const FormRow kFaultForm{L"OrvFaultForm",        L"FaultForm", L"Fault form", 200, 60,
                         FormStyle::FixedSingle, kFont};
const ControlRow kFaultControls[] = {
    Row(Kind::Button, L"Button1", L"FaultForm", {8, 8, 75, 25}, L"Go").TabOrder(1)};

struct FaultForm : Form {
  FaultForm() : Form(kFaultForm, kFaultControls) {}
};

int destroyed = 0;
struct Counted {
  ~Counted() { ++destroyed; }
};

int* volatile nowhere = nullptr;
volatile int zero = 0;
volatile int sink = 0;

std::wstring Hex(ULONG_PTR value) {
  wchar_t text[24];
  swprintf(text, 24, L"%0*llX", static_cast<int>(sizeof(void*) * 2), static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

TEST(ProcessorFaults, InAHandlerGiveTheHandlersErrorBoxAndTheProgramGoesOn) {
  InitializeOnce();
  FaultForm form;
  form.Show();
  Button& button = form.Get<Button>(L"Button1");
  struct Case {
    const char* what;
    void (*fault)();
    std::wstring shown;  // the message, or its start when it ends with the faulting address
    bool startOnly;
    int locals;  // destroyed on the way out: the handler's and the faulting function's own
  } cases[] = {
      {"a write through a null pointer", [] { *nowhere = 1; }, L"Access violation at address ", true, 1},
      {"a read through a null pointer", [] { sink = *nowhere; }, L"Access violation at address ", true, 1},
      {"an integer division by zero", [] { sink = 1 / zero; }, L"Division by zero.", false, 1},
      {"a fault beside a local of the faulting function",
       [] {
         Counted own;
         *nowhere = 2;
       },
       L"Access violation at address ", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int before = 0, after = 0;
    destroyed = 0;
    button.onClick = [&] {
      Counted local;
      ++before;
      c.fault();
      ++after;
    };
    std::wstring caption, text;
    {
      Helper answer([&] {
        const HWND box = e2e::WaitDialog(GetCurrentProcessId(), nullptr, std::chrono::seconds(10));
        if (!box) return;
        caption = e2e::Text(box);
        text = e2e::MessageText(box);
        e2e::PressOk(box);
      });
      SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0) << "the rest of the handler is skipped";
    EXPECT_EQ(destroyed, c.locals) << "the locals are destroyed on the way out";
    EXPECT_EQ(Utf8(caption), Utf8(App().Title())) << "the box of a handler's error";
    if (c.startOnly)
      EXPECT_EQ(Utf8(text.substr(0, c.shown.size())), Utf8(c.shown));
    else
      EXPECT_EQ(Utf8(text), Utf8(c.shown));
    EXPECT_TRUE(IsWindow(form.Handle())) << "the program goes on";
  }
  // The same handler once more: the fault left nothing behind that stops the next click.
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  SendMessageW(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST(ProcessorFaults, AnAccessViolationNamesTheAddressTheModuleAndTheAccess) {
  struct Case {
    ULONG_PTR access;
    ULONG_PTR target;
    const wchar_t* what;
  } cases[] = {{0, 0, L"Read"}, {1, 0x10, L"Write"}, {8, 0x401000, L"Execution"}};
  const void* here = reinterpret_cast<const void*>(&Hex);
  for (const auto& c : cases) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = const_cast<void*>(here);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = c.access;
    record.ExceptionInformation[1] = c.target;
    EXPECT_EQ(Utf8(FaultMessage(record)),
              Utf8(L"Access violation at address " + Hex(reinterpret_cast<ULONG_PTR>(here)) +
                   L" in module 'gui_tests.exe'. " + c.what + L" of address " + Hex(c.target)));
  }
  EXPECT_STREQ(FaultClassName(EXCEPTION_ACCESS_VIOLATION), L"EAccessViolation");
  EXPECT_EQ(FaultClassName(EXCEPTION_STACK_OVERFLOW), nullptr)
      << "nothing more can run on an exhausted stack";
  EXPECT_EQ(FaultClassName(EXCEPTION_BREAKPOINT), nullptr) << "a debugger's";
  EXCEPTION_RECORD illegal{};
  illegal.ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION;
  EXPECT_EQ(Utf8(FaultMessage(illegal)), "External exception C000001D");
}
