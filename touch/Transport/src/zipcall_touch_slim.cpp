// Generated from the interface description of Zipcall_Touch; the skeleton
// and this record describe the same 43 methods.
#include <stddef.h>

#include "transport/zipcall_touch.h"

namespace {

// Native form of the two-integer init record of AUE_Init.
struct Zipcall_Touch_AUE_INIT_PARAMS_NATIVE {
    int32_t numTxLine;
    int32_t numRxLine;
};

[[maybe_unused]] const Zipcall_Touch_Type kT_u8 = {1, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 1};
[[maybe_unused]] const Zipcall_Touch_Type kT_string = {static_cast<int32_t>(sizeof(const char*)),
                                                       {.seq = {&kT_u8, 0}},
                                                       ZT_SLIM_STRING,
                                                       static_cast<uint8_t>(alignof(const char*))};
[[maybe_unused]] const Zipcall_Touch_Type kT_handle = {8, {.prim = {0, 0}}, ZT_SLIM_OBJECT, 8};
[[maybe_unused]] const Zipcall_Touch_Type kT_i32 = {4, {.prim = {0, 1}}, ZT_SLIM_PRIMITIVE, 4};
const Zipcall_Touch_Type* const kM_KYT_OPEN_PARAMS[] = {&kT_i32};
const Zipcall_Touch_StructType kS_KYT_OPEN_PARAMS = {
    1, kM_KYT_OPEN_PARAMS, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_OPEN_PARAMS)), 4, 4, 4, 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_OPEN_PARAMS = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_OPEN_PARAMS)),
    {.st = {&kS_KYT_OPEN_PARAMS, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_OPEN_PARAMS))};
[[maybe_unused]] const Zipcall_Touch_Type kT_u32 = {4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4};
const Zipcall_Touch_Type* const kM_KYT_INIT_PARAMS[] = {&kT_i32};
const Zipcall_Touch_StructType kS_KYT_INIT_PARAMS = {
    1, kM_KYT_INIT_PARAMS, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INIT_PARAMS)), 4, 4, 4, 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_INIT_PARAMS = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INIT_PARAMS)),
    {.st = {&kS_KYT_INIT_PARAMS, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_INIT_PARAMS))};
[[maybe_unused]] const Zipcall_Touch_Type kT_seq_u8 = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    {.seq = {&kT_u8, 0}},
    ZT_SLIM_SEQUENCE,
    static_cast<uint8_t>(alignof(void*))};
[[maybe_unused]] const Zipcall_Touch_Type kT_STATUS = {4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4};
const Zipcall_Touch_Type* const kM_KYT_CONFIG_PARAMS[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_KYT_CONFIG_PARAMS = {
    1, kM_KYT_CONFIG_PARAMS, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS)), 4, 4, 4,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_CONFIG_PARAMS = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS)),
    {.st = {&kS_KYT_CONFIG_PARAMS, 0}},
    ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_CONFIG_PARAMS))};
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT_POINT[] = {
    &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT_POINT = {
    9,
    kM_KYT_TOUCH_OUTPUT_POINT,
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT)),
    36,
    4,
    36,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT_POINT = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT)),
    {.st = {&kS_KYT_TOUCH_OUTPUT_POINT, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT))};
[[maybe_unused]] const Zipcall_Touch_Type kT_arr10_POINT = {
    360, {.array = {&kT_KYT_TOUCH_OUTPUT_POINT, 10}}, ZT_SLIM_ARRAY, 4};
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT_FRAME[] = {&kT_u8, &kT_u8, &kT_i32,
                                                               &kT_arr10_POINT, &kT_u8};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT_FRAME = {
    5,
    kM_KYT_TOUCH_OUTPUT_FRAME,
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME)),
    372,
    4,
    372,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT_FRAME = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME)),
    {.st = {&kS_KYT_TOUCH_OUTPUT_FRAME, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME))};
[[maybe_unused]] const Zipcall_Touch_Type kT_arr5_FRAME = {
    1860, {.array = {&kT_KYT_TOUCH_OUTPUT_FRAME, 5}}, ZT_SLIM_ARRAY, 4};
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT[] = {&kT_i32, &kT_arr5_FRAME};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT = {
    2,
    kM_KYT_TOUCH_OUTPUT,
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT)),
    1864,
    4,
    1864,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT)),
    {.st = {&kS_KYT_TOUCH_OUTPUT, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT))};
