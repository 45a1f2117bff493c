qmg2_add_fuzzer(fuzz_testinfo ${CMAKE_CURRENT_LIST_DIR}/testinfo.cpp)
# The module and its file layer are compiled into the target as well, so that
# libFuzzer sees their coverage (the libraries themselves are not
# instrumented); linking qmg2_testinfo then adds nothing but its usage
# requirements.
target_sources(fuzz_testinfo PRIVATE ${PROJECT_SOURCE_DIR}/testinfo/QMGen2TestInfo.cpp
                                     ${PROJECT_SOURCE_DIR}/platform/files/Files.cpp)
target_link_libraries(fuzz_testinfo PRIVATE qmg2_testinfo)
