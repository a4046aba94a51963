if(TARGET kv_browser_mode)
  kv_add_fuzz_target(browser_request SOURCES browser_request_fuzz.cpp LIBS kv_browser_mode)
  kv_add_fuzz_target(ini_store SOURCES ini_store_fuzz.cpp LIBS kv_browser_mode)
endif()
