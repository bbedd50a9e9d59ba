# vestora-update-helper: the privileged half of a packaged kiosk's update. It
# checks the handed-over release against the same release key the kiosk is
# built with, through the same signature code (vestora_release), and
# installs it with dpkg. Its systemd units are in packaging/update-helper/.
add_library(vestora_update_helper STATIC
  src/update_helper/helper.cpp
  src/update_helper/process.cpp)
target_link_libraries(vestora_update_helper PUBLIC vestora_release)

add_executable(vestora-update-helper src/update_helper/main.cpp)
target_link_libraries(vestora-update-helper PRIVATE vestora_update_helper)
target_compile_definitions(vestora-update-helper PRIVATE VESTORA_UPDATE_PUBKEY="${_update_pubkey}")
install(TARGETS vestora-update-helper DESTINATION libexec/vestora-kiosk)

if(VESTORA_BUILD_TESTS)
  add_executable(vestora_update_helper_tests tests/update_helper/helper_test.cpp)
  target_link_libraries(vestora_update_helper_tests PRIVATE vestora_update_helper vestora_updater
    vestora_updater_test_support GTest::gtest_main)
  # Each installs into an isolated dpkg root of its own.
  gtest_discover_tests(vestora_update_helper_tests)
  # One real installation on this machine through the built helper, as root;
  # dpkg installs one thing at a time on a machine.
  add_test(NAME UpdateHelper.SystemInstall
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/update_helper/system_install_test.sh
      $<TARGET_FILE:vestora-update-helper>)
  set_tests_properties(UpdateHelper.SystemInstall PROPERTIES RESOURCE_LOCK dpkg SKIP_RETURN_CODE 77)
endif()
