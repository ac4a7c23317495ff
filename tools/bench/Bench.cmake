dvk_bench(core dvk_core)
