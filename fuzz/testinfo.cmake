qmg2_add_fuzzer(fuzz_testinfo ${CMAKE_CURRENT_LIST_DIR}/testinfo.cpp)
# A fuzz build instruments every library for coverage (the top-level
# CMakeLists.txt), so the module is linked like everywhere else.
target_link_libraries(fuzz_testinfo PRIVATE qmg2_testinfo platform_files)
