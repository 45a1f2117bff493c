qmg2_add_fuzzer(fuzz_calibration_device ${CMAKE_CURRENT_LIST_DIR}/calibration_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CalibrationTruth.cpp)
target_link_libraries(fuzz_calibration_device PRIVATE ${QMG2_CONSOLE_LAYERS} platform_mem)
target_compile_definitions(fuzz_calibration_device PRIVATE QMG2_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
