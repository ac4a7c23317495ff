/*
 * Picks the program for a key from a map of built and building variants. Each VariantFor call
 * advances the clock, polls a running build and returns the fallback until a linked program
 * exists.
 */
#include "render/ProgramVariants.h"

#include <GL/glcorearb.h>

namespace dvk {

namespace {

void Free(ProgramVariant& v) {
  DropLink(v.job);
  if (v.program.id) glDeleteProgram(v.program.id);
  v.program = Program();
}

int PendingBuilds(const ProgramVariants& set) {
  int n = 0;
  for (const auto& entry : set.byKey) n += entry.second.job.program != 0;
  return n;
}

void EvictLeastRecent(ProgramVariants& set) {
  auto oldest = set.byKey.end();
  for (auto it = set.byKey.begin(); it != set.byKey.end(); ++it)
    if (oldest == set.byKey.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
  if (oldest == set.byKey.end()) return;
  Free(oldest->second);
  set.byKey.erase(oldest);
}

}  // namespace

Program& VariantFor(ProgramVariants& set, uint32_t key, Program& fallback,
                    const VariantRecipe& recipe, const VariantBuilds& builds) {
  ++set.clock;
  auto found = set.byKey.find(key);
  if (found != set.byKey.end()) {
    ProgramVariant& v = found->second;
    v.lastUse = set.clock;
    if (v.job.program && LinkDone(v.job, builds.completionStatus))
      FinishLink(v.job, v.program, recipe.name);
    // A failed build leaves id 0 and an empty job, so the entry stays and yields the fallback
    // without a retry until it is evicted.
    return v.program.id ? v.program : fallback;
  }
  // The key is not recorded here, so a later call can still start its build.
  if (!builds.background || PendingBuilds(set) >= kMaxPendingBuilds) return fallback;
  while (!set.byKey.empty() && set.byKey.size() >= recipe.cap) EvictLeastRecent(set);
  ProgramVariant& v = set.byKey[key];
  v.lastUse = set.clock;
  // glShaderSource copies the text, so this local string may die while the driver still compiles.
  const std::string fs = recipe.fragment(key);
  v.job = StartLink(recipe.vertex(), fs.c_str());
  return fallback;
}

void FreeVariants(ProgramVariants& set) {
  for (auto& entry : set.byKey) Free(entry.second);
  set.byKey.clear();
  set.clock = 0;
}

}  // namespace dvk
