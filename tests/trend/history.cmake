# Tests of the history side of the trend page: reads, curve rules, chart sections.
morvelin_add_test(tst_historyreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historyreader.cpp
    LIBS morvelin_trend morvelin_storage)
morvelin_add_test(tst_historyrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historyrules.cpp
    LIBS morvelin_trend)
morvelin_add_test(tst_chartsections SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chartsections.cpp
    LIBS morvelin_trend)

# The window side: sections, switching, refresh, pause and resume, search, offscreen.
morvelin_add_test(tst_historywindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historywindow.cpp
    LIBS morvelin_window)
target_include_directories(tst_historywindow PRIVATE ${CMAKE_SOURCE_DIR}/tests/core
    ${CMAKE_BINARY_DIR}/app/morvelin_window_autogen/include)
add_dependencies(tst_historywindow LibTestDriver)
# The reads of a held history file again on a virtual X server, where a window held by a read
# shows as it does to a user.
add_test(NAME tst_historywindow_xcb COMMAND bash ${CMAKE_SOURCE_DIR}/tests/common/xvfb-run-test.sh
    1920x1080x24 $<TARGET_FILE:tst_historywindow> searchOfAHeldFile fillOfAHeldFile
    guidesOnAHeldFile)
set_tests_properties(tst_historywindow_xcb PROPERTIES TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
