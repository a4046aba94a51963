if(TARGET kv_builder_core)
  kv_add_fuzz_target(settings_file SOURCES settings_file_fuzz.cpp LIBS kv_builder_core)
endif()
