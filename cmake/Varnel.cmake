# One library per folder: every .cpp of the folder except *_test.cpp is the library, and the
# *_test.cpp files beside them form one GoogleTest program registered with ctest.
function(varnel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/app")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder that has only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/app")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(VARNEL_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
    # A test dependency that this build lacks (the workbook writer on Windows) leaves out the
    # tests that include its header.
    set(test_deps "")
    foreach(dep IN LISTS ARG_TEST_DEPS)
      if(TARGET ${dep})
        list(APPEND test_deps ${dep})
      elseif(dep STREQUAL "PkgConfig::XLSXWRITER")
        foreach(test IN LISTS tests)
          file(STRINGS "${test}" uses REGEX "#include <xlsxwriter")
          if(uses)
            list(REMOVE_ITEM tests "${test}")
          endif()
        endforeach()
      else()
        message(FATAL_ERROR "${name}: no test dependency ${dep}")
      endif()
    endforeach()
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name} testsupport ${test_deps}
                            GTest::gtest_main GTest::gmock)
      add_dependencies(${name}_tests file_holder)
      if(CMAKE_CROSSCOMPILING)
        # Under Wine one run of the whole program per folder: listing the tests at build time
        # would start every program once more.
        add_test(NAME ${name}_tests COMMAND ${name}_tests)
        set_tests_properties(${name}_tests PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8")
      else()
        # Tests that read or write local times pin the zone themselves; this is the default.
        gtest_discover_tests(${name}_tests
          DISCOVERY_TIMEOUT 120
          PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;ASAN_OPTIONS=detect_leaks=1")
      endif()
    endif()
  endif()
endfunction()

# One Qt screen library per folder of the app (a tab of the home shell, the receipt): every .cpp
# but the tests is the library, with Qt's meta-object compiler; the *_test.cpp files form one
# GoogleTest program that runs on Qt's offscreen platform with the frame's QApplication
# environment (frame/qt_app_test.cpp), so gtest_main serves and listing needs no display.
function(varnel_qt_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER headers EXCLUDE REGEX "_test_util\\.h$")
  add_library(${name} STATIC ${sources} ${headers})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/app")
  target_link_libraries(${name} PUBLIC frame ${ARG_DEPS})

  if(VARNEL_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
    if(tests)
      add_executable(${name}_tests ${tests} "${PROJECT_SOURCE_DIR}/app/frame/qt_app_test.cpp")
      set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
      target_compile_definitions(${name}_tests PRIVATE VARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      target_link_libraries(${name}_tests PRIVATE ${name} testsupport Qt6::Test ${ARG_TEST_DEPS}
                            GTest::gtest_main GTest::gmock)
      gtest_discover_tests(${name}_tests
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT
          "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;ASAN_OPTIONS=detect_leaks=1")
    endif()
  endif()
endfunction()

# The program's heap (runner/heap_config.cpp) for a program, or for a benchmark or test that
# should run as the program does. The settings are compiled into the program itself.
function(varnel_use_program_heap target)
  if(VARNEL_LARGE_PAGE_HEAP)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/runner/heap_config.cpp")
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  endif()
endfunction()