const Zipcall_Touch_Type* const kM_KYT_TOUCH_INFO[] = {&kT_u32, &kT_KYT_TOUCH_OUTPUT};
const Zipcall_Touch_StructType kS_KYT_TOUCH_INFO = {
    2, kM_KYT_TOUCH_INFO, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_INFO)), 1868, 4, 1868,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_INFO = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_INFO)),
    {.st = {&kS_KYT_TOUCH_INFO, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_TOUCH_INFO))};
[[maybe_unused]] const Zipcall_Touch_Type kT_i16 = {2, {.prim = {0, 1}}, ZT_SLIM_PRIMITIVE, 2};
[[maybe_unused]] const Zipcall_Touch_Type kT_arr144_i16 = {
    288, {.array = {&kT_i16, 144}}, ZT_SLIM_ARRAY, 2};
[[maybe_unused]] const Zipcall_Touch_Type kT_arr128_i16 = {
    256, {.array = {&kT_i16, 128}}, ZT_SLIM_ARRAY, 2};
const Zipcall_Touch_Type* const kM_KYT_SENSOR_DATA[] = {&kT_arr144_i16, &kT_arr128_i16};
const Zipcall_Touch_StructType kS_KYT_SENSOR_DATA = {
    2, kM_KYT_SENSOR_DATA, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_SENSOR_DATA)), 544, 2, 544,
    2};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_SENSOR_DATA = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_SENSOR_DATA)),
    {.st = {&kS_KYT_SENSOR_DATA, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_SENSOR_DATA))};
const Zipcall_Touch_Type* const kM_KYT_EVENT[] = {&kT_u8, &kT_KYT_TOUCH_INFO, &kT_u8,
                                                  &kT_KYT_SENSOR_DATA};
const Zipcall_Touch_StructType kS_KYT_EVENT = {
    4, kM_KYT_EVENT, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_EVENT)), 2420, 4, 2420, 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_EVENT = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_EVENT)),
    {.st = {&kS_KYT_EVENT, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_EVENT))};
[[maybe_unused]] const Zipcall_Touch_Type kT_u64 = {8, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 8};
const Zipcall_Touch_Type* const kM_KYT_LOG_INFO[] = {&kT_u64, &kT_u32};
const Zipcall_Touch_StructType kS_KYT_LOG_INFO = {
    2, kM_KYT_LOG_INFO, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_INFO)), 16, 8, 16, 8};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_LOG_INFO = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_INFO)),
    {.st = {&kS_KYT_LOG_INFO, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_LOG_INFO))};
const Zipcall_Touch_Type* const kM_KYT_LOG_FLUSH_INFO[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_KYT_LOG_FLUSH_INFO = {
    1,
    kM_KYT_LOG_FLUSH_INFO,
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    4,
    4,
    4,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_LOG_FLUSH_INFO = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    {.st = {&kS_KYT_LOG_FLUSH_INFO, 0}},
    ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_LOG_FLUSH_INFO))};
[[maybe_unused]] const Zipcall_Touch_Type kT_u16 = {2, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 2};
[[maybe_unused]] const Zipcall_Touch_Type kT_seq_u16 = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    {.seq = {&kT_u16, 0}},
    ZT_SLIM_SEQUENCE,
    static_cast<uint8_t>(alignof(void*))};
[[maybe_unused]] const Zipcall_Touch_Type kT_seq_i32 = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    {.seq = {&kT_i32, 0}},
    ZT_SLIM_SEQUENCE,
    static_cast<uint8_t>(alignof(void*))};
[[maybe_unused]] const Zipcall_Touch_Type kT_EVENT_ID = {4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_USB_STATE = {4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_HDMI_STATE = {4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4};
const Zipcall_Touch_Type* const kM_KYT_INPUT_EVENT[] = {&kT_EVENT_ID, &kT_USB_STATE,
                                                        &kT_HDMI_STATE};
const Zipcall_Touch_StructType kS_KYT_INPUT_EVENT = {
    3, kM_KYT_INPUT_EVENT, static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INPUT_EVENT)), 12, 4, 12,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_INPUT_EVENT = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INPUT_EVENT)),
    {.st = {&kS_KYT_INPUT_EVENT, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_INPUT_EVENT))};
