# The codebook background model: one short list of colour boxes per pixel.
suite_add_library(NAME codebook
  SOURCES src/codebook.cpp src/seen_ranges.cpp
  PUBLIC opencv_core
  PRIVATE suite_row_stripes)

suite_add_test_reference(NAME codebook_reference
  SOURCES tests/reference/codebook_model.cpp
  LIBS codebook)
suite_add_test(NAME codebook_test
  SOURCES tests/codebook_test.cpp
  LIBS codebook codebook_reference opencv_imgproc)
