// The working folder's claim lives while its instance owns it, whatever handles others keep.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "TestSupport.h"
#include "system/Handle.h"
#include "system/WorkingFolderClaim.h"

using namespace orv;
using namespace orv::test;

namespace {

// An instance on a thread of its own: it takes the claim and keeps it until told to end, then
// gives it up, or (`killed`) ends owning it, as a killed process would leave it.
class Instance {
 public:
  Instance(const std::wstring& work, bool killed) : go_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    std::optional<WorkingFolderClaim>* kept = &left_;
    thread_ = std::thread([this, work, killed, kept] {
      std::optional<WorkingFolderClaim> claim = WorkingFolderClaim::Take(work);
      taken_ = claim.has_value();
      SetEvent(go_.Get());
      WaitForSingleObject(ended_.Get(), INFINITE);
      if (killed) *kept = std::move(claim);  // its thread ends owning it
    });
    WaitForSingleObject(go_.Get(), INFINITE);
  }
  void End() {
    if (!thread_.joinable()) return;
    SetEvent(ended_.Get());
    thread_.join();
  }
  ~Instance() { End(); }
  bool taken_ = false;

 private:
  Handle go_, ended_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::optional<WorkingFolderClaim> left_;
  std::thread thread_;
};

}  // namespace

TEST(WorkingFolderClaim, AClaimLivesWhileItsInstanceOwnsItNotWhileAStrangerHoldsAHandle) {
  const struct Case {
    const char* what;
    bool instanceEnds, killed;
    bool taken;  // a start takes the claim
  } cases[] = {
      {"its instance runs", false, false, false},
      {"its instance closed; a stranger keeps a handle", true, false, true},
      {"its instance was killed; a stranger keeps a handle", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder(L"claim-live");
    const std::wstring work = folder / L"tmp-1voro";
    Instance instance(work, c.killed);
    ASSERT_TRUE(instance.taken_);
    // A stranger's handle with the least a handle can have: it keeps the object in being.
    const Handle stranger(OpenMutexW(READ_CONTROL, FALSE, ClaimName(work).c_str()));
    ASSERT_TRUE(stranger);
    if (c.instanceEnds) instance.End();
    EXPECT_EQ(HolderOfClaim(work), c.taken ? ClaimHolder::None : ClaimHolder::ThisUser);
    std::optional<WorkingFolderClaim> start = WorkingFolderClaim::Take(work);
    EXPECT_EQ(start.has_value(), c.taken) << "a dead claim is no other session";
    if (start) {
      EXPECT_EQ(HolderOfClaim(work), ClaimHolder::ThisUser) << "the start's claim lives";
    }
  }
}