const Zipcall_Touch_Type* const kM_AUE_INTERFACE_VER[] = {&kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_AUE_INTERFACE_VER = {
    2, kM_AUE_INTERFACE_VER, static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INTERFACE_VER)), 8, 4, 8,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_INTERFACE_VER = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INTERFACE_VER)),
    {.st = {&kS_AUE_INTERFACE_VER, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_INTERFACE_VER))};
const Zipcall_Touch_Type* const kM_AUE_INIT_PARAMS[] = {&kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_AUE_INIT_PARAMS = {
    2,
    kM_AUE_INIT_PARAMS,
    static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE)),
    8,
    4,
    8,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_INIT_PARAMS = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE)),
    {.st = {&kS_AUE_INIT_PARAMS, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE))};
[[maybe_unused]] const Zipcall_Touch_Type kT_USE_CASE_ID = {4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4};
const Zipcall_Touch_Type* const kM_AUE_BUFFER_INFO[] = {&kT_u64, &kT_u32};
const Zipcall_Touch_StructType kS_AUE_BUFFER_INFO = {
    2, kM_AUE_BUFFER_INFO, static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_BUFFER_INFO)), 16, 8, 16,
    8};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_BUFFER_INFO = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_BUFFER_INFO)),
    {.st = {&kS_AUE_BUFFER_INFO, 0}},
    ZT_SLIM_STRUCTURE,
    static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_BUFFER_INFO))};
const Zipcall_Touch_Type* const kM_AUE_CONFIG_PARAMS[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_AUE_CONFIG_PARAMS = {
    1, kM_AUE_CONFIG_PARAMS, static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS)), 4, 4, 4,
    4};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_CONFIG_PARAMS = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS)),
    {.st = {&kS_AUE_CONFIG_PARAMS, 0}},
    ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
    static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_CONFIG_PARAMS))};
const Zipcall_Touch_Type* const kM_INTF_VERSIONS[] = {&kT_u16, &kT_u16, &kT_seq_u8};
const Zipcall_Touch_StructType kS_INTF_VERSIONS = {
    3, kM_INTF_VERSIONS, static_cast<int32_t>(sizeof(Zipcall_Touch_INTF_VERSIONS)), 8, 4, 8, 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_INTF_VERSIONS = {
    static_cast<int32_t>(sizeof(Zipcall_Touch_INTF_VERSIONS)),
    {.st = {&kS_INTF_VERSIONS, 0}},
    ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
    static_cast<uint8_t>(alignof(Zipcall_Touch_INTF_VERSIONS))};

const Zipcall_Touch_Parameter kP_0_0 = {{static_cast<int32_t>(sizeof(const char*)),
                                         {.seq = {&kT_u8, 0}},
                                         ZT_SLIM_STRING,
                                         static_cast<uint8_t>(alignof(const char*))},
                                        0,
                                        1};
const Zipcall_Touch_Parameter kP_0_1 = {{8, {.prim = {0, 0}}, ZT_SLIM_OBJECT, 8}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_0[] = {&kP_0_0, &kP_0_1};
const Zipcall_Touch_Method kMethod_0 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 1), 4, 0, 3, 2, kPs_0, 4, 1};
const Zipcall_Touch_Parameter kP_1_0 = {{8, {.prim = {0, 0}}, ZT_SLIM_OBJECT, 8}, 0, 1};
const Zipcall_Touch_Parameter* const kPs_1[] = {&kP_1_0};
const Zipcall_Touch_Method kMethod_1 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 0, 0, 1, 0), 0, 0, 1, 1, kPs_1, 1, 1};
const Zipcall_Touch_Parameter kP_2_0 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_OPEN_PARAMS)),
     {.st = {&kS_KYT_OPEN_PARAMS, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_OPEN_PARAMS))},
    3,
    1};
const Zipcall_Touch_Parameter kP_2_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_2[] = {&kP_2_0, &kP_2_1};
const Zipcall_Touch_Method kMethod_2 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 0, 1, 0, 0), 0, 8, 1, 2, kPs_2, 1, 4};
const Zipcall_Touch_Parameter kP_3_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_3_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INIT_PARAMS)),
     {.st = {&kS_KYT_INIT_PARAMS, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_INIT_PARAMS))},
    3,
    1};
