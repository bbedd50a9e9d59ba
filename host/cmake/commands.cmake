# Native commands the interface calls through the bridge: machine identifier,
# screen-recording toggle and JPEG data URLs.
target_sources(vestora_core PRIVATE
  src/commands/base64.cpp
  src/commands/jpeg.cpp
  src/commands/machine_id.cpp
  src/commands/recorder.cpp
)

if(VESTORA_BUILD_TESTS)
  add_executable(vestora_commands_tests
    tests/commands/base64_test.cpp
    tests/commands/jpeg_test.cpp
    tests/commands/machine_id_test.cpp
    tests/commands/recorder_test.cpp
  )
  target_link_libraries(vestora_commands_tests PRIVATE vestora_core GTest::gtest_main)
  gtest_discover_tests(vestora_commands_tests)
endif()

if(VESTORA_BUILD_BENCH)
  # TurboJPEG is the speed reference for the encoder; only the benchmark links it.
  pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
  add_executable(vestora_jpeg_bench bench/jpeg_bench.cpp)
  target_link_libraries(vestora_jpeg_bench PRIVATE vestora_core PkgConfig::TURBOJPEG
    benchmark::benchmark)
endif()
