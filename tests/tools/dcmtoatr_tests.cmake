# dcmtoatr: its decoder in-process, the program end to end, and its benchmark. The
# archives come from a test-only encoder.
add_library(dcmtoatr_encoder STATIC dcmtoatr_encoder.cpp)
target_include_directories(dcmtoatr_encoder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The archives the decoder's tests and the disk layer's tests share.
add_library(dcm_archives STATIC dcmarchives.cpp)
target_link_libraries(dcm_archives PUBLIC dcmtoatr_encoder tooltest_cases)
target_compile_options(dcm_archives PRIVATE -Wno-missing-field-initializers)

korvan_add_gtest(test_dcmtoatr_decode dcmtoatr_decode_test.cpp)
target_link_libraries(test_dcmtoatr_decode PRIVATE dcm_codec dcm_archives)
target_compile_options(test_dcmtoatr_decode PRIVATE -Wno-missing-field-initializers)

set(DCMTOATR_TEST_PATHS
  DCMTOATR_PATH="$<TARGET_FILE:dcmtoatr>")

# The encoder in-process against the decoder, and each template and real image
# through an archive and the program back to its bytes.
korvan_add_gtest(test_dcmtoatr_encode dcmtoatr_encode_test.cpp)
target_link_libraries(test_dcmtoatr_encode PRIVATE dcm_codec dcm_archives)
target_compile_definitions(test_dcmtoatr_encode PRIVATE ${DCMTOATR_TEST_PATHS})
add_dependencies(test_dcmtoatr_encode dcmtoatr templates)
target_compile_options(test_dcmtoatr_encode PRIVATE -Wno-missing-field-initializers)

korvan_add_gtest(test_dcmtoatr dcmtoatr_test.cpp)
target_include_directories(test_dcmtoatr PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(test_dcmtoatr PRIVATE dcmtoatr_encoder tooltest_cases)
target_compile_definitions(test_dcmtoatr PRIVATE ${DCMTOATR_TEST_PATHS})
add_dependencies(test_dcmtoatr dcmtoatr)
# Table rows leave their trailing fields to the defaults.
target_compile_options(test_dcmtoatr PRIVATE -Wno-missing-field-initializers)

korvan_add_benchmark(bench_dcmtoatr dcmtoatr_bench.cpp)
target_link_libraries(bench_dcmtoatr PRIVATE dcmtoatr_encoder tooltest_run)
target_compile_definitions(bench_dcmtoatr PRIVATE ${DCMTOATR_TEST_PATHS})
add_dependencies(bench_dcmtoatr dcmtoatr)