const Zipcall_Touch_Parameter* const kPs_3[] = {&kP_3_0, &kP_3_1};
const Zipcall_Touch_Method kMethod_3 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 4, 2, 2, kPs_3, 4, 4};
const Zipcall_Touch_Parameter kP_4_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_4[] = {&kP_4_0};
const Zipcall_Touch_Method kMethod_4 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_4, 4, 1};
const Zipcall_Touch_Parameter kP_5_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_5[] = {&kP_5_0};
const Zipcall_Touch_Method kMethod_5 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_5, 4, 1};
const Zipcall_Touch_Parameter kP_6_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_6[] = {&kP_6_0};
const Zipcall_Touch_Method kMethod_6 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_6, 4, 1};
const Zipcall_Touch_Parameter kP_7_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_7_1 = {{4, {.prim = {0, 1}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_7[] = {&kP_7_0, &kP_7_1};
const Zipcall_Touch_Method kMethod_7 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 4, 2, 2, kPs_7, 4, 4};
const Zipcall_Touch_Parameter kP_8_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_8_1 = {{4, {.prim = {0, 1}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_8[] = {&kP_8_0, &kP_8_1};
const Zipcall_Touch_Method kMethod_8 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 2, kPs_8, 4, 1};
const Zipcall_Touch_Parameter kP_9_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_9_1 = {{1, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 1}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_9[] = {&kP_9_0, &kP_9_1};
const Zipcall_Touch_Method kMethod_9 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 5, 0, 1, 2, kPs_9, 4, 1};
const Zipcall_Touch_Parameter kP_10_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_10_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter kP_10_2 = {{4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_10[] = {&kP_10_0, &kP_10_1, &kP_10_2};
const Zipcall_Touch_Method kMethod_10 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0), 8, 4, 3, 3, kPs_10, 4, 4};
const Zipcall_Touch_Parameter kP_11_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_11_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS)),
     {.st = {&kS_KYT_CONFIG_PARAMS, 0}},
     ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
     static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_CONFIG_PARAMS))},
    0,
    1};
const Zipcall_Touch_Parameter kP_11_2 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_11[] = {&kP_11_0, &kP_11_1, &kP_11_2};
const Zipcall_Touch_Method kMethod_11 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0), 8, 4, 3, 3, kPs_11, 4, 4};
const Zipcall_Touch_Parameter kP_12_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_12_1 = {{static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_EVENT)),
                                          {.st = {&kS_KYT_EVENT, 0}},
                                          ZT_SLIM_STRUCTURE,
                                          static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_EVENT))},
                                         3,
                                         1};
const Zipcall_Touch_Parameter kP_12_2 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_INFO)),
     {.st = {&kS_KYT_LOG_INFO, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_LOG_INFO))},
    3,
    1};
const Zipcall_Touch_Parameter* const kPs_12[] = {&kP_12_0, &kP_12_1, &kP_12_2};
const Zipcall_Touch_Method kMethod_12 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 2440, 2, 3, kPs_12, 4, 8};
const Zipcall_Touch_Parameter kP_13_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_13[] = {&kP_13_0};
const Zipcall_Touch_Method kMethod_13 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_13, 4, 1};
const Zipcall_Touch_Parameter kP_14_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_14_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.st = {&kS_KYT_LOG_FLUSH_INFO, 0}},
     ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
     static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_LOG_FLUSH_INFO))},
    1,
    1};
