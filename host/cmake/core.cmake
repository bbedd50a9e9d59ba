# Configuration, window adaptation, the bridge and its permission check.
target_sources(vestora_core PRIVATE
  src/core/config.cpp
  src/core/window_adapt.cpp
  src/bridge/args.cpp
  src/bridge/bridge.cpp
  src/bridge/frame_key.cpp
  src/bridge/permissions.cpp
  src/shell/bridge_injection.cpp
  src/shell/crash_recovery.cpp
  src/shell/hang_watch.cpp
  src/shell/page_renewal.cpp
  src/shell/page_events.cpp
  src/shell/device_permissions.cpp
  src/shell/navigation_policy.cpp
  src/shell/render_device.cpp
  src/shell/allocator_arenas.cpp
)
target_compile_definitions(vestora_core PUBLIC
  VESTORA_API_GRAPHQL_URL="${VESTORA_API_GRAPHQL_URL}"
  VESTORA_CODE_HOST_ORIGIN="${VESTORA_CODE_HOST_ORIGIN}")

# Start-up pieces shared by the kiosk and the developer tools.
add_library(vestora_app STATIC src/app/startup.cpp src/app/instance_lock.cpp src/shell/headless.cpp)
target_link_libraries(vestora_app PUBLIC vestora_core vestora_archive_embedded)

if(VESTORA_BUILD_TESTS)
  add_executable(vestora_core_tests
    tests/core/window_adapt_test.cpp
    tests/core/config_test.cpp
    tests/bridge/bridge_test.cpp
    tests/bridge/args_test.cpp
    tests/bridge/frame_key_test.cpp
    tests/shell/bridge_injection_test.cpp
    tests/shell/crash_recovery_test.cpp
    tests/shell/hang_watch_test.cpp
    tests/shell/page_renewal_test.cpp
    tests/shell/page_events_test.cpp
    tests/shell/device_permissions_test.cpp
    tests/shell/navigation_policy_test.cpp
    tests/shell/render_device_test.cpp
    tests/shell/allocator_arenas_test.cpp
    tests/app/startup_test.cpp
    tests/app/instance_lock_test.cpp
  )
  target_link_libraries(vestora_core_tests PRIVATE vestora_app GTest::gtest_main GTest::gmock)
  gtest_discover_tests(vestora_core_tests DISCOVERY_TIMEOUT 60)
endif()

# vestora-invoke: runs one bridged call from JSON on standard input through the
# same dispatcher and permission check as the page (tests and benchmarks).
add_executable(vestora-invoke tools/invoke.cpp)
target_link_libraries(vestora-invoke PRIVATE vestora_app)

# libFuzzer target for the call and argument decoders (clang configure with
# -DVESTORA_FUZZ=ON, see scripts/fuzz.sh).
if(VESTORA_FUZZ)
  add_executable(vestora_fuzz_args fuzz/fuzz_args.cpp src/bridge/args.cpp)
  target_include_directories(vestora_fuzz_args PRIVATE src)
  target_compile_options(vestora_fuzz_args PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(vestora_fuzz_args PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(vestora_fuzz_args PRIVATE PkgConfig::SIMDJSON)
endif()

# simdjson's on-demand parser picks its kernel at compile time: without these
# flags it falls back to the slow portable one. SSE4.2 and CLMUL are on every
# x86-64 processor since 2010.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set_source_files_properties(src/bridge/args.cpp PROPERTIES COMPILE_OPTIONS "-msse4.2;-mpclmul;-mpopcnt")
endif()

if(VESTORA_BUILD_BENCH)
  add_executable(vestora_bridge_bench bench/bridge_bench.cpp)
  target_link_libraries(vestora_bridge_bench PRIVATE vestora_app benchmark::benchmark_main)
endif()
