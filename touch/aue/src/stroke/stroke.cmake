# Stroke scoring, model store and symbol training of the gesture engine. The
# component globs these sources; this adds their private headers for the tests.
add_library(touch_aue_stroke_headers INTERFACE)
target_include_directories(touch_aue_stroke_headers INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(touch_aue_stroke_headers INTERFACE touch_aue_headers touch_common_headers
                      touch_osal_headers)