const Zipcall_Touch_Parameter* const kPs_14[] = {&kP_14_0, &kP_14_1};
const Zipcall_Touch_Method kMethod_14 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 8, 0, 2, 2, kPs_14, 4, 1};
const Zipcall_Touch_Parameter kP_15_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_15_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter* const kPs_15[] = {&kP_15_0, &kP_15_1};
const Zipcall_Touch_Method kMethod_15 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 8, 0, 2, 2, kPs_15, 4, 1};
const Zipcall_Touch_Parameter kP_16_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_16_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_16[] = {&kP_16_0, &kP_16_1};
const Zipcall_Touch_Method kMethod_16 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 2, kPs_16, 4, 1};
const Zipcall_Touch_Parameter kP_17_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_17_1 = {{2, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 2}, 0, 0};
const Zipcall_Touch_Parameter kP_17_2 = {{2, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 2}, 0, 0};
const Zipcall_Touch_Parameter kP_17_3 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u16, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter* const kPs_17[] = {&kP_17_0, &kP_17_1, &kP_17_2, &kP_17_3};
const Zipcall_Touch_Method kMethod_17 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 12, 0, 2, 4, kPs_17, 4, 1};
const Zipcall_Touch_Parameter kP_18_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_18_1 = {{2, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 2}, 0, 0};
const Zipcall_Touch_Parameter kP_18_2 = {{2, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 2}, 0, 0};
const Zipcall_Touch_Parameter kP_18_3 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u16, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter* const kPs_18[] = {&kP_18_0, &kP_18_1, &kP_18_2, &kP_18_3};
const Zipcall_Touch_Method kMethod_18 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 12, 0, 2, 4, kPs_18, 4, 1};
const Zipcall_Touch_Parameter kP_19_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_19_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter kP_19_2 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_i32, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter kP_19_3 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter kP_19_4 = {{1, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 1}, 0, 0};
const Zipcall_Touch_Parameter kP_19_5 = {{4, {.prim = {0, 1}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter kP_19_6 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_19[] = {&kP_19_0, &kP_19_1, &kP_19_2, &kP_19_3,
                                                 &kP_19_4, &kP_19_5, &kP_19_6};
const Zipcall_Touch_Method kMethod_19 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 3, 2, 0, 0), 17, 8, 5, 7, kPs_19, 4, 4};
const Zipcall_Touch_Parameter kP_20_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_20_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INPUT_EVENT)),
     {.st = {&kS_KYT_INPUT_EVENT, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_KYT_INPUT_EVENT))},
    0,
    1};
const Zipcall_Touch_Parameter* const kPs_20[] = {&kP_20_0, &kP_20_1};
const Zipcall_Touch_Method kMethod_20 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 16, 0, 1, 2, kPs_20, 4, 1};
const Zipcall_Touch_Parameter kP_21_0 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INTERFACE_VER)),
     {.st = {&kS_AUE_INTERFACE_VER, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_INTERFACE_VER))},
    0,
    1};
const Zipcall_Touch_Parameter kP_21_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_21_2 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_21[] = {&kP_21_0, &kP_21_1, &kP_21_2};
const Zipcall_Touch_Method kMethod_21 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 12, 4, 2, 3, kPs_21, 4, 4};
const Zipcall_Touch_Parameter kP_22_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_22[] = {&kP_22_0};
const Zipcall_Touch_Method kMethod_22 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_22, 4, 1};
const Zipcall_Touch_Parameter kP_23_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_23_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE)),
     {.st = {&kS_AUE_INIT_PARAMS, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE))},
    0,
    1};
const Zipcall_Touch_Parameter* const kPs_23[] = {&kP_23_0, &kP_23_1};
const Zipcall_Touch_Method kMethod_23 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 12, 0, 1, 2, kPs_23, 4, 1};
const Zipcall_Touch_Parameter kP_24_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_24[] = {&kP_24_0};
const Zipcall_Touch_Method kMethod_24 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_24, 4, 1};
const Zipcall_Touch_Parameter kP_25_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_25_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_25_2 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter kP_25_3 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter kP_25_4 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_BUFFER_INFO)),
     {.st = {&kS_AUE_BUFFER_INFO, 0}},
     ZT_SLIM_STRUCTURE,
     static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_BUFFER_INFO))},
    3,
    1};
const Zipcall_Touch_Parameter* const kPs_25[] = {&kP_25_0, &kP_25_1, &kP_25_2, &kP_25_3, &kP_25_4};
const Zipcall_Touch_Method kMethod_25 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0), 12, 24, 3, 5, kPs_25, 4, 8};
const Zipcall_Touch_Parameter kP_26_0 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter* const kPs_26[] = {&kP_26_0};
const Zipcall_Touch_Method kMethod_26 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 0, 2, 1, kPs_26, 4, 1};
const Zipcall_Touch_Parameter kP_27_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_ENUM, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_27_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_27_2 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS)),
     {.st = {&kS_AUE_CONFIG_PARAMS, 0}},
     ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
     static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_CONFIG_PARAMS))},
    0,
    1};
