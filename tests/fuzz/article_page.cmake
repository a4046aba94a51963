if(TARGET kv_convert)
  kv_add_fuzz_target(article_page SOURCES article_page_fuzz.cpp LIBS kv_convert)
endif()
