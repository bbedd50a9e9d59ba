# The embedded asset archive: the page server and archive view used at run
# time, the build-time packer, and the generated library that compiles the
# interface export into the executable.

pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)

set(VESTORA_ARCHIVE_SOURCES
  src/archive/archive.cpp
  src/archive/content_type.cpp
  src/archive/entry_cache.cpp
  src/archive/request_path.cpp)
set(VESTORA_PACK_SOURCES
  src/archive/emit.cpp
  src/archive/pack.cpp
  src/archive/perfect_hash_builder.cpp
  src/archive/script_hash.cpp)

# Run time: Archive over any tables. Independent of vestora_core, so that the
# packer and the generated archive build without it.
add_library(vestora_archive STATIC ${VESTORA_ARCHIVE_SOURCES})
target_include_directories(vestora_archive PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(vestora_archive PUBLIC PkgConfig::BROTLI Threads::Threads)

# Run time: PageServer, which applies the configured content security policy.
add_library(vestora_page_server STATIC src/archive/serve.cpp)
target_link_libraries(vestora_page_server PUBLIC vestora_archive vestora_core)

# Build time: compression, script hashes, perfect hash, source generation.
add_library(vestora_pack_lib STATIC ${VESTORA_PACK_SOURCES})
target_link_libraries(vestora_pack_lib PUBLIC vestora_archive PkgConfig::BROTLI PkgConfig::SODIUM PkgConfig::GUMBO)

add_executable(vestora-pack src/archive/pack_main.cpp)
target_link_libraries(vestora-pack PRIVATE vestora_pack_lib)

# The generated archive. Every file of the export is a dependency, and so is
# the list of files itself (rewritten only when it changes), so that adding,
# changing or removing a file repacks. When the export is missing, building
# the archive fails with a message; configure still succeeds so that targets
# without the archive (unit tests) build, and the glob re-runs configure once
# the export appears.
set(_archive_gen_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/archive")
set(_archive_outputs
  "${_archive_gen_dir}/archive.bin"
  "${_archive_gen_dir}/archive_tables.cpp"
  "${_archive_gen_dir}/archive_blob.S")
file(GLOB_RECURSE VESTORA_FRONTEND_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS "${VESTORA_FRONTEND_DIST}/*")
# CMake cannot track file names with quotes or backslashes (its glob check
# would re-run configure forever): refuse them with a clear message.
foreach(_file IN LISTS VESTORA_FRONTEND_FILES)
  if(_file MATCHES "[\"\\]")
    message(FATAL_ERROR "Interface export file name with a quote or backslash: ${_file}; rename it.")
  endif()
endforeach()
if(VESTORA_FRONTEND_FILES)
  file(CONFIGURE OUTPUT "${_archive_gen_dir}/export-files.txt" CONTENT "${VESTORA_FRONTEND_FILES}")
  add_custom_command(
    OUTPUT ${_archive_outputs}
    COMMAND vestora-pack --input "${VESTORA_FRONTEND_DIST}" --output-dir "${_archive_gen_dir}"
    DEPENDS vestora-pack ${VESTORA_FRONTEND_FILES} "${_archive_gen_dir}/export-files.txt"
    COMMENT "Packing the interface export ${VESTORA_FRONTEND_DIST}"
    VERBATIM)
else()
  set(_archive_missing "No interface export at ${VESTORA_FRONTEND_DIST}: build the interface first (make kiosk) or set VESTORA_FRONTEND_DIST.")
  message(WARNING "${_archive_missing}")
  add_custom_command(
    OUTPUT ${_archive_outputs}
    COMMAND ${CMAKE_COMMAND} -E echo "${_archive_missing}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
add_library(vestora_archive_embedded STATIC
  "${_archive_gen_dir}/archive_tables.cpp"
  "${_archive_gen_dir}/archive_blob.S")
# .incbin is not seen by the dependency scanner: reassemble when the blob changes.
set_source_files_properties("${_archive_gen_dir}/archive_blob.S"
  PROPERTIES OBJECT_DEPENDS "${_archive_gen_dir}/archive.bin")
target_include_directories(vestora_archive_embedded PRIVATE "${_archive_gen_dir}")
target_link_libraries(vestora_archive_embedded PUBLIC vestora_archive)

# Loopback HTTP server over the embedded archive, for browser tests.
add_executable(vestora-archive-serve tools/archive_serve.cpp)
target_link_libraries(vestora-archive-serve PRIVATE vestora_archive_embedded vestora_page_server Threads::Threads)

if(VESTORA_BUILD_TESTS)
  add_executable(vestora_archive_tests
    tests/archive/archive_test.cpp
    tests/archive/content_type_test.cpp
    tests/archive/request_path_test.cpp
    tests/archive/script_hash_test.cpp
    tests/archive/serve_test.cpp)
  target_link_libraries(vestora_archive_tests PRIVATE vestora_pack_lib vestora_page_server GTest::gtest_main)
  gtest_discover_tests(vestora_archive_tests)
endif()

if(VESTORA_BUILD_BENCH)
  add_executable(vestora_serve_bench bench/serve_bench.cpp)
  target_link_libraries(vestora_serve_bench PRIVATE vestora_pack_lib vestora_page_server benchmark::benchmark_main)
endif()

# libFuzzer target: a separate configure with CC=clang CXX=clang++
# -DVESTORA_FUZZ=ON. The sources under test are compiled into the target
# itself so that they carry the fuzzer's coverage instrumentation and the
# sanitizers; of the core it needs only the configuration (CSP serialisation).
if(VESTORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VESTORA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  add_executable(vestora_fuzz_serve fuzz/fuzz_serve.cpp src/archive/serve.cpp src/core/config.cpp
    ${VESTORA_ARCHIVE_SOURCES} ${VESTORA_PACK_SOURCES})
  target_include_directories(vestora_fuzz_serve PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(vestora_fuzz_serve PRIVATE ${_fuzz_flags})
  target_link_options(vestora_fuzz_serve PRIVATE ${_fuzz_flags})
  target_link_libraries(vestora_fuzz_serve PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM PkgConfig::GUMBO
    PkgConfig::SIMDJSON Threads::Threads)
endif()