const Zipcall_Touch_Parameter kP_27_3 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_27[] = {&kP_27_0, &kP_27_1, &kP_27_2, &kP_27_3};
const Zipcall_Touch_Method kMethod_27 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0), 12, 4, 3, 4, kPs_27, 4, 4};
const Zipcall_Touch_Parameter kP_28_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_28[] = {&kP_28_0};
const Zipcall_Touch_Method kMethod_28 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, 1, kPs_28, 4, 1};
const Zipcall_Touch_Parameter kP_29_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_29_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter kP_29_2 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter kP_29_3 = {{8, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 8}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_29[] = {&kP_29_0, &kP_29_1, &kP_29_2, &kP_29_3};
const Zipcall_Touch_Method kMethod_29 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 16, 2, 4, kPs_29, 4, 8};
const Zipcall_Touch_Parameter kP_30_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_30_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter kP_30_2 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_30[] = {&kP_30_0, &kP_30_1, &kP_30_2};
const Zipcall_Touch_Method kMethod_30 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 12, 0, 2, 3, kPs_30, 4, 1};
const Zipcall_Touch_Parameter kP_31_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_31[] = {&kP_31_0};
const Zipcall_Touch_Method kMethod_31 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 1, kPs_31, 4, 1};
const Zipcall_Touch_Parameter kP_32_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_32[] = {&kP_32_0};
const Zipcall_Touch_Method kMethod_32 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 1, kPs_32, 4, 1};
const Zipcall_Touch_Parameter kP_33_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_33_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS)),
     {.st = {&kS_AUE_CONFIG_PARAMS, 0}},
     ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
     static_cast<uint8_t>(alignof(Zipcall_Touch_AUE_CONFIG_PARAMS))},
    0,
    1};
const Zipcall_Touch_Parameter* const kPs_33[] = {&kP_33_0, &kP_33_1};
const Zipcall_Touch_Method kMethod_33 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 12, 0, 2, 2, kPs_33, 4, 1};
const Zipcall_Touch_Parameter kP_34_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_34_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter kP_34_2 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter kP_34_3 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_34[] = {&kP_34_0, &kP_34_1, &kP_34_2, &kP_34_3};
const Zipcall_Touch_Method kMethod_34 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 2, 0, 0), 16, 4, 4, 4, kPs_34, 4, 4};
const Zipcall_Touch_Parameter kP_35_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_35[] = {&kP_35_0};
const Zipcall_Touch_Method kMethod_35 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 1, kPs_35, 4, 1};
const Zipcall_Touch_Parameter kP_36_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_36[] = {&kP_36_0};
const Zipcall_Touch_Method kMethod_36 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 1, kPs_36, 4, 1};
const Zipcall_Touch_Parameter kP_37_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_37[] = {&kP_37_0};
const Zipcall_Touch_Method kMethod_37 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, 1, kPs_37, 4, 1};
const Zipcall_Touch_Parameter kP_38_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_38_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_38_2 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    1,
    1};
const Zipcall_Touch_Parameter* const kPs_38[] = {&kP_38_0, &kP_38_1, &kP_38_2};
const Zipcall_Touch_Method kMethod_38 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 16, 0, 2, 3, kPs_38, 4, 1};
const Zipcall_Touch_Parameter kP_39_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_39_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_39[] = {&kP_39_0, &kP_39_1};
const Zipcall_Touch_Method kMethod_39 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 12, 0, 1, 2, kPs_39, 4, 1};
const Zipcall_Touch_Parameter kP_40_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_40_1 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter* const kPs_40[] = {&kP_40_0, &kP_40_1};
const Zipcall_Touch_Method kMethod_40 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 12, 0, 1, 2, kPs_40, 4, 1};
const Zipcall_Touch_Parameter kP_41_0 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 0, 0};
const Zipcall_Touch_Parameter kP_41_1 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
     {.seq = {&kT_u8, 0}},
     ZT_SLIM_SEQUENCE,
     static_cast<uint8_t>(alignof(void*))},
    0,
    1};
