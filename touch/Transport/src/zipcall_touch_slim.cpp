// The interface description record of Zipcall_Touch, written by hand from
// the method table the skeleton implements: the same 43 methods, their
// parameters, types and names. Keep it in step with the skeleton.
#include <stddef.h>

#include "transport/zipcall_touch.h"

namespace {

// Types of the description: a scalar (primitive, enum or object) aligned to
// its size, a sequence of unbounded length, an array and a structure.
constexpr Zipcall_Touch_Type scalar_type(uint8_t kind, int32_t size, uint32_t isSigned) {
    return {.nativeSize = size,
            .param = {.prim = {.isFloat = 0, .isSigned = isSigned}},
            .type = kind,
            .nativeAlignment = static_cast<uint8_t>(size)};
}
constexpr Zipcall_Touch_Type seq_type(uint8_t kind, const Zipcall_Touch_Type* elem, size_t size,
                                      size_t align) {
    return {.nativeSize = static_cast<int32_t>(size),
            .param = {.seq = {.seqType = elem, .nMaxLen = 0}},
            .type = kind,
            .nativeAlignment = static_cast<uint8_t>(align)};
}
constexpr Zipcall_Touch_Type array_type(const Zipcall_Touch_Type* elem, int32_t count, size_t size,
                                        size_t align) {
    return {.nativeSize = static_cast<int32_t>(size),
            .param = {.array = {.arrayType = elem, .nItems = count}},
            .type = ZT_SLIM_ARRAY,
            .nativeAlignment = static_cast<uint8_t>(align)};
}
constexpr Zipcall_Touch_Type struct_type(uint8_t kind, const Zipcall_Touch_StructType* st,
                                         size_t size, size_t align) {
    return {.nativeSize = static_cast<int32_t>(size),
            .param = {.st = {.structType = st, .unused = 0}},
            .type = kind,
            .nativeAlignment = static_cast<uint8_t>(align)};
}

// Native form of the two-integer init record of AUE_Init.
struct Zipcall_Touch_AUE_INIT_PARAMS_NATIVE {
    int32_t numTxLine;
    int32_t numRxLine;
};

[[maybe_unused]] const Zipcall_Touch_Type kT_u8 = scalar_type(ZT_SLIM_PRIMITIVE, 1, 0);
[[maybe_unused]] const Zipcall_Touch_Type kT_string =
    seq_type(ZT_SLIM_STRING, &kT_u8, sizeof(const char*), alignof(const char*));
[[maybe_unused]] const Zipcall_Touch_Type kT_handle = scalar_type(ZT_SLIM_OBJECT, 8, 0);
[[maybe_unused]] const Zipcall_Touch_Type kT_i32 = scalar_type(ZT_SLIM_PRIMITIVE, 4, 1);
const Zipcall_Touch_Type* const kM_KYT_OPEN_PARAMS[] = {&kT_i32};
const Zipcall_Touch_StructType kS_KYT_OPEN_PARAMS = {
    .nMembers = 1,
    .members = kM_KYT_OPEN_PARAMS,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_OPEN_PARAMS)),
    .inSize = 4,
    .inAlignment = 4,
    .routSize = 4,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_OPEN_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_OPEN_PARAMS, sizeof(Zipcall_Touch_KYT_OPEN_PARAMS),
                alignof(Zipcall_Touch_KYT_OPEN_PARAMS));
[[maybe_unused]] const Zipcall_Touch_Type kT_u32 = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0);
const Zipcall_Touch_Type* const kM_KYT_INIT_PARAMS[] = {&kT_i32};
const Zipcall_Touch_StructType kS_KYT_INIT_PARAMS = {
    .nMembers = 1,
    .members = kM_KYT_INIT_PARAMS,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INIT_PARAMS)),
    .inSize = 4,
    .inAlignment = 4,
    .routSize = 4,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_INIT_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_INIT_PARAMS, sizeof(Zipcall_Touch_KYT_INIT_PARAMS),
                alignof(Zipcall_Touch_KYT_INIT_PARAMS));
[[maybe_unused]] const Zipcall_Touch_Type kT_seq_u8 =
    seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(void*));
