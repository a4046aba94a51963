if(TARGET kv_convert)
  kv_add_fuzz_target(single_text_splitter SOURCES single_text_splitter_fuzz.cpp LIBS kv_convert)
endif()
