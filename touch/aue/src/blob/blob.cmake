# The blob use case's sources and private headers. The gesture engine's
# component builds them with its own sources; touch_aue_blob builds them on
# their own for the tests of the detector and the classifiers.
set(aue_blob_dir ${CMAKE_CURRENT_LIST_DIR})
set(aue_blob_sources
  ${aue_blob_dir}/mfd.cpp
  ${aue_blob_dir}/mfd_bounding_box.cpp
  ${aue_blob_dir}/blob_motion_classifier.cpp
  ${aue_blob_dir}/blob_gesture_classifier.cpp
  ${aue_blob_dir}/blob_controller.cpp
  ${aue_blob_dir}/blob_use_case.cpp)

add_library(touch_aue_blob OBJECT ${aue_blob_sources})
target_include_directories(touch_aue_blob PUBLIC ${aue_blob_dir})
target_link_libraries(touch_aue_blob PUBLIC touch_aue_headers touch_common_headers touch_osal_headers)
target_compile_options(touch_aue_blob PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)

# The private headers alone, for programs that link the whole engine.
add_library(touch_aue_blob_headers INTERFACE)
target_include_directories(touch_aue_blob_headers INTERFACE ${aue_blob_dir})
target_link_libraries(touch_aue_blob_headers INTERFACE touch_aue_headers touch_common_headers touch_osal_headers)