[[maybe_unused]] const Zipcall_Touch_Type kT_STATUS = scalar_type(ZT_SLIM_ENUM, 4, 0);
const Zipcall_Touch_Type* const kM_KYT_CONFIG_PARAMS[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_KYT_CONFIG_PARAMS = {
    .nMembers = 1,
    .members = kM_KYT_CONFIG_PARAMS,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS)),
    .inSize = 4,
    .inAlignment = 4,
    .routSize = 4,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_CONFIG_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_CONFIG_PARAMS,
                sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS), alignof(Zipcall_Touch_KYT_CONFIG_PARAMS));
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT_POINT[] = {
    &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT_POINT = {
    .nMembers = 9,
    .members = kM_KYT_TOUCH_OUTPUT_POINT,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT)),
    .inSize = 36,
    .inAlignment = 4,
    .routSize = 36,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT_POINT = struct_type(
    ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_OUTPUT_POINT, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT),
    alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT));
[[maybe_unused]] const Zipcall_Touch_Type kT_arr10_POINT =
    array_type(&kT_KYT_TOUCH_OUTPUT_POINT, 10, 360, 4);
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT_FRAME[] = {&kT_u8, &kT_u8, &kT_i32,
                                                               &kT_arr10_POINT, &kT_u8};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT_FRAME = {
    .nMembers = 5,
    .members = kM_KYT_TOUCH_OUTPUT_FRAME,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME)),
    .inSize = 372,
    .inAlignment = 4,
    .routSize = 372,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT_FRAME = struct_type(
    ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_OUTPUT_FRAME, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME),
    alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME));
[[maybe_unused]] const Zipcall_Touch_Type kT_arr5_FRAME =
    array_type(&kT_KYT_TOUCH_OUTPUT_FRAME, 5, 1860, 4);
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT[] = {&kT_i32, &kT_arr5_FRAME};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT = {
    .nMembers = 2,
    .members = kM_KYT_TOUCH_OUTPUT,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT)),
    .inSize = 1864,
    .inAlignment = 4,
    .routSize = 1864,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_OUTPUT, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT),
                alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT));
const Zipcall_Touch_Type* const kM_KYT_TOUCH_INFO[] = {&kT_u32, &kT_KYT_TOUCH_OUTPUT};
const Zipcall_Touch_StructType kS_KYT_TOUCH_INFO = {
    .nMembers = 2,
    .members = kM_KYT_TOUCH_INFO,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_TOUCH_INFO)),
    .inSize = 1868,
    .inAlignment = 4,
    .routSize = 1868,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_TOUCH_INFO =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_INFO, sizeof(Zipcall_Touch_KYT_TOUCH_INFO),
                alignof(Zipcall_Touch_KYT_TOUCH_INFO));
[[maybe_unused]] const Zipcall_Touch_Type kT_i16 = scalar_type(ZT_SLIM_PRIMITIVE, 2, 1);
[[maybe_unused]] const Zipcall_Touch_Type kT_arr144_i16 = array_type(&kT_i16, 144, 288, 2);
[[maybe_unused]] const Zipcall_Touch_Type kT_arr128_i16 = array_type(&kT_i16, 128, 256, 2);
const Zipcall_Touch_Type* const kM_KYT_SENSOR_DATA[] = {&kT_arr144_i16, &kT_arr128_i16};
const Zipcall_Touch_StructType kS_KYT_SENSOR_DATA = {
    .nMembers = 2,
    .members = kM_KYT_SENSOR_DATA,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_SENSOR_DATA)),
    .inSize = 544,
    .inAlignment = 2,
    .routSize = 544,
    .routAlignment = 2};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_SENSOR_DATA =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_SENSOR_DATA, sizeof(Zipcall_Touch_KYT_SENSOR_DATA),
                alignof(Zipcall_Touch_KYT_SENSOR_DATA));
const Zipcall_Touch_Type* const kM_KYT_EVENT[] = {&kT_u8, &kT_KYT_TOUCH_INFO, &kT_u8,
                                                  &kT_KYT_SENSOR_DATA};