const Zipcall_Touch_Parameter kP_41_2 = {{4, {.prim = {0, 0}}, ZT_SLIM_PRIMITIVE, 4}, 3, 1};
const Zipcall_Touch_Parameter* const kPs_41[] = {&kP_41_0, &kP_41_1, &kP_41_2};
const Zipcall_Touch_Method kMethod_41 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0), 12, 4, 3, 3, kPs_41, 4, 4};
const Zipcall_Touch_Parameter kP_42_0 = {
    {static_cast<int32_t>(sizeof(Zipcall_Touch_INTF_VERSIONS)),
     {.st = {&kS_INTF_VERSIONS, 0}},
     ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES,
     static_cast<uint8_t>(alignof(Zipcall_Touch_INTF_VERSIONS))},
    3,
    1};
const Zipcall_Touch_Parameter* const kPs_42[] = {&kP_42_0};
const Zipcall_Touch_Method kMethod_42 = {
    ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0), 8, 4, 3, 1, kPs_42, 4, 2};

const Zipcall_Touch_Method* const kMethods[] = {
    &kMethod_0,  &kMethod_1,  &kMethod_2,  &kMethod_3,  &kMethod_4,  &kMethod_5,  &kMethod_6,
    &kMethod_7,  &kMethod_8,  &kMethod_9,  &kMethod_10, &kMethod_11, &kMethod_12, &kMethod_13,
    &kMethod_14, &kMethod_15, &kMethod_16, &kMethod_17, &kMethod_18, &kMethod_19, &kMethod_20,
    &kMethod_21, &kMethod_22, &kMethod_23, &kMethod_24, &kMethod_25, &kMethod_26, &kMethod_27,
    &kMethod_28, &kMethod_29, &kMethod_30, &kMethod_31, &kMethod_32, &kMethod_33, &kMethod_34,
    &kMethod_35, &kMethod_36, &kMethod_37, &kMethod_38, &kMethod_39, &kMethod_40, &kMethod_41,
    &kMethod_42};

const uint16_t kMethodStringArray[] = {0,   3,   5,   9,   13,  15,  17,  19,  22,  25,  28,
                                       32,  37,  67,  69,  73,  76,  79,  84,  89,  97,  103,
                                       109, 111, 116, 118, 126, 128, 134, 136, 141, 145, 147,
                                       149, 153, 158, 160, 162, 164, 168, 171, 174, 178};

const uint16_t kMethodStrings[] = {
    0,    5,    9,    11,   9,    17,   29,   40,   46,   52,   61,   66,   46,   77,   61,   88,
    61,   98,   61,   107,  61,   125,  139,  154,  159,  168,  61,   186,  200,  61,   222,  233,
    237,  61,   251,  265,  222,  284,  61,   302,  314,  323,  339,  351,  370,  382,  401,  416,
    424,  437,  441,  453,  462,  468,  480,  489,  498,  501,  514,  517,  519,  521,  529,  535,
    541,  553,  568,  573,  61,   586,  154,  314,  599,  604,  154,  625,  634,  61,   645,  658,
    154,  679,  694,  704,  715,  154,  737,  753,  764,  776,  792,  797,  805,  810,  817,  829,
    836,  847,  792,  865,  877,  885,  894,  904,  916,  927,  934,  529,  535,  941,  934,  954,
    934,  963,  978,  988,  998,  934,  1009, 934,  1022, 1028, 1038, 1044, 1053, 1069, 1081, 1097,
    1102, 1022, 934,  222,  1113, 222,  1121, 1134, 1140, 1134, 1159, 1169, 1178, 1194, 1134, 1209,
    1169, 1222, 1134, 1240, 1134, 1257, 1134, 222,  222,  1272, 1134, 1288, 1209, 1298, 1308, 1134,
    1324, 1134, 1339, 1134, 1355, 1134, 1371, 1209, 1381, 1134, 1371, 1401, 1134, 1371, 1420, 1134,
    1436, 1298, 1448, 1464, 1477, 1484, 1496,
};

