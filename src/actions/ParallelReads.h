#pragma once
#include <string>
#include <vector>

#include "actions/DecodeLicense.h"
#include "system/WorkerCrew.h"

namespace orv {

// The tools' reading of a run's licences on up to `workers` threads, while the caller takes
// the results in run order. Each worker copies its licence into a sub-folder of the working
// folder of its own ("w1\", "w2\", ...), which `--path` names, so copies never meet. The
// caller's thread keeps its windows alive while it waits for a result not yet read.
class ParallelReads {
 public:
  ParallelReads(std::vector<std::wstring> licencePaths, const ToolsAccess& tools, unsigned workers);
  // Lets the workers finish the licence each has in hand, then removes their folders.
  ~ParallelReads();
  ParallelReads(const ParallelReads&) = delete;
  ParallelReads& operator=(const ParallelReads&) = delete;

  // What the tools gave for the licence at `index`; an error of its reading is raised here.
  // Taken once: the slot is emptied.
  ToolsReading Take(size_t index);

 private:
  std::vector<std::wstring> paths_;
  std::vector<ToolsReading> reports_;
  std::vector<ToolsAccess> access_;  // each worker's, with its own folder
  WorkerCrew crew_;                  // last: started once the rest is in place
};

// The worker folder of a run of several: "w<number>\" in the working folder.
std::wstring WorkerFolder(const std::wstring& workingFolder, unsigned number);

}  // namespace orv
