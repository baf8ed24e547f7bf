# The runners of the Windows build, run under Wine (windows/check.sh). What needs a pseudo-terminal
# (the virtual heater, a bare line), starts the programs as processes or a broker is left out:
# those tests run on Linux, and the Windows programs are tried against the virtual heater by the
# check itself.

# Adds the runner NAME from FOLDER's sources but the files named after EXCEPT, linked with what
# follows LIBRARIES; one test per runner.
function(ovrix_add_windows_runner NAME FOLDER)
  cmake_parse_arguments(RUNNER "" "" "EXCEPT;LIBRARIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${FOLDER}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${FOLDER}/*.h)
  foreach(left_out IN LISTS RUNNER_EXCEPT)
    list(FILTER sources EXCLUDE REGEX "/${left_out}$")
  endforeach()
  add_executable(${NAME} ${sources})
  target_include_directories(${NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
  target_link_libraries(${NAME} PRIVATE ${RUNNER_LIBRARIES})
  add_test(NAME ${NAME} COMMAND ${NAME})
endfunction()

find_package(Qt6 REQUIRED COMPONENTS Test)
# The port probe wants a pseudo-terminal; the folder copy's cases are POSIX links and FIFOs.
ovrix_add_windows_runner(test_utilities utilities EXCEPT ComPortTest.cpp DirectoryCopyTest.cpp
                         LIBRARIES ovrix_test_main_core ovrix_utilities Qt6::Network)
ovrix_add_windows_runner(test_protocols protocols LIBRARIES ovrix_test_main_plain ovrix_protocols)
ovrix_add_windows_runner(test_product product LIBRARIES ovrix_test_main_plain ovrix_product)
# A disk that refuses a write is played by a file size limit (setrlimit): POSIX only.
ovrix_add_windows_runner(test_logging logging EXCEPT RecoveryFileTest.cpp WriteFailureTest.cpp
                         LIBRARIES ovrix_test_main_core ovrix_logging)
target_compile_definitions(test_logging PRIVATE OVRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/logging/data")
ovrix_add_windows_runner(test_session session EXCEPT SessionTest.cpp
                         LIBRARIES ovrix_test_main_core ovrix_session Qt6::Test)
ovrix_add_windows_runner(test_sim sim LIBRARIES ovrix_test_main_plain heater_model ovrix_product)
ovrix_add_windows_runner(test_telemetry telemetry EXCEPT BenchWatcherTest.cpp MqttClientTest.cpp
                         LIBRARIES ovrix_test_main_core ovrix_telemetry Qt6::Network Qt6::Test)
# The report's layout is read back from the PDF with pdftotext, a program of the Linux side.
set(ui_left_out MainPageDeviceTest.cpp MainPageRecordingTest.cpp MainWindowTest.cpp
    ProgramTest.cpp RecoveryTest.cpp TestPlanDialogTest.cpp ReportLayoutTest.cpp)
if(NOT OVRIX_HAVE_CHARTS)
  list(APPEND ui_left_out TrendsPageTest.cpp)
endif()
ovrix_add_windows_runner(test_ui ui EXCEPT ${ui_left_out}
                         LIBRARIES ovrix_test_main_widgets ovrix_ui Qt6::Network Qt6::Test)
# The plans and the judging of a saved log; a plan run on a live heater needs the virtual one.
ovrix_add_windows_runner(test_acceptance acceptance EXCEPT PlanRunTest.cpp
                         LIBRARIES ovrix_test_main_core ovrix_acceptance heater_model)
target_compile_definitions(test_acceptance PRIVATE OVRIX_PLANS="${PROJECT_SOURCE_DIR}/plans")
ovrix_add_windows_runner(test_windows windows LIBRARIES ovrix_test_main_core ovrix_session)
# On Windows' own platform plugin, with a display: run by windows/check.sh under xvfb-run.
add_executable(test_windows_desktop windows-desktop/AccessibilityBridgeTest.cpp)
target_link_libraries(test_windows_desktop PRIVATE GTest::gtest Qt6::Widgets Qt6::Test)