const char kStrings[] =
    "open\0"
    "uri\0"
    "h\0"
    "close\0"
    "KYT_OpenSys\0"
    "pOpenParam\0"
    "ppDtf\0"
    "dummy\0"
    "KYT_Init\0"
    "pDtf\0"
    "pInitParam\0"
    "KYT_DeInit\0"
    "KYT_Start\0"
    "KYT_Stop\0"
    "KYT_GetLogBufSize\0"
    "pBufSizeTotal\0"
    "KYT_SetLogMask\0"
    "pKyt\0"
    "nLogMask\0"
    "KYT_ToggleLogging\0"
    "enableLogging\0"
    "KYT_GetConfigProperty\0"
    "pConfigPkt\0"
    "ret\0"
    "KYT_SetParams\0"
    "pConfigParams\0"
    "nSubPktErrorBitmap\0"
    "KYT_GetTouchEvent\0"
    "pTouchEvent\0"
    "pLogInfo\0"
    "sLogInfoPresent\0"
    "sTouchEvent\0"
    "sSensorDataPresent\0"
    "sSensorData\0"
    "nLogBufferAppsAddr\0"
    "nLogBufferSize\0"
    "frameID\0"
    "sTouchOutput\0"
    "ROI\0"
    "accelBuffer\0"
    "numFrame\0"
    "frame\0"
    "isDropFrame\0"
    "hasTouch\0"
    "numTouch\0"
    "pt\0"
    "buttonStatus\0"
    "id\0"
    "x\0"
    "y\0"
    "bStylus\0"
    "major\0"
    "minor\0"
    "orientation\0"
    "hasOrientation\0"
    "area\0"
    "KYT_CloseSys\0"
    "KYT_FlushLog\0"
    "pLog\0"
    "KYT_DownloadFirmware\0"
    "fw_image\0"
    "KYT_SetTTW\0"
    "AUE_TTW_MASK\0"
    "KYT_Debug_ReadAfeReg\0"
    "nReadStartAddr\0"
    "nReadSize\0"
    "readBuffer\0"
    "KYT_Debug_WriteAfeReg\0"
    "nWriteStartAddr\0"
    "nWriteSize\0"
    "writeBuffer\0"
    "KYT_SendCommand\0"
    "pKYT\0"
    "command\0"
    "args\0"
    "output\0"
    "accessLevel\0"
    "result\0"
    "outputUsed\0"
    "KYT_SetInputEvent\0"
    "pInputEvent\0"
    "eventId\0"
    "usbState\0"
    "hdmiState\0"
    "AUE_OpenSys\0"
    "sAueInfVer\0"
    "kytHdl\0"
    "aueHdl\0"
    "AUE_CloseSys\0"
    "AUE_Init\0"
    "sAueInitParams\0"
    "numTxLine\0"
    "numRxLine\0"
    "AUE_DeInit\0"
    "AUE_GetEvent\0"
    "nUcId\0"
    "pAueEvent\0"
    "pUcId\0"
    "pBufInfo\0"
    "nBufferAppsAddr\0"
    "nBufferSize\0"
    "AUE_FlushBuffer\0"
    "pBuf\0"
    "AUE_UcInit\0"
    "ppUcHdl\0"
    "AUE_UcDeInit\0"
    "ucHdl\0"
    "AUE_UcGetModelInfo\0"
    "modelSize\0"
    "modelCnt\0"
    "modelBufferAddr\0"
    "AUE_UcSetModel\0"
    "pModelBuffer\0"
    "AUE_UcStartDetect\0"
    "AUE_UcStopDetect\0"
    "AUE_UcSetParam\0"
    "AUE_UcAddSymbol\0"
    "pTrngData\0"
    "pSymbolId\0"
    "AUE_UcStartTrng\0"
    "AUE_UcStopTrng\0"
    "AUE_UcResetTrng\0"
    "AUE_UcDelSymbol\0"
    "nSymbolId\0"
    "AUE_UcDisableSymbol\0"
    "AUE_UcEnableSymbol\0"
    "AUE_UcTrySymbol\0"
    "pDetectData\0"
    "GetIntfVersions\0"
    "pIntfVerInfo\0"
    "nMagic\0"
    "nNumOfItems\0"
    "pVerBuf\0";

}  // namespace

extern "C" ZIPCALL_TOUCH_EXPORT const Zipcall_Touch_Interface Zipcall_Touch_slim = {
    43, kMethods, 0, nullptr, kMethodStringArray, kMethodStrings, kStrings};