const Zipcall_Touch_StructType kS_KYT_EVENT = {
    .nMembers = 4,
    .members = kM_KYT_EVENT,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_EVENT)),
    .inSize = 2420,
    .inAlignment = 4,
    .routSize = 2420,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_EVENT =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_EVENT, sizeof(Zipcall_Touch_KYT_EVENT),
                alignof(Zipcall_Touch_KYT_EVENT));
[[maybe_unused]] const Zipcall_Touch_Type kT_u64 = scalar_type(ZT_SLIM_PRIMITIVE, 8, 0);
const Zipcall_Touch_Type* const kM_KYT_LOG_INFO[] = {&kT_u64, &kT_u32};
const Zipcall_Touch_StructType kS_KYT_LOG_INFO = {
    .nMembers = 2,
    .members = kM_KYT_LOG_INFO,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_INFO)),
    .inSize = 16,
    .inAlignment = 8,
    .routSize = 16,
    .routAlignment = 8};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_LOG_INFO =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_LOG_INFO, sizeof(Zipcall_Touch_KYT_LOG_INFO),
                alignof(Zipcall_Touch_KYT_LOG_INFO));
const Zipcall_Touch_Type* const kM_KYT_LOG_FLUSH_INFO[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_KYT_LOG_FLUSH_INFO = {
    .nMembers = 1,
    .members = kM_KYT_LOG_FLUSH_INFO,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    .inSize = 4,
    .inAlignment = 4,
    .routSize = 4,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_LOG_FLUSH_INFO = struct_type(
    ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_LOG_FLUSH_INFO,
    sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(Zipcall_Touch_KYT_LOG_FLUSH_INFO));
[[maybe_unused]] const Zipcall_Touch_Type kT_u16 = scalar_type(ZT_SLIM_PRIMITIVE, 2, 0);
[[maybe_unused]] const Zipcall_Touch_Type kT_seq_u16 =
    seq_type(ZT_SLIM_SEQUENCE, &kT_u16, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(void*));
[[maybe_unused]] const Zipcall_Touch_Type kT_seq_i32 =
    seq_type(ZT_SLIM_SEQUENCE, &kT_i32, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(void*));
[[maybe_unused]] const Zipcall_Touch_Type kT_EVENT_ID = scalar_type(ZT_SLIM_ENUM, 4, 0);
[[maybe_unused]] const Zipcall_Touch_Type kT_USB_STATE = scalar_type(ZT_SLIM_ENUM, 4, 0);
[[maybe_unused]] const Zipcall_Touch_Type kT_HDMI_STATE = scalar_type(ZT_SLIM_ENUM, 4, 0);
const Zipcall_Touch_Type* const kM_KYT_INPUT_EVENT[] = {&kT_EVENT_ID, &kT_USB_STATE,
                                                        &kT_HDMI_STATE};
const Zipcall_Touch_StructType kS_KYT_INPUT_EVENT = {
    .nMembers = 3,
    .members = kM_KYT_INPUT_EVENT,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_KYT_INPUT_EVENT)),
    .inSize = 12,
    .inAlignment = 4,
    .routSize = 12,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_KYT_INPUT_EVENT =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_INPUT_EVENT, sizeof(Zipcall_Touch_KYT_INPUT_EVENT),
                alignof(Zipcall_Touch_KYT_INPUT_EVENT));
const Zipcall_Touch_Type* const kM_AUE_INTERFACE_VER[] = {&kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_AUE_INTERFACE_VER = {
    .nMembers = 2,
    .members = kM_AUE_INTERFACE_VER,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INTERFACE_VER)),
    .inSize = 8,
    .inAlignment = 4,
    .routSize = 8,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_INTERFACE_VER =
    struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_INTERFACE_VER, sizeof(Zipcall_Touch_AUE_INTERFACE_VER),
                alignof(Zipcall_Touch_AUE_INTERFACE_VER));
const Zipcall_Touch_Type* const kM_AUE_INIT_PARAMS[] = {&kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_AUE_INIT_PARAMS = {
    .nMembers = 2,
    .members = kM_AUE_INIT_PARAMS,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE)),
    .inSize = 8,
    .inAlignment = 4,
    .routSize = 8,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_INIT_PARAMS = struct_type(
    ZT_SLIM_STRUCTURE, &kS_AUE_INIT_PARAMS, sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE),
    alignof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE));
