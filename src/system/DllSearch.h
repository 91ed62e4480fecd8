#pragma once

namespace orv {

// Takes the current directory (and, where the system allows, every folder but the system
// folder) out of the search order for libraries loaded by plain name. Called first thing at
// the program's entry: a library planted beside the program or in the current directory must
// not run inside it.
void HardenDllSearch();

}  // namespace orv
