// Exchange files whose process died. A host killed (or gone) while a job runs
// leaves the files it shares with the import helper in the cache folder (the
// text to lay out holds the user's words), and a helper killed with it leaves
// its converter scripts and the temporaries of its atomic writes. Nobody would
// come back for them, but each name carries its owner's process id, so the
// first plug-in object of a process removes those whose owner no longer runs.
#pragma once
#include <string>

namespace dvk {

// The process id that owns a file of the cache or support folder by its name,
// or 0 when the name is no exchange file (mesh and picture caches and the font
// list never are):
//   "font_" key "_" pid(hex) "_" hex "_" n ".dvkc", also + ".txt" or ".err": a text job;
//   key ".dvkm_" or ".dvki_" pid(hex) "_" hex "_" n ".err": a 3-D file or logo job;
//   "tvx_" pid "_" name: a converter's script or result in the helper;
//   any name + ".tmp" pid "_0x" hex: the temporary of an atomic write.
int ExchangeFileOwner(const std::string& name);

// Whether the process pid runs; one whose existence cannot be told (another
// user's) counts as running.
bool ProcessRuns(int pid);

// Removes from the cache and support folders the exchange files whose owner
// no longer runs: one listing of each folder. A recycled process id keeps its
// files until a later sweep; this process's own are never touched.
void RemoveDeadOwnerFiles();

// RemoveDeadOwnerFiles on the first call of the process; later calls return at once.
void RemoveDeadOwnerFilesOnce();

}  // namespace dvk