[[maybe_unused]] const Zipcall_Touch_Type kT_USE_CASE_ID = scalar_type(ZT_SLIM_ENUM, 4, 0);
const Zipcall_Touch_Type* const kM_AUE_BUFFER_INFO[] = {&kT_u64, &kT_u32};
const Zipcall_Touch_StructType kS_AUE_BUFFER_INFO = {
    .nMembers = 2,
    .members = kM_AUE_BUFFER_INFO,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_BUFFER_INFO)),
    .inSize = 16,
    .inAlignment = 8,
    .routSize = 16,
    .routAlignment = 8};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_BUFFER_INFO =
    struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_BUFFER_INFO, sizeof(Zipcall_Touch_AUE_BUFFER_INFO),
                alignof(Zipcall_Touch_AUE_BUFFER_INFO));
const Zipcall_Touch_Type* const kM_AUE_CONFIG_PARAMS[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_AUE_CONFIG_PARAMS = {
    .nMembers = 1,
    .members = kM_AUE_CONFIG_PARAMS,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS)),
    .inSize = 4,
    .inAlignment = 4,
    .routSize = 4,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_AUE_CONFIG_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_AUE_CONFIG_PARAMS,
                sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS), alignof(Zipcall_Touch_AUE_CONFIG_PARAMS));
const Zipcall_Touch_Type* const kM_INTF_VERSIONS[] = {&kT_u16, &kT_u16, &kT_seq_u8};
const Zipcall_Touch_StructType kS_INTF_VERSIONS = {
    .nMembers = 3,
    .members = kM_INTF_VERSIONS,
    .nativeSize = static_cast<int32_t>(sizeof(Zipcall_Touch_INTF_VERSIONS)),
    .inSize = 8,
    .inAlignment = 4,
    .routSize = 8,
    .routAlignment = 4};
[[maybe_unused]] const Zipcall_Touch_Type kT_INTF_VERSIONS =
    struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_INTF_VERSIONS,
                sizeof(Zipcall_Touch_INTF_VERSIONS), alignof(Zipcall_Touch_INTF_VERSIONS));

const Zipcall_Touch_Parameter kP_0_0 = {
    .t = seq_type(ZT_SLIM_STRING, &kT_u8, sizeof(const char*), alignof(const char*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_0_1 = {
    .t = scalar_type(ZT_SLIM_OBJECT, 8, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_0[] = {&kP_0_0, &kP_0_1};
const Zipcall_Touch_Method kMethod_0 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 1),
                                        .primInSize = 4,
                                        .primROutSize = 0,
                                        .maxArgs = 3,
                                        .numParams = 2,
                                        .params = kPs_0,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_1_0 = {
    .t = scalar_type(ZT_SLIM_OBJECT, 8, 0), .mode = 0, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_1[] = {&kP_1_0};
const Zipcall_Touch_Method kMethod_1 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 0, 0, 1, 0),
                                        .primInSize = 0,
                                        .primROutSize = 0,
                                        .maxArgs = 1,
                                        .numParams = 1,
                                        .params = kPs_1,
                                        .primInAlignment = 1,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_2_0 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_OPEN_PARAMS, sizeof(Zipcall_Touch_KYT_OPEN_PARAMS),
                     alignof(Zipcall_Touch_KYT_OPEN_PARAMS)),
    .mode = 3,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_2_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_2[] = {&kP_2_0, &kP_2_1};
const Zipcall_Touch_Method kMethod_2 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 0, 1, 0, 0),
                                        .primInSize = 0,
                                        .primROutSize = 8,
                                        .maxArgs = 1,
                                        .numParams = 2,
                                        .params = kPs_2,
                                        .primInAlignment = 1,
                                        .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_3_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_3_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_INIT_PARAMS, sizeof(Zipcall_Touch_KYT_INIT_PARAMS),
                     alignof(Zipcall_Touch_KYT_INIT_PARAMS)),
    .mode = 3,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_3[] = {&kP_3_0, &kP_3_1};
const Zipcall_Touch_Method kMethod_3 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                        .primInSize = 4,
                                        .primROutSize = 4,
                                        .maxArgs = 2,
                                        .numParams = 2,
                                        .params = kPs_3,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_4_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_4[] = {&kP_4_0};
const Zipcall_Touch_Method kMethod_4 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                        .primInSize = 4,
                                        .primROutSize = 0,
                                        .maxArgs = 1,
                                        .numParams = 1,
                                        .params = kPs_4,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_5_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_5[] = {&kP_5_0};
const Zipcall_Touch_Method kMethod_5 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                        .primInSize = 4,
                                        .primROutSize = 0,
                                        .maxArgs = 1,
                                        .numParams = 1,
                                        .params = kPs_5,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_6_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_6[] = {&kP_6_0};
const Zipcall_Touch_Method kMethod_6 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                        .primInSize = 4,
                                        .primROutSize = 0,
                                        .maxArgs = 1,
                                        .numParams = 1,
                                        .params = kPs_6,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_7_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_7_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 1), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_7[] = {&kP_7_0, &kP_7_1};
