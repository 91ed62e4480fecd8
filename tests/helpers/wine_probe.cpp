// Started by the test harness before the Windows tests: proves that programs of this build's
// architecture run in the prefix, and says which architecture that is.
#include <cstdio>

int wmain() {
  std::printf("wine_probe %u-bit\n", static_cast<unsigned>(sizeof(void*) * 8));
  return 0;
}
