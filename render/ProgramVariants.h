// Programs specialised per key (the materials of a frame, a background mode)
// that come in without a frame waiting for the driver: a frame draws with the
// generic program until the driver has built the specialised one in the
// background, and the least recently used program makes room for a new one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "render/Program.h"

namespace dvk {

struct ProgramVariant {
  Program program;  // id 0 while building and after a failed build
  LinkJob job;      // the build while the driver has it
  uint64_t lastUse = 0;
};

struct ProgramVariants {
  std::unordered_map<uint32_t, ProgramVariant> byKey;
  uint64_t clock = 0;  // lookups so far; the smallest lastUse goes first
};

// How the variants of one program are built.
struct VariantRecipe {
  const char* name;              // in log lines
  size_t cap;                    // variants kept
  const char* (*vertex)();       // vertex source
  std::string (*fragment)(uint32_t key);  // fragment source for a key
};

// Whether and how the context builds variants: only a driver that compiles and
// links on its own threads can build one without stalling the frame.
struct VariantBuilds {
  bool background = false;        // the driver builds in the background: variants are made
  bool completionStatus = false;  // GL_COMPLETION_STATUS can be asked
};

// Most builds handed to the driver at once; further keys wait for a later frame.
constexpr int kMaxPendingBuilds = 4;

// The program to draw with for key: its variant once the driver has built it,
// else fallback. A key seen for the first time only starts its build, so its
// variant is first drawn on a later frame. Never waits for the driver.
Program& VariantFor(ProgramVariants& set, uint32_t key, Program& fallback,
                    const VariantRecipe& recipe, const VariantBuilds& builds);

// Deletes every variant and running build.
void FreeVariants(ProgramVariants& set);

}  // namespace dvk