const Zipcall_Touch_Method kMethod_7 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                        .primInSize = 4,
                                        .primROutSize = 4,
                                        .maxArgs = 2,
                                        .numParams = 2,
                                        .params = kPs_7,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_8_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_8_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 1), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_8[] = {&kP_8_0, &kP_8_1};
const Zipcall_Touch_Method kMethod_8 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                        .primInSize = 8,
                                        .primROutSize = 0,
                                        .maxArgs = 1,
                                        .numParams = 2,
                                        .params = kPs_8,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_9_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_9_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 1, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_9[] = {&kP_9_0, &kP_9_1};
const Zipcall_Touch_Method kMethod_9 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                        .primInSize = 5,
                                        .primROutSize = 0,
                                        .maxArgs = 1,
                                        .numParams = 2,
                                        .params = kPs_9,
                                        .primInAlignment = 4,
                                        .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_10_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_10_1 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_10_2 = {
    .t = scalar_type(ZT_SLIM_ENUM, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_10[] = {&kP_10_0, &kP_10_1, &kP_10_2};
const Zipcall_Touch_Method kMethod_10 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 4,
                                         .maxArgs = 3,
                                         .numParams = 3,
                                         .params = kPs_10,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_11_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_11_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_CONFIG_PARAMS,
                     sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS),
                     alignof(Zipcall_Touch_KYT_CONFIG_PARAMS)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_11_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_11[] = {&kP_11_0, &kP_11_1, &kP_11_2};
const Zipcall_Touch_Method kMethod_11 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 4,
                                         .maxArgs = 3,
                                         .numParams = 3,
                                         .params = kPs_11,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_12_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_12_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_EVENT, sizeof(Zipcall_Touch_KYT_EVENT),
                     alignof(Zipcall_Touch_KYT_EVENT)),
    .mode = 3,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_12_2 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_LOG_INFO, sizeof(Zipcall_Touch_KYT_LOG_INFO),
                     alignof(Zipcall_Touch_KYT_LOG_INFO)),
    .mode = 3,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_12[] = {&kP_12_0, &kP_12_1, &kP_12_2};
const Zipcall_Touch_Method kMethod_12 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 2440,
                                         .maxArgs = 2,
                                         .numParams = 3,
                                         .params = kPs_12,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 8};
const Zipcall_Touch_Parameter kP_13_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_13[] = {&kP_13_0};
const Zipcall_Touch_Method kMethod_13 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_13,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_14_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_14_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_LOG_FLUSH_INFO,
                     sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                     alignof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_14[] = {&kP_14_0, &kP_14_1};
const Zipcall_Touch_Method kMethod_14 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 2,
                                         .params = kPs_14,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_15_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_15_1 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_15[] = {&kP_15_0, &kP_15_1};
const Zipcall_Touch_Method kMethod_15 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 2,
                                         .params = kPs_15,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_16_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_16_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_16[] = {&kP_16_0, &kP_16_1};
const Zipcall_Touch_Method kMethod_16 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 2,
                                         .params = kPs_16,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_17_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_17_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 2, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_17_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 2, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_17_3 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u16, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_17[] = {&kP_17_0, &kP_17_1, &kP_17_2, &kP_17_3};
