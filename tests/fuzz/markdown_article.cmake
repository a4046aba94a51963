if(TARGET kv_convert)
  kv_add_fuzz_target(markdown_article SOURCES markdown_article_fuzz.cpp LIBS kv_convert)
endif()
