# The desktop window (on X through Xlib, its frame shared with the server) and sound (SDL2):
# the plat_display library, the window demo, the Xvfb test's extras and the window benchmark.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The drawing library links X's core and its shared-memory extension already.
pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11 xext)
# Desktop notifications go to the session bus's notification service through GIO.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

# SDL (with the sound servers and the window system's parts it links) is not linked: the
# sound code loads it when it first calls into it (DesktopLibraries.cpp), so a program that
# plays no sound never maps it. Its headers only.
add_library(desktop_sdl_headers INTERFACE)
target_include_directories(desktop_sdl_headers SYSTEM INTERFACE ${SDL2_INCLUDE_DIRS})
target_compile_options(desktop_sdl_headers INTERFACE ${SDL2_CFLAGS_OTHER})

# A back end only the program uses: not part of `plat`, so the libraries and their tests stay
# headless.
tuka_area(plat_display DIRS platform/display PUBLIC plat_map plat_audio plat_device desktop_sdl_headers
  PRIVATE PkgConfig::GIO PkgConfig::XLIB ${CMAKE_DL_LIBS})
# The window system's headers define macros (None, Bool, Status) that must not reach the other
# files of a batch.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/platform/display/XWindow.cpp"
  TARGET_DIRECTORY plat_display PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# A small screen (bar, menu button, text field, list) in the window, for the Xvfb test and
# the benchmark until the client's own program opens the window.
add_library(window_demo_scene STATIC tools/window-demo/DemoScene.cpp)
target_include_directories(window_demo_scene PUBLIC "${CMAKE_SOURCE_DIR}/tools/window-demo")
target_link_libraries(window_demo_scene PUBLIC plat_display plat_sdk PRIVATE tuka_options)
add_executable(window_demo tools/window-demo/main.cpp)
target_link_libraries(window_demo PRIVATE window_demo_scene tuka_options)

if(TARGET test_platform_display)
  target_link_libraries(test_platform_display PRIVATE window_demo_scene)
  target_compile_definitions(test_platform_display PRIVATE "TUKA_WINDOW_DEMO=\"$<TARGET_FILE:window_demo>\"")
  add_dependencies(test_platform_display window_demo)
  # The tests that send X events define X's macros: each compiles on its own.
  target_link_libraries(test_platform_display PRIVATE PkgConfig::XLIB)
  foreach(test Alert Paste Scroll)
    set_source_files_properties("${CMAKE_SOURCE_DIR}/tests/platform/display/DesktopWindow${test}_xvfb_test.cpp"
      TARGET_DIRECTORY test_platform_display PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endif()
if(TARGET bench_window_display)
  target_link_libraries(bench_window_display PRIVATE window_demo_scene)
  target_compile_definitions(bench_window_display PRIVATE "TUKA_WINDOW_DEMO=\"$<TARGET_FILE:window_demo>\"")
  add_dependencies(bench_window_display window_demo)
endif()

if(TARGET tuka)
  target_link_libraries(tuka PRIVATE plat_display)
endif()
if(TARGET bench_frame_check)
  target_link_libraries(bench_frame_check PRIVATE plat_display)
endif()
if(TARGET bench_picker_window)
  # The picker in the window, clicked through X, against the dev server.
  target_link_libraries(bench_picker_window PRIVATE plat_display devserver_lib PkgConfig::XLIB)
endif()
if(TARGET bench_home_presses)
  # The client's home screen in the window, pressed through X, against the dev server.
  target_link_libraries(bench_home_presses PRIVATE plat_display PkgConfig::XLIB)
endif()