const Zipcall_Touch_Method kMethod_17 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 4,
                                         .params = kPs_17,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_18_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_18_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 2, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_18_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 2, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_18_3 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u16, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_18[] = {&kP_18_0, &kP_18_1, &kP_18_2, &kP_18_3};
const Zipcall_Touch_Method kMethod_18 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 4,
                                         .params = kPs_18,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_19_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_19_1 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_19_2 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_i32, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_19_3 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_19_4 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 1, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_19_5 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 1), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter kP_19_6 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_19[] = {&kP_19_0, &kP_19_1, &kP_19_2, &kP_19_3,
                                                 &kP_19_4, &kP_19_5, &kP_19_6};
const Zipcall_Touch_Method kMethod_19 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 3, 2, 0, 0),
                                         .primInSize = 17,
                                         .primROutSize = 8,
                                         .maxArgs = 5,
                                         .numParams = 7,
                                         .params = kPs_19,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_20_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_20_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_INPUT_EVENT, sizeof(Zipcall_Touch_KYT_INPUT_EVENT),
                     alignof(Zipcall_Touch_KYT_INPUT_EVENT)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_20[] = {&kP_20_0, &kP_20_1};
const Zipcall_Touch_Method kMethod_20 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 16,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 2,
                                         .params = kPs_20,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_21_0 = {.t = struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_INTERFACE_VER,
                                                          sizeof(Zipcall_Touch_AUE_INTERFACE_VER),
                                                          alignof(Zipcall_Touch_AUE_INTERFACE_VER)),
                                         .mode = 0,
                                         .bNotNil = 1};
const Zipcall_Touch_Parameter kP_21_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_21_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_21[] = {&kP_21_0, &kP_21_1, &kP_21_2};
const Zipcall_Touch_Method kMethod_21 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 4,
                                         .maxArgs = 2,
                                         .numParams = 3,
                                         .params = kPs_21,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_22_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_22[] = {&kP_22_0};
const Zipcall_Touch_Method kMethod_22 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_22,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_23_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_23_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_INIT_PARAMS,
                     sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE),
                     alignof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_23[] = {&kP_23_0, &kP_23_1};
const Zipcall_Touch_Method kMethod_23 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 2,
                                         .params = kPs_23,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_24_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_24[] = {&kP_24_0};
