if(TARGET kv_runtime)
  kv_add_fuzz_target(package_loader SOURCES package_loader_fuzz.cpp LIBS kv_runtime)
endif()
