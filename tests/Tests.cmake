# The test programs, a folder each. Add the libraries a folder's tests need here.
dvk_test(dvk_core_tests core dvk_core)
