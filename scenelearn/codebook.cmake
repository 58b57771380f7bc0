# The codebook background model: one short list of colour boxes per pixel.
add_library(codebook src/codebook.cpp src/seen_ranges.cpp)
target_include_directories(codebook PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(codebook PUBLIC opencv_core PRIVATE suite_row_stripes)
suite_warnings(codebook)

suite_add_test_reference(NAME codebook_reference
  SOURCES tests/reference/codebook_model.cpp
  LIBS codebook)
suite_add_test(NAME codebook_test
  SOURCES tests/codebook_test.cpp
  LIBS codebook codebook_reference opencv_imgproc)
