# What the Windows cross build compiles besides common/: the runtime and
# converter sources that have no POSIX call, and the tests that need
# nothing else. A file joins a list here once it builds and passes under
# Wine; the Linux build keeps its own lists in each folder.

# The runtime: its portable core and, in win32/, the extraction folder and
# file system of Windows.
set(KV_WINDOWS_RUNTIME_SOURCES
  affiliate_block.cpp
  cleanup_worker.cpp
  copy_pool.cpp
  disclaimer.cpp
  extract_folder.cpp
  folder_file_system.cpp
  loftmere_app.cpp
  package_loader.cpp
  release_schedule.cpp
  win32/extract_folder_win32.cpp
  win32/private_security.cpp
  win32/win32_file_system.cpp
)
list(TRANSFORM KV_WINDOWS_RUNTIME_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/stub/runtime/)
add_library(kv_runtime STATIC ${KV_WINDOWS_RUNTIME_SOURCES})
target_include_directories(kv_runtime PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_runtime PUBLIC kv_common advapi32 bcrypt)
kv_strict_warnings(kv_runtime)
kv_package_code(kv_runtime)

# Markdown (cmark) and the folder scan (POSIX directory calls) stay out,
# and so do the index pages: their tests expect names to be exact, which
# Windows file systems are not (help.html is also Help.html there).
set(KV_WINDOWS_CONVERT_SOURCES
  advert_block.cpp
  article_page.cpp
  external_link.cpp
  modern_templates.cpp
  page_layout.cpp
  page_templates.cpp
  single_text_splitter.cpp
  source_kind.cpp
)
list(TRANSFORM KV_WINDOWS_CONVERT_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/builder/convert/)
add_library(kv_convert STATIC ${KV_WINDOWS_CONVERT_SOURCES})
target_include_directories(kv_convert PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_convert PUBLIC kv_common)
kv_strict_warnings(kv_convert)

# The Windows programs' own platform pieces: the per-user store in the
# registry and MessageBoxW boxes (system DLLs only).
add_library(kv_win32_platform STATIC
  ${PROJECT_SOURCE_DIR}/common/win32/registry_profile_store.cpp
  ${PROJECT_SOURCE_DIR}/common/win32/win32_messenger.cpp
)
target_include_directories(kv_win32_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_win32_platform PUBLIC kv_common advapi32 user32)
kv_strict_warnings(kv_win32_platform)
kv_package_code(kv_win32_platform)

# Browser mode's request logic (no POSIX call in it). Its shell is not
# here yet.
add_library(kv_browser_core STATIC
  ${PROJECT_SOURCE_DIR}/stub/browser/browser_pages.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/course_server.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/http_request.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/serve_loop.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/server_connection.cpp
  ${PROJECT_SOURCE_DIR}/stub/viewer/browser_hand_off.cpp
  ${PROJECT_SOURCE_DIR}/stub/viewer/navigation_rule.cpp
  ${PROJECT_SOURCE_DIR}/stub/viewer/redirect_page.cpp
)
target_include_directories(kv_browser_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_browser_core PUBLIC kv_common)
kv_strict_warnings(kv_browser_core)
kv_package_code(kv_browser_core)

# Browser mode on Windows: the shell over the core, and the Windows layer
# (the Winsock loopback server, the token from BCryptGenRandom, the
# extraction folder held open, the browser opened by the shell, the ends of
# the session, and the platform made of them).
add_library(kv_browser_win32 STATIC
  ${PROJECT_SOURCE_DIR}/stub/browser/browser_shell.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/win32/browser_mode_win32.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/win32/session_end.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/win32/shell_browser_opener.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/win32/win32_browser_platform.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/win32/win32_package_folder.cpp
  ${PROJECT_SOURCE_DIR}/stub/browser/win32/winsock_listener.cpp
)
target_include_directories(kv_browser_win32 PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_browser_win32 PUBLIC kv_browser_core kv_runtime kv_win32_platform kv_common ws2_32 bcrypt
  shell32 ole32 advapi32 user32)
kv_strict_warnings(kv_browser_win32)
kv_package_code(kv_browser_win32)

