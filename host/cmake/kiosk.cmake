# The kiosk executable on WebKitGTK.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/bridge.js BRIDGE_JS)
configure_file(src/shell/bridge_script.hpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/shell/bridge_script.hpp @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS src/shell/bridge.js)

add_library(vestora_shell_webkitgtk STATIC src/shell/webkitgtk/webkitgtk_shell.cpp)
target_include_directories(vestora_shell_webkitgtk PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(vestora_shell_webkitgtk PUBLIC vestora_page_server PkgConfig::WEBKIT)

add_executable(vestora-kiosk src/main.cpp)
target_link_libraries(vestora-kiosk PRIVATE vestora_app vestora_shell_webkitgtk)
install(TARGETS vestora-kiosk)

# The same kiosk with WebDriver automation allowed, for the real-window tests.
# Never shipped.
if(VESTORA_BUILD_TESTS OR VESTORA_TEST_BUILD)
  add_executable(vestora-kiosk-automation src/main.cpp)
  target_compile_definitions(vestora-kiosk-automation PRIVATE VESTORA_TEST_BUILD=1)
  target_link_libraries(vestora-kiosk-automation PRIVATE vestora_app vestora_shell_webkitgtk)
endif()

if(VESTORA_BUILD_BENCH)
  # Reference window for the start-up benchmark.
  add_executable(vestora_bare_window bench/bare_window.cpp)
  target_link_libraries(vestora_bare_window PRIVATE PkgConfig::WEBKIT)
endif()
