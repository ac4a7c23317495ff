// Driver shared by the fuzz harnesses. Built with afl-clang-fast(++) it runs
// AFL++'s persistent shared-memory loop; built with any other compiler it
// replays the files named on the command line (or standard input), so a found
// input can be run again under a debugger or the sanitizers.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <unistd.h>  // read(), used by AFL's loop

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Each run gets a buffer of exactly the input's size, so reading one byte past
// the end is caught by AddressSanitizer.
void RunOne(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

[[maybe_unused]] bool ReadStream(FILE* f, std::vector<uint8_t>& out) {
  out.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  return !ferror(f);
}

}  // namespace

#ifdef __AFL_FUZZ_TESTCASE_LEN
__AFL_FUZZ_INIT();
#endif

int main(int argc, char** argv) {
#ifdef __AFL_FUZZ_TESTCASE_LEN
  (void)argc;
  (void)argv;
  __AFL_INIT();
  const uint8_t* buf = __AFL_FUZZ_TESTCASE_BUF;
  while (__AFL_LOOP(10000)) RunOne(buf, size_t(__AFL_FUZZ_TESTCASE_LEN));
  return 0;
#else
  std::vector<uint8_t> bytes;
  if (argc < 2) {
    if (!ReadStream(stdin, bytes)) return 1;
    RunOne(bytes.data(), bytes.size());
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    FILE* f = fopen(argv[i], "rb");
    if (f == nullptr || !ReadStream(f, bytes)) {
      fprintf(stderr, "cannot read %s\n", argv[i]);
      if (f != nullptr) fclose(f);
      return 1;
    }
    fclose(f);
    RunOne(bytes.data(), bytes.size());
  }
  return 0;
#endif
}