# The Windows package's first program, the stub the Linux build's builders
# carry: the package's embedded tables (each marker exactly twice in it)
# and browser mode. Of the GUI subsystem, so no console window opens
# beside the course; static like every program here.
# Its icon and version resource come from launcher.rc.
enable_language(RC)
add_executable(loftmere-launcher
  ${PROJECT_SOURCE_DIR}/stub/launcher/win32/launcher_main.cpp
  ${PROJECT_SOURCE_DIR}/stub/launcher/package_options.cpp
  ${PROJECT_SOURCE_DIR}/stub/launcher/stub_tables.cpp
  ${PROJECT_SOURCE_DIR}/stub/launcher/win32/launcher.rc
)
target_include_directories(loftmere-launcher PRIVATE ${PROJECT_SOURCE_DIR})
set_source_files_properties(${PROJECT_SOURCE_DIR}/stub/launcher/win32/launcher.rc PROPERTIES
                            OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/stub/resources/loftmere.ico;${PROJECT_SOURCE_DIR}/common/version_slots.h")
target_compile_definitions(loftmere-launcher PRIVATE KV_VERSION="${PROJECT_VERSION}")
target_link_libraries(loftmere-launcher PRIVATE kv_browser_win32)
# No link time in the PE header: the builders that carry it build the same
# bytes from the same sources.
target_link_options(loftmere-launcher PRIVATE -mwindows -Wl,--gc-sections -Wl,--no-insert-timestamp)
kv_strict_warnings(loftmere-launcher)
kv_package_program(loftmere-launcher)

if(NOT KV_BUILD_TESTS)
  return()
endif()

# GoogleTest from Debian's sources (package googletest), built with the
# cross compiler: there is no mingw build of it to link.
set(KV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_library(kv_test_support INTERFACE)
target_include_directories(kv_test_support INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(kv_test_support INTERFACE kv_common gtest gtest_main gmock)

# One test program per folder, as on Linux, holding the portable tests.
set(KV_WINDOWS_TEST_PROGRAMS kv_common_tests kv_runtime_tests kv_convert_tests kv_browser_tests kv_win32_tests)
set(kv_common_tests_SOURCES
  common/brand_table_test.cpp
  common/descriptor_io_test.cpp
  common/file_kind_test.cpp
  common/package_table_test.cpp
  common/path_utils_test.cpp
  common/text_test.cpp
  common/whole_file_test.cpp
  common/windows_name_test.cpp
)
set(kv_runtime_tests_SOURCES
  runtime/affiliate_block_test.cpp
  runtime/disclaimer_test.cpp
  runtime/loftmere_app_test.cpp
  runtime/package_loader_test.cpp
)
# Not yet: release_schedule_test sets its zone's daylight-saving rules
# through TZ, and the Windows C library reads only the names and offsets
# from TZ; the schedule itself is in kv_runtime above. The POSIX
# extraction folder's own test and the user folders stay with Linux; the
# Windows folder has its test in win32/.
set(kv_convert_tests_SOURCES
  convert/advert_block_test.cpp
  convert/article_page_test.cpp
  convert/background_image_test.cpp
  convert/single_text_splitter_test.cpp
)
# The request logic against a folder in memory; the loopback and shell
# tests use the POSIX layer.
set(kv_browser_tests_SOURCES
  browser/course_server_test.cpp
  browser/serve_loop_test.cpp
)
# Only the Windows build has these: they test the Windows layer itself.
set(kv_win32_tests_SOURCES
  win32/browser_mode_win32_test.cpp
  win32/extract_folder_win32_test.cpp
  win32/registry_profile_store_test.cpp
  win32/shell_browser_opener_test.cpp
  win32/win32_browser_platform_test.cpp
  win32/win32_messenger_test.cpp
  win32/win32_package_folder_test.cpp
  win32/winsock_listener_test.cpp
)
foreach(program IN LISTS KV_WINDOWS_TEST_PROGRAMS)
  list(TRANSFORM ${program}_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/tests/)
  add_executable(${program} ${${program}_SOURCES})
  target_link_libraries(${program} PRIVATE kv_runtime kv_convert kv_test_support)
  target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime)
  kv_strict_warnings(${program})
endforeach()
target_link_libraries(kv_win32_tests PRIVATE kv_win32_platform kv_browser_win32)
target_include_directories(kv_win32_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/browser)
target_compile_definitions(kv_convert_tests PRIVATE KV_CONVERT_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/convert/golden")
target_link_libraries(kv_browser_tests PRIVATE kv_browser_core)

# The request parser's fuzz corpus, replayed (test-windows.sh passes the
# corpus folder).
add_executable(browser_request_replay
  ${PROJECT_SOURCE_DIR}/tests/fuzz/browser_request_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp
)
target_link_libraries(browser_request_replay PRIVATE kv_browser_core)
kv_strict_warnings(browser_request_replay)
