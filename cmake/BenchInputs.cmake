# BenchInputs.cmake - the realistic inputs of bench_import_generated and bench_export_generated,
# made at build time by the generator kept beside the corpus (../shared/bench/gen_docx.py) when
# Debian's python3-docx is present; without it the benchmarks are still built and their cases
# skip with a message.
set(QM_BENCH_GENERATOR ${PROJECT_SOURCE_DIR}/../shared/bench/gen_docx.py)
set(QM_BENCH_INPUT_DIR ${CMAKE_BINARY_DIR}/bench-inputs)
set(QM_BENCH_PYTHON /usr/bin/python3)
set(qm_bench_have_docx FALSE)
if(EXISTS ${QM_BENCH_GENERATOR} AND EXISTS ${QM_BENCH_PYTHON})
  execute_process(COMMAND ${QM_BENCH_PYTHON} -c "import docx" RESULT_VARIABLE qm_bench_docx_rc
                  OUTPUT_QUIET ERROR_QUIET)
  if(qm_bench_docx_rc EQUAL 0)
    set(qm_bench_have_docx TRUE)
  endif()
endif()

find_package(pugixml REQUIRED)
find_package(ZLIB REQUIRED)
add_executable(bench_import_generated ${PROJECT_SOURCE_DIR}/bench/import_generated.cpp)
target_link_libraries(bench_import_generated PRIVATE qm34_static benchmark::benchmark pugixml::pugixml ZLIB::ZLIB)
target_compile_definitions(bench_import_generated PRIVATE QM_BENCH_INPUT_DIR="${QM_BENCH_INPUT_DIR}")
# The export of the 4,000-page input beside saving and deflating the same parts.
add_executable(bench_export_generated ${PROJECT_SOURCE_DIR}/bench/export_generated.cpp)
target_link_libraries(bench_export_generated PRIVATE qm34_static benchmark::benchmark pugixml::pugixml ZLIB::ZLIB)
target_compile_definitions(bench_export_generated PRIVATE QM_BENCH_INPUT_DIR="${QM_BENCH_INPUT_DIR}")
if(qm_bench_have_docx)
  set(qm_bench_inputs)
  foreach(spec "text-4000:--kind;text;--pages;4000" "tables-5000:--kind;tables;--rows;5000"
               "text-1:--kind;text;--pages;1")
    string(REPLACE ":" ";" parts "${spec}")
    list(POP_FRONT parts name)
    add_custom_command(OUTPUT ${QM_BENCH_INPUT_DIR}/${name}.docx
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_BENCH_INPUT_DIR}
                       COMMAND ${QM_BENCH_PYTHON} ${QM_BENCH_GENERATOR} ${parts} --out ${QM_BENCH_INPUT_DIR}/${name}.docx
                       DEPENDS ${QM_BENCH_GENERATOR} VERBATIM)
    list(APPEND qm_bench_inputs ${QM_BENCH_INPUT_DIR}/${name}.docx)
  endforeach()
  add_custom_target(bench_generated_inputs DEPENDS ${qm_bench_inputs})
  add_dependencies(bench_import_generated bench_generated_inputs)
  add_dependencies(bench_export_generated bench_generated_inputs)
else()
  message(STATUS "bench_import_generated: no generated inputs (${QM_BENCH_GENERATOR} with python3-docx "
                 "under ${QM_BENCH_PYTHON} not found); its cases will skip")
endif()