const Zipcall_Touch_Method kMethod_24 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_24,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_25_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_25_1 = {
    .t = scalar_type(ZT_SLIM_ENUM, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_25_2 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_25_3 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter kP_25_4 = {
    .t = struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_BUFFER_INFO, sizeof(Zipcall_Touch_AUE_BUFFER_INFO),
                     alignof(Zipcall_Touch_AUE_BUFFER_INFO)),
    .mode = 3,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_25[] = {&kP_25_0, &kP_25_1, &kP_25_2, &kP_25_3, &kP_25_4};
const Zipcall_Touch_Method kMethod_25 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 24,
                                         .maxArgs = 3,
                                         .numParams = 5,
                                         .params = kPs_25,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 8};
const Zipcall_Touch_Parameter kP_26_0 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_26[] = {&kP_26_0};
const Zipcall_Touch_Method kMethod_26 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 1,
                                         .params = kPs_26,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_27_0 = {
    .t = scalar_type(ZT_SLIM_ENUM, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_27_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_27_2 = {
    .t = struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_AUE_CONFIG_PARAMS,
                     sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS),
                     alignof(Zipcall_Touch_AUE_CONFIG_PARAMS)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_27_3 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_27[] = {&kP_27_0, &kP_27_1, &kP_27_2, &kP_27_3};
const Zipcall_Touch_Method kMethod_27 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 4,
                                         .maxArgs = 3,
                                         .numParams = 4,
                                         .params = kPs_27,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_28_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_28[] = {&kP_28_0};
const Zipcall_Touch_Method kMethod_28 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_28,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_29_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_29_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter kP_29_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter kP_29_3 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 8, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_29[] = {&kP_29_0, &kP_29_1, &kP_29_2, &kP_29_3};
const Zipcall_Touch_Method kMethod_29 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 4,
                                         .primROutSize = 16,
                                         .maxArgs = 2,
                                         .numParams = 4,
                                         .params = kPs_29,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 8};
const Zipcall_Touch_Parameter kP_30_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_30_1 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_30_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_30[] = {&kP_30_0, &kP_30_1, &kP_30_2};
const Zipcall_Touch_Method kMethod_30 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 3,
                                         .params = kPs_30,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_31_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_31[] = {&kP_31_0};
const Zipcall_Touch_Method kMethod_31 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_31,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_32_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_32[] = {&kP_32_0};
const Zipcall_Touch_Method kMethod_32 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_32,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_33_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_33_1 = {
    .t = struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_AUE_CONFIG_PARAMS,
                     sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS),
                     alignof(Zipcall_Touch_AUE_CONFIG_PARAMS)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_33[] = {&kP_33_0, &kP_33_1};
const Zipcall_Touch_Method kMethod_33 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 2,
                                         .params = kPs_33,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_34_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_34_1 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_34_2 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_34_3 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_34[] = {&kP_34_0, &kP_34_1, &kP_34_2, &kP_34_3};
const Zipcall_Touch_Method kMethod_34 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 2, 0, 0),
                                         .primInSize = 16,
                                         .primROutSize = 4,
                                         .maxArgs = 4,
                                         .numParams = 4,
                                         .params = kPs_34,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_35_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_35[] = {&kP_35_0};
const Zipcall_Touch_Method kMethod_35 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_35,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_36_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_36[] = {&kP_36_0};
const Zipcall_Touch_Method kMethod_36 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_36,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_37_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_37[] = {&kP_37_0};
const Zipcall_Touch_Method kMethod_37 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 1,
                                         .params = kPs_37,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_38_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_38_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_38_2 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 1,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_38[] = {&kP_38_0, &kP_38_1, &kP_38_2};
const Zipcall_Touch_Method kMethod_38 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0),
                                         .primInSize = 16,
                                         .primROutSize = 0,
                                         .maxArgs = 2,
                                         .numParams = 3,
                                         .params = kPs_38,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_39_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_39_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_39[] = {&kP_39_0, &kP_39_1};
const Zipcall_Touch_Method kMethod_39 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 2,
                                         .params = kPs_39,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_40_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_40_1 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter* const kPs_40[] = {&kP_40_0, &kP_40_1};
const Zipcall_Touch_Method kMethod_40 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 0,
                                         .maxArgs = 1,
                                         .numParams = 2,
                                         .params = kPs_40,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 1};
const Zipcall_Touch_Parameter kP_41_0 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 0, .bNotNil = 0};
const Zipcall_Touch_Parameter kP_41_1 = {
    .t = seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                  alignof(void*)),
    .mode = 0,
    .bNotNil = 1};
const Zipcall_Touch_Parameter kP_41_2 = {
    .t = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0), .mode = 3, .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_41[] = {&kP_41_0, &kP_41_1, &kP_41_2};
const Zipcall_Touch_Method kMethod_41 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0),
                                         .primInSize = 12,
                                         .primROutSize = 4,
                                         .maxArgs = 3,
                                         .numParams = 3,
                                         .params = kPs_41,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 4};
const Zipcall_Touch_Parameter kP_42_0 = {
    .t = struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_INTF_VERSIONS,
                     sizeof(Zipcall_Touch_INTF_VERSIONS), alignof(Zipcall_Touch_INTF_VERSIONS)),
    .mode = 3,
    .bNotNil = 1};
const Zipcall_Touch_Parameter* const kPs_42[] = {&kP_42_0};
const Zipcall_Touch_Method kMethod_42 = {.uScalars = ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0),
                                         .primInSize = 8,
                                         .primROutSize = 4,
                                         .maxArgs = 3,
                                         .numParams = 1,
                                         .params = kPs_42,
                                         .primInAlignment = 4,
                                         .primROutAlignment = 2};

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
    .nMethods = 43,
    .methodArray = kMethods,
    .nIIds = 0,
    .iids = nullptr,
    .methodStringArray = kMethodStringArray,
    .methodStrings = kMethodStrings,
    .strings = kStrings};
