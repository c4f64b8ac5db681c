// The interface description record of Zipcall_Touch, written by hand from
// the method table the skeleton implements: the same 43 methods, their
// parameters, types and names. Keep it in step with the skeleton.
#include <stddef.h>

#include "transport/zipcall_touch.h"

namespace {

// Types of the description: a scalar (primitive, enum or object) aligned to
// its size, a sequence of unbounded length, an array and a structure.
constexpr Zipcall_Touch_Type scalar_type(uint8_t kind, int32_t size, uint32_t isSigned) {
    // Alignment is taken straight from the size, which holds for the 1, 2, 4 and 8 byte scalars
    // built below. Enums and objects fill the same prim member of the union as integers do, so
    // kind alone tells them apart.
    return {.nativeSize = size,
            .param = {.prim = {.isFloat = 0, .isSigned = isSigned}},
            .type = kind,
            .nativeAlignment = static_cast<uint8_t>(size)};
}
// The element type is kept by address, so elem must point to an object that lives as long as the
// tables; the file-scope kT_ constants do. The size and align arguments describe the native holder
// of the sequence, not its elements, and nMaxLen stays 0 because no bound is recorded.
constexpr Zipcall_Touch_Type seq_type(uint8_t kind, const Zipcall_Touch_Type* elem, size_t size,
                                      size_t align) {
    return {.nativeSize = static_cast<int32_t>(size),
            .param = {.seq = {.seqType = elem, .nMaxLen = 0}},
            .type = kind,
            .nativeAlignment = static_cast<uint8_t>(align)};
}
// The caller works out size by hand and nothing here checks it against count times the element
// size. A change of count therefore needs a new size too, for example 10 elements of 36 bytes give
// 360.
constexpr Zipcall_Touch_Type array_type(const Zipcall_Touch_Type* elem, int32_t count, size_t size,
                                        size_t align) {
    return {.nativeSize = static_cast<int32_t>(size),
            .param = {.array = {.arrayType = elem, .nItems = count}},
            .type = ZT_SLIM_ARRAY,
            .nativeAlignment = static_cast<uint8_t>(align)};
}
// This takes kind as a parameter, unlike array_type, because a structure that holds a sequence
// must also carry the ZT_SLIM_NESTS_SEQUENCES bit. The bit is not derived from the member list, so
// the caller has to add it whenever a sequence is among the members.
constexpr Zipcall_Touch_Type struct_type(uint8_t kind, const Zipcall_Touch_StructType* st,
                                         size_t size, size_t align) {
    return {.nativeSize = static_cast<int32_t>(size),
            .param = {.st = {.structType = st, .unused = 0}},
            .type = kind,
            .nativeAlignment = static_cast<uint8_t>(align)};
}

// A structure's record: its member types, native size, and wire sizes and
// alignments in the primary input and output.
template <size_t N>
constexpr Zipcall_Touch_StructType struct_record(const Zipcall_Touch_Type* const (&members)[N],
                                                 size_t nativeSize, int32_t inSize,
                                                 uint16_t inAlignment, int32_t routSize,
                                                 uint16_t routAlignment) {
    // N is deduced from the reference to the member array, so the count cannot drift from the
    // list, but a plain pointer would not compile. The record keeps the address of that array,
    // which must have static storage. The wire sizes are typed in by hand next to a nativeSize
    // from sizeof, and nothing compares the two.
    return {.nMembers = static_cast<uint32_t>(N),
            .members = members,
            .nativeSize = static_cast<int32_t>(nativeSize),
            .inSize = inSize,
            .inAlignment = inAlignment,
            .routSize = routSize,
            .routAlignment = routAlignment};
}
// In the records below, mode 0 marks what the caller supplies, mode 3 marks results returned in
// the primary output or as an output handle, and mode 1 marks sequences the callee fills. The
// notNil flag is 0 just for scalars and enums passed by value and 1 for whatever travels through a
// pointer, strings and handles included.
constexpr Zipcall_Touch_Parameter param(Zipcall_Touch_Type t, uint8_t mode, uint8_t notNil) {
    return {.t = t, .mode = mode, .bNotNil = notNil};
}

// A method's record: its method word less the number, primary buffer sizes,
// descriptor count, parameters and primary buffer alignments.
template <size_t N>
constexpr Zipcall_Touch_Method method(uint32_t uScalars, int32_t primInSize, int32_t primROutSize,
                                      int32_t maxArgs,
                                      const Zipcall_Touch_Parameter* const (&params)[N],
                                      uint8_t primInAlignment, uint8_t primROutAlignment) {
    // In each record below maxArgs equals the sum of the last four arguments of
    // ZIPCALL_SCALARS_MAKEX: input buffers, output buffers, input handles and output handles. For
    // example (0, 0, 1, 2, 0, 0) gives 3. A primary buffer counts as one of them when its size is
    // not 0, and an absent one is written as size 0 with alignment 1.
    return {.uScalars = uScalars,
            .primInSize = primInSize,
            .primROutSize = primROutSize,
            .maxArgs = maxArgs,
            .numParams = static_cast<int32_t>(N),
            .params = params,
            .primInAlignment = primInAlignment,
            .primROutAlignment = primROutAlignment};
}

// Native form of the two-integer init record of AUE_Init.
struct Zipcall_Touch_AUE_INIT_PARAMS_NATIVE {
    // The tables take just the size and alignment of this structure, 8 and 4, and create no object
    // of it. Adding or reordering a field means changing kM_AUE_INIT_PARAMS and the wire sizes of
    // kS_AUE_INIT_PARAMS as well.
    int32_t numTxLine;
    int32_t numRxLine;
};

// From here on, each type is defined before the structures that point to it, since an address
// cannot be taken of a name not yet declared. These are constexpr objects with static storage, so
// their addresses can be stored in other constant records without any start-up code.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_u8 = scalar_type(ZT_SLIM_PRIMITIVE, 1, 0);
// The native form is a bare character pointer, so size and alignment are those of a pointer and
// differ between 32-bit and 64-bit builds. The other sequences also hold a length and are larger.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_string =
    seq_type(ZT_SLIM_STRING, &kT_u8, sizeof(const char*), alignof(const char*));
// The native handle takes 8 bytes, yet it never adds to a primary buffer size: methods 0 and 1
// count their handle in the handle fields of the method word instead.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_handle = scalar_type(ZT_SLIM_OBJECT, 8, 0);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_i32 = scalar_type(ZT_SLIM_PRIMITIVE, 4, 1);
// Each structure below follows the same three steps: a kM_ list of member types in declaration
// order, a kS_ record that points to the list, and a kT_ type that points to the record. The
// member order fixes the wire layout, so it must match the native structure field for field.
const Zipcall_Touch_Type* const kM_KYT_OPEN_PARAMS[] = {&kT_i32};
const Zipcall_Touch_StructType kS_KYT_OPEN_PARAMS =
    struct_record(kM_KYT_OPEN_PARAMS, sizeof(Zipcall_Touch_KYT_OPEN_PARAMS), 4, 4, 4, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_OPEN_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_OPEN_PARAMS, sizeof(Zipcall_Touch_KYT_OPEN_PARAMS),
                alignof(Zipcall_Touch_KYT_OPEN_PARAMS));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_u32 = scalar_type(ZT_SLIM_PRIMITIVE, 4, 0);
const Zipcall_Touch_Type* const kM_KYT_INIT_PARAMS[] = {&kT_i32};
const Zipcall_Touch_StructType kS_KYT_INIT_PARAMS =
    struct_record(kM_KYT_INIT_PARAMS, sizeof(Zipcall_Touch_KYT_INIT_PARAMS), 4, 4, 4, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_INIT_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_INIT_PARAMS, sizeof(Zipcall_Touch_KYT_INIT_PARAMS),
                alignof(Zipcall_Touch_KYT_INIT_PARAMS));
// The size is borrowed from a structure whose sole member is a sequence, so it follows the pointer
// width of the build. Giving Zipcall_Touch_KYT_LOG_FLUSH_INFO a second field would silently spoil
// this type and the 16-bit and 32-bit sequences below.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_seq_u8 =
    seq_type(ZT_SLIM_SEQUENCE, &kT_u8, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(void*));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_STATUS = scalar_type(ZT_SLIM_ENUM, 4, 0);
const Zipcall_Touch_Type* const kM_KYT_CONFIG_PARAMS[] = {&kT_seq_u8};
// On the wire a nested sequence leaves only its 4-byte length in the structure, hence size 4 and
// alignment 4. The native size comes from sizeof and is larger, because there the pointer is
// stored as well. The elements travel in a buffer of their own.
const Zipcall_Touch_StructType kS_KYT_CONFIG_PARAMS =
    struct_record(kM_KYT_CONFIG_PARAMS, sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS), 4, 4, 4, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_CONFIG_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_CONFIG_PARAMS,
                sizeof(Zipcall_Touch_KYT_CONFIG_PARAMS), alignof(Zipcall_Touch_KYT_CONFIG_PARAMS));
// Nine 4-byte integers give the 36 bytes of the record below, with no padding.
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT_POINT[] = {
    &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT_POINT = struct_record(
    kM_KYT_TOUCH_OUTPUT_POINT, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT), 36, 4, 36, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT_POINT = struct_type(
    ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_OUTPUT_POINT, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT),
    alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT));
// Ten points of 36 bytes make 360. The alignment is that of the element, 4, not of the whole
// array.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_arr10_POINT =
    array_type(&kT_KYT_TOUCH_OUTPUT_POINT, 10, 360, 4);
// The offsets explain the 372 in the record below: the two bytes sit at 0 and 1, padding moves the
// integer to 4, the array fills 8 to 367, the last byte is at 368, and the 369 bytes are rounded
// up to a multiple of 4.
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT_FRAME[] = {&kT_u8, &kT_u8, &kT_i32,
                                                               &kT_arr10_POINT, &kT_u8};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT_FRAME = struct_record(
    kM_KYT_TOUCH_OUTPUT_FRAME, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME), 372, 4, 372, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT_FRAME = struct_type(
    ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_OUTPUT_FRAME, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME),
    alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME));
// The element size must include the frame's tail padding, so this is 5 * 372 = 1860 and not 5 *
// 369. A change to the point or frame layout has to be carried by hand through this number and the
// records that contain it: 1864, 1868, 2420 and the 2440 of kMethod_12.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_arr5_FRAME =
    array_type(&kT_KYT_TOUCH_OUTPUT_FRAME, 5, 1860, 4);
const Zipcall_Touch_Type* const kM_KYT_TOUCH_OUTPUT[] = {&kT_i32, &kT_arr5_FRAME};
const Zipcall_Touch_StructType kS_KYT_TOUCH_OUTPUT =
    struct_record(kM_KYT_TOUCH_OUTPUT, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT), 1864, 4, 1864, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_TOUCH_OUTPUT =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_OUTPUT, sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT),
                alignof(Zipcall_Touch_KYT_TOUCH_OUTPUT));
// A 4-byte integer before the 1864 bytes of the output gives 1868.
const Zipcall_Touch_Type* const kM_KYT_TOUCH_INFO[] = {&kT_u32, &kT_KYT_TOUCH_OUTPUT};
const Zipcall_Touch_StructType kS_KYT_TOUCH_INFO =
    struct_record(kM_KYT_TOUCH_INFO, sizeof(Zipcall_Touch_KYT_TOUCH_INFO), 1868, 4, 1868, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_TOUCH_INFO =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_TOUCH_INFO, sizeof(Zipcall_Touch_KYT_TOUCH_INFO),
                alignof(Zipcall_Touch_KYT_TOUCH_INFO));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_i16 = scalar_type(ZT_SLIM_PRIMITIVE, 2, 1);
// The sizes are count times 2 bytes: 288 here and 256 for the next array. Together they make the
// 544 of the sensor record, which needs an alignment of only 2 because it holds nothing wider than
// 16 bits.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_arr144_i16 = array_type(&kT_i16, 144, 288, 2);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_arr128_i16 = array_type(&kT_i16, 128, 256, 2);
const Zipcall_Touch_Type* const kM_KYT_SENSOR_DATA[] = {&kT_arr144_i16, &kT_arr128_i16};
const Zipcall_Touch_StructType kS_KYT_SENSOR_DATA =
    struct_record(kM_KYT_SENSOR_DATA, sizeof(Zipcall_Touch_KYT_SENSOR_DATA), 544, 2, 544, 2);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_SENSOR_DATA =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_SENSOR_DATA, sizeof(Zipcall_Touch_KYT_SENSOR_DATA),
                alignof(Zipcall_Touch_KYT_SENSOR_DATA));
// The first byte is padded to 4, so the touch record fills 4 to 1871. The second byte is at 1872,
// and the sensor data needs only even alignment, so it starts at 1874 and ends at 2418. Rounding
// up to the alignment of 4 gives 2420.
const Zipcall_Touch_Type* const kM_KYT_EVENT[] = {&kT_u8, &kT_KYT_TOUCH_INFO, &kT_u8,
                                                  &kT_KYT_SENSOR_DATA};
const Zipcall_Touch_StructType kS_KYT_EVENT =
    struct_record(kM_KYT_EVENT, sizeof(Zipcall_Touch_KYT_EVENT), 2420, 4, 2420, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_EVENT =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_EVENT, sizeof(Zipcall_Touch_KYT_EVENT),
                alignof(Zipcall_Touch_KYT_EVENT));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_u64 = scalar_type(ZT_SLIM_PRIMITIVE, 8, 0);
// The fields use 8 + 4 = 12 bytes, but the 64-bit member forces an alignment of 8, so the record
// occupies 16. This also raises the primary output alignment of kMethod_12 to 8.
const Zipcall_Touch_Type* const kM_KYT_LOG_INFO[] = {&kT_u64, &kT_u32};
const Zipcall_Touch_StructType kS_KYT_LOG_INFO =
    struct_record(kM_KYT_LOG_INFO, sizeof(Zipcall_Touch_KYT_LOG_INFO), 16, 8, 16, 8);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_LOG_INFO =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_LOG_INFO, sizeof(Zipcall_Touch_KYT_LOG_INFO),
                alignof(Zipcall_Touch_KYT_LOG_INFO));
const Zipcall_Touch_Type* const kM_KYT_LOG_FLUSH_INFO[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_KYT_LOG_FLUSH_INFO =
    struct_record(kM_KYT_LOG_FLUSH_INFO, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), 4, 4, 4, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_LOG_FLUSH_INFO = struct_type(
    ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_LOG_FLUSH_INFO,
    sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(Zipcall_Touch_KYT_LOG_FLUSH_INFO));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_u16 = scalar_type(ZT_SLIM_PRIMITIVE, 2, 0);
// The element type is the only difference between this, kT_seq_u8 and kT_seq_i32. The native
// holder is the same for all of them, so they share one size and alignment.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_seq_u16 =
    seq_type(ZT_SLIM_SEQUENCE, &kT_u16, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(void*));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_seq_i32 =
    seq_type(ZT_SLIM_SEQUENCE, &kT_i32, sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO), alignof(void*));
// The enum types here hold the same values as kT_STATUS: 4 bytes and unsigned. Their names help
// the reader of the tables but leave no trace in the description.
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_EVENT_ID = scalar_type(ZT_SLIM_ENUM, 4, 0);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_USB_STATE = scalar_type(ZT_SLIM_ENUM, 4, 0);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_HDMI_STATE = scalar_type(ZT_SLIM_ENUM, 4, 0);
const Zipcall_Touch_Type* const kM_KYT_INPUT_EVENT[] = {&kT_EVENT_ID, &kT_USB_STATE,
                                                        &kT_HDMI_STATE};
const Zipcall_Touch_StructType kS_KYT_INPUT_EVENT =
    struct_record(kM_KYT_INPUT_EVENT, sizeof(Zipcall_Touch_KYT_INPUT_EVENT), 12, 4, 12, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_KYT_INPUT_EVENT =
    struct_type(ZT_SLIM_STRUCTURE, &kS_KYT_INPUT_EVENT, sizeof(Zipcall_Touch_KYT_INPUT_EVENT),
                alignof(Zipcall_Touch_KYT_INPUT_EVENT));
const Zipcall_Touch_Type* const kM_AUE_INTERFACE_VER[] = {&kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_AUE_INTERFACE_VER =
    struct_record(kM_AUE_INTERFACE_VER, sizeof(Zipcall_Touch_AUE_INTERFACE_VER), 8, 4, 8, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_AUE_INTERFACE_VER =
    struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_INTERFACE_VER, sizeof(Zipcall_Touch_AUE_INTERFACE_VER),
                alignof(Zipcall_Touch_AUE_INTERFACE_VER));
const Zipcall_Touch_Type* const kM_AUE_INIT_PARAMS[] = {&kT_i32, &kT_i32};
const Zipcall_Touch_StructType kS_AUE_INIT_PARAMS =
    struct_record(kM_AUE_INIT_PARAMS, sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE), 8, 4, 8, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_AUE_INIT_PARAMS = struct_type(
    ZT_SLIM_STRUCTURE, &kS_AUE_INIT_PARAMS, sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE),
    alignof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE));
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_USE_CASE_ID = scalar_type(ZT_SLIM_ENUM, 4, 0);
// The layout matches that of kM_KYT_LOG_INFO: 12 bytes of data, padded to 16 by the 8-byte
// alignment.
const Zipcall_Touch_Type* const kM_AUE_BUFFER_INFO[] = {&kT_u64, &kT_u32};
const Zipcall_Touch_StructType kS_AUE_BUFFER_INFO =
    struct_record(kM_AUE_BUFFER_INFO, sizeof(Zipcall_Touch_AUE_BUFFER_INFO), 16, 8, 16, 8);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_AUE_BUFFER_INFO =
    struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_BUFFER_INFO, sizeof(Zipcall_Touch_AUE_BUFFER_INFO),
                alignof(Zipcall_Touch_AUE_BUFFER_INFO));
const Zipcall_Touch_Type* const kM_AUE_CONFIG_PARAMS[] = {&kT_seq_u8};
const Zipcall_Touch_StructType kS_AUE_CONFIG_PARAMS =
    struct_record(kM_AUE_CONFIG_PARAMS, sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS), 4, 4, 4, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_AUE_CONFIG_PARAMS =
    struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_AUE_CONFIG_PARAMS,
                sizeof(Zipcall_Touch_AUE_CONFIG_PARAMS), alignof(Zipcall_Touch_AUE_CONFIG_PARAMS));
// On the wire the two 16-bit values take 4 bytes and the sequence length another 4, which gives 8
// with an alignment of 4.
const Zipcall_Touch_Type* const kM_INTF_VERSIONS[] = {&kT_u16, &kT_u16, &kT_seq_u8};
const Zipcall_Touch_StructType kS_INTF_VERSIONS =
    struct_record(kM_INTF_VERSIONS, sizeof(Zipcall_Touch_INTF_VERSIONS), 8, 4, 8, 4);
[[maybe_unused]] constexpr Zipcall_Touch_Type kT_INTF_VERSIONS =
    struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_INTF_VERSIONS,
                sizeof(Zipcall_Touch_INTF_VERSIONS), alignof(Zipcall_Touch_INTF_VERSIONS));

// In the names kP_m_n, kPs_m and kMethod_m, m is the method number and n the position of the
// parameter. The parameters must stay in call order, because the primary buffers are laid out in
// that order.
const Zipcall_Touch_Parameter kP_0_0 = param(kT_string, 0, 1);
const Zipcall_Touch_Parameter kP_0_1 = param(kT_handle, 3, 1);
const Zipcall_Touch_Parameter* const kPs_0[] = {&kP_0_0, &kP_0_1};
// The string needs two input buffers: the primary one with its 4-byte length and a second one with
// the characters. The returned handle is counted in the last field as an output handle, so the
// primary output is empty and the total is 3.
const Zipcall_Touch_Method kMethod_0 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 1), 4, 0, 3, kPs_0, 4, 1);
const Zipcall_Touch_Parameter kP_1_0 = param(kT_handle, 0, 1);
const Zipcall_Touch_Parameter* const kPs_1[] = {&kP_1_0};
// A lone input handle needs no buffer at all, which is why both primary sizes are 0 and the single
// descriptor is the handle.
const Zipcall_Touch_Method kMethod_1 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 0, 0, 1, 0), 0, 0, 1, kPs_1, 1, 1);
const Zipcall_Touch_Parameter kP_2_0 = param(kT_KYT_OPEN_PARAMS, 3, 1);
const Zipcall_Touch_Parameter kP_2_1 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_2[] = {&kP_2_0, &kP_2_1};
// Nothing is sent, so the call has no input buffer. The two results share the primary output: 4
// bytes of structure and 4 bytes of integer make 8.
const Zipcall_Touch_Method kMethod_2 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 0, 1, 0, 0), 0, 8, 1, kPs_2, 1, 4);
const Zipcall_Touch_Parameter kP_3_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_3_1 = param(kT_KYT_INIT_PARAMS, 3, 1);
const Zipcall_Touch_Parameter* const kPs_3[] = {&kP_3_0, &kP_3_1};
const Zipcall_Touch_Method kMethod_3 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 4, 2, kPs_3, 4, 4);
const Zipcall_Touch_Parameter kP_4_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_4[] = {&kP_4_0};
// This record has the same content as those of methods 5 and 6. Only the position in kMethods
// tells them apart, so a swap there would go unnoticed by the compiler.
const Zipcall_Touch_Method kMethod_4 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_4, 4, 1);
const Zipcall_Touch_Parameter kP_5_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_5[] = {&kP_5_0};
const Zipcall_Touch_Method kMethod_5 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_5, 4, 1);
const Zipcall_Touch_Parameter kP_6_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_6[] = {&kP_6_0};
const Zipcall_Touch_Method kMethod_6 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_6, 4, 1);
const Zipcall_Touch_Parameter kP_7_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_7_1 = param(kT_i32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_7[] = {&kP_7_0, &kP_7_1};
const Zipcall_Touch_Method kMethod_7 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 4, 2, kPs_7, 4, 4);
const Zipcall_Touch_Parameter kP_8_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_8_1 = param(kT_i32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_8[] = {&kP_8_0, &kP_8_1};
const Zipcall_Touch_Method kMethod_8 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_8, 4, 1);
const Zipcall_Touch_Parameter kP_9_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_9_1 = param(kT_u8, 0, 0);
const Zipcall_Touch_Parameter* const kPs_9[] = {&kP_9_0, &kP_9_1};
// A primary size ends with its last value and is not padded: 4 + 1 = 5, although the buffer is
// aligned to 4. This differs from the structure records, whose sizes are rounded up.
const Zipcall_Touch_Method kMethod_9 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 5, 0, 1, kPs_9, 4, 1);
const Zipcall_Touch_Parameter kP_10_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_10_1 = param(kT_seq_u8, 1, 1);
const Zipcall_Touch_Parameter kP_10_2 = param(kT_USE_CASE_ID, 3, 1);
const Zipcall_Touch_Parameter* const kPs_10[] = {&kP_10_0, &kP_10_1, &kP_10_2};
// A sequence filled by the callee still sends its length, so the input is 4 for the integer plus 4
// for the length. The outputs are the primary one with the 4-byte result and one for the elements,
// which gives 3 descriptors.
const Zipcall_Touch_Method kMethod_10 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0), 8, 4, 3, kPs_10, 4, 4);
const Zipcall_Touch_Parameter kP_11_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_11_1 = param(kT_KYT_CONFIG_PARAMS, 0, 1);
const Zipcall_Touch_Parameter kP_11_2 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_11[] = {&kP_11_0, &kP_11_1, &kP_11_2};
// The sequence nested in the structure is counted like a direct one: its length brings the primary
// input to 4 + 4 = 8 and its bytes form the second input buffer.
const Zipcall_Touch_Method kMethod_11 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0), 8, 4, 3, kPs_11, 4, 4);
const Zipcall_Touch_Parameter kP_12_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_12_1 = param(kT_KYT_EVENT, 3, 1);
const Zipcall_Touch_Parameter kP_12_2 = param(kT_KYT_LOG_INFO, 3, 1);
const Zipcall_Touch_Parameter* const kPs_12[] = {&kP_12_0, &kP_12_1, &kP_12_2};
// The event ends at 2420, but the log record must start on a multiple of 8, so 4 bytes of padding
// move it to 2424, and its 16 bytes bring the total to 2440. Both results are fixed in size, so
// one output buffer carries them.
const Zipcall_Touch_Method kMethod_12 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 2440, 2, kPs_12, 4, 8);
const Zipcall_Touch_Parameter kP_13_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_13[] = {&kP_13_0};
const Zipcall_Touch_Method kMethod_13 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_13, 4, 1);
const Zipcall_Touch_Parameter kP_14_0 = param(kT_u32, 0, 0);
// This type is built in place with the same kind, record, size and alignment as
// kT_KYT_LOG_FLUSH_INFO, so a change to either must be made to both. Mode 1 applies to the nested
// sequence: its length goes in with the call and its bytes come back.
const Zipcall_Touch_Parameter kP_14_1 =
    param(struct_type(ZT_SLIM_STRUCTURE | ZT_SLIM_NESTS_SEQUENCES, &kS_KYT_LOG_FLUSH_INFO,
                      sizeof(Zipcall_Touch_KYT_LOG_FLUSH_INFO),
                      alignof(Zipcall_Touch_KYT_LOG_FLUSH_INFO)),
          1, 1);
const Zipcall_Touch_Parameter* const kPs_14[] = {&kP_14_0, &kP_14_1};
const Zipcall_Touch_Method kMethod_14 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 8, 0, 2, kPs_14, 4, 1);
const Zipcall_Touch_Parameter kP_15_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_15_1 = param(kT_seq_u8, 0, 1);
const Zipcall_Touch_Parameter* const kPs_15[] = {&kP_15_0, &kP_15_1};
const Zipcall_Touch_Method kMethod_15 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 8, 0, 2, kPs_15, 4, 1);
const Zipcall_Touch_Parameter kP_16_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_16_1 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_16[] = {&kP_16_0, &kP_16_1};
const Zipcall_Touch_Method kMethod_16 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_16, 4, 1);
const Zipcall_Touch_Parameter kP_17_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_17_1 = param(kT_u16, 0, 0);
const Zipcall_Touch_Parameter kP_17_2 = param(kT_u16, 0, 0);
const Zipcall_Touch_Parameter kP_17_3 = param(kT_seq_u16, 1, 1);
const Zipcall_Touch_Parameter* const kPs_17[] = {&kP_17_0, &kP_17_1, &kP_17_2, &kP_17_3};
// The two 16-bit values pack together without padding: 4 + 2 + 2 + 4 for the length makes 12.
// Method 18 has the same primary input but sends its sequence, which moves one buffer from the
// output count to the input count.
const Zipcall_Touch_Method kMethod_17 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 12, 0, 2, kPs_17, 4, 1);
const Zipcall_Touch_Parameter kP_18_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_18_1 = param(kT_u16, 0, 0);
const Zipcall_Touch_Parameter kP_18_2 = param(kT_u16, 0, 0);
const Zipcall_Touch_Parameter kP_18_3 = param(kT_seq_u16, 0, 1);
const Zipcall_Touch_Parameter* const kPs_18[] = {&kP_18_0, &kP_18_1, &kP_18_2, &kP_18_3};
const Zipcall_Touch_Method kMethod_18 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 12, 0, 2, kPs_18, 4, 1);
const Zipcall_Touch_Parameter kP_19_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_19_1 = param(kT_seq_u8, 0, 1);
const Zipcall_Touch_Parameter kP_19_2 = param(kT_seq_i32, 0, 1);
const Zipcall_Touch_Parameter kP_19_3 = param(kT_seq_u8, 1, 1);
const Zipcall_Touch_Parameter kP_19_4 = param(kT_u8, 0, 0);
const Zipcall_Touch_Parameter kP_19_5 = param(kT_i32, 3, 1);
const Zipcall_Touch_Parameter kP_19_6 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_19[] = {&kP_19_0, &kP_19_1, &kP_19_2, &kP_19_3,
                                                 &kP_19_4, &kP_19_5, &kP_19_6};
// The input holds the integer at 0, the lengths of the three sequences at 4, 8 and 12, and the
// single byte at 16, hence 17. Inputs are the primary buffer and the two sequences sent, outputs
// the primary buffer and the sequence filled, so 3 + 2 = 5 descriptors. The two results take 4 + 4
// = 8 bytes.
const Zipcall_Touch_Method kMethod_19 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 3, 2, 0, 0), 17, 8, 5, kPs_19, 4, 4);
const Zipcall_Touch_Parameter kP_20_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_20_1 = param(kT_KYT_INPUT_EVENT, 0, 1);
const Zipcall_Touch_Parameter* const kPs_20[] = {&kP_20_0, &kP_20_1};
// A structure without sequences is copied whole into the primary input, so it adds its 12 bytes to
// the 4 of the integer and needs no extra buffer.
const Zipcall_Touch_Method kMethod_20 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 16, 0, 1, kPs_20, 4, 1);
// The version structure comes before the integer, unlike the structures of methods 20 and 23,
// which follow it. Its 8 bytes plus 4 give the 12 of the primary input.
const Zipcall_Touch_Parameter kP_21_0 = param(kT_AUE_INTERFACE_VER, 0, 1);
const Zipcall_Touch_Parameter kP_21_1 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_21_2 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_21[] = {&kP_21_0, &kP_21_1, &kP_21_2};
const Zipcall_Touch_Method kMethod_21 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 12, 4, 2, kPs_21, 4, 4);
const Zipcall_Touch_Parameter kP_22_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_22[] = {&kP_22_0};
const Zipcall_Touch_Method kMethod_22 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_22, 4, 1);
const Zipcall_Touch_Parameter kP_23_0 = param(kT_u32, 0, 0);
// The type is spelled out here with the same values as kT_AUE_INIT_PARAMS, so the two have to
// change together. As the structure holds no sequence, its 8 bytes go straight into the primary
// input: 4 + 8 = 12.
const Zipcall_Touch_Parameter kP_23_1 =
    param(struct_type(ZT_SLIM_STRUCTURE, &kS_AUE_INIT_PARAMS,
                      sizeof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE),
                      alignof(Zipcall_Touch_AUE_INIT_PARAMS_NATIVE)),
          0, 1);
const Zipcall_Touch_Parameter* const kPs_23[] = {&kP_23_0, &kP_23_1};
const Zipcall_Touch_Method kMethod_23 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 12, 0, 1, kPs_23, 4, 1);
const Zipcall_Touch_Parameter kP_24_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_24[] = {&kP_24_0};
const Zipcall_Touch_Method kMethod_24 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_24, 4, 1);
const Zipcall_Touch_Parameter kP_25_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_25_1 = param(kT_USE_CASE_ID, 0, 0);
const Zipcall_Touch_Parameter kP_25_2 = param(kT_seq_u8, 1, 1);
const Zipcall_Touch_Parameter kP_25_3 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter kP_25_4 = param(kT_AUE_BUFFER_INFO, 3, 1);
const Zipcall_Touch_Parameter* const kPs_25[] = {&kP_25_0, &kP_25_1, &kP_25_2, &kP_25_3, &kP_25_4};
// In the output the 4-byte integer is followed by 4 bytes of padding, because the buffer record
// needs a multiple of 8: it starts at 8 and ends at 24. The input is the integer, the enum and the
// sequence length, 12 bytes in all.
const Zipcall_Touch_Method kMethod_25 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0), 12, 24, 3, kPs_25, 4, 8);
const Zipcall_Touch_Parameter kP_26_0 = param(kT_seq_u8, 1, 1);
const Zipcall_Touch_Parameter* const kPs_26[] = {&kP_26_0};
// The only parameter is a sequence to be filled, yet an input buffer is still needed to send its
// 4-byte length. Two descriptors result, one each way.
const Zipcall_Touch_Method kMethod_26 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 0, 2, kPs_26, 4, 1);
// The enum precedes the integer here, while in method 25 it follows it. Both are 4 bytes wide, so
// a mix-up would leave all sizes unchanged and go undetected.
const Zipcall_Touch_Parameter kP_27_0 = param(kT_USE_CASE_ID, 0, 0);
const Zipcall_Touch_Parameter kP_27_1 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_27_2 = param(kT_AUE_CONFIG_PARAMS, 0, 1);
const Zipcall_Touch_Parameter kP_27_3 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_27[] = {&kP_27_0, &kP_27_1, &kP_27_2, &kP_27_3};
const Zipcall_Touch_Method kMethod_27 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0), 12, 4, 3, kPs_27, 4, 4);
const Zipcall_Touch_Parameter kP_28_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_28[] = {&kP_28_0};
const Zipcall_Touch_Method kMethod_28 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 4, 0, 1, kPs_28, 4, 1);
const Zipcall_Touch_Parameter kP_29_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_29_1 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter kP_29_2 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter kP_29_3 = param(kT_u64, 3, 1);
const Zipcall_Touch_Parameter* const kPs_29[] = {&kP_29_0, &kP_29_1, &kP_29_2, &kP_29_3};
// The two 4-byte results end at 8, which is already a multiple of 8, so the 64-bit one follows
// without padding: 4 + 4 + 8 = 16.
const Zipcall_Touch_Method kMethod_29 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 4, 16, 2, kPs_29, 4, 8);
const Zipcall_Touch_Parameter kP_30_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_30_1 = param(kT_seq_u8, 0, 1);
const Zipcall_Touch_Parameter kP_30_2 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_30[] = {&kP_30_0, &kP_30_1, &kP_30_2};
// The length of the sequence takes its place between the two integers, in parameter order, and the
// elements form the second input buffer: 4 + 4 + 4 = 12 bytes and 2 descriptors.
const Zipcall_Touch_Method kMethod_30 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 12, 0, 2, kPs_30, 4, 1);
const Zipcall_Touch_Parameter kP_31_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_31[] = {&kP_31_0};
const Zipcall_Touch_Method kMethod_31 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_31, 4, 1);
const Zipcall_Touch_Parameter kP_32_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_32[] = {&kP_32_0};
const Zipcall_Touch_Method kMethod_32 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_32, 4, 1);
const Zipcall_Touch_Parameter kP_33_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_33_1 = param(kT_AUE_CONFIG_PARAMS, 0, 1);
const Zipcall_Touch_Parameter* const kPs_33[] = {&kP_33_0, &kP_33_1};
const Zipcall_Touch_Method kMethod_33 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 0, 0, 0), 12, 0, 2, kPs_33, 4, 1);
const Zipcall_Touch_Parameter kP_34_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_34_1 = param(kT_seq_u8, 0, 1);
const Zipcall_Touch_Parameter kP_34_2 = param(kT_seq_u8, 1, 1);
const Zipcall_Touch_Parameter kP_34_3 = param(kT_u32, 3, 1);
// The two sequences go opposite ways: kP_34_1 is sent and adds an input buffer, kP_34_2 is filled
// by the callee and adds an output buffer. With the two primary buffers that makes 4 descriptors.
const Zipcall_Touch_Parameter* const kPs_34[] = {&kP_34_0, &kP_34_1, &kP_34_2, &kP_34_3};
const Zipcall_Touch_Method kMethod_34 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 2, 0, 0), 16, 4, 4, kPs_34, 4, 4);
const Zipcall_Touch_Parameter kP_35_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_35[] = {&kP_35_0};
const Zipcall_Touch_Method kMethod_35 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_35, 4, 1);
const Zipcall_Touch_Parameter kP_36_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_36[] = {&kP_36_0};
const Zipcall_Touch_Method kMethod_36 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_36, 4, 1);
const Zipcall_Touch_Parameter kP_37_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_37[] = {&kP_37_0};
const Zipcall_Touch_Method kMethod_37 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 8, 0, 1, kPs_37, 4, 1);
const Zipcall_Touch_Parameter kP_38_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_38_1 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_38_2 = param(kT_seq_u8, 1, 1);
const Zipcall_Touch_Parameter* const kPs_38[] = {&kP_38_0, &kP_38_1, &kP_38_2};
const Zipcall_Touch_Method kMethod_38 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 1, 0, 0), 16, 0, 2, kPs_38, 4, 1);
const Zipcall_Touch_Parameter kP_39_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_39_1 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_39[] = {&kP_39_0, &kP_39_1};
const Zipcall_Touch_Method kMethod_39 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 12, 0, 1, kPs_39, 4, 1);
const Zipcall_Touch_Parameter kP_40_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_40_1 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter* const kPs_40[] = {&kP_40_0, &kP_40_1};
const Zipcall_Touch_Method kMethod_40 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 0, 0, 0), 12, 0, 1, kPs_40, 4, 1);
const Zipcall_Touch_Parameter kP_41_0 = param(kT_u32, 0, 0);
const Zipcall_Touch_Parameter kP_41_1 = param(kT_seq_u8, 0, 1);
const Zipcall_Touch_Parameter kP_41_2 = param(kT_u32, 3, 1);
const Zipcall_Touch_Parameter* const kPs_41[] = {&kP_41_0, &kP_41_1, &kP_41_2};
const Zipcall_Touch_Method kMethod_41 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 2, 1, 0, 0), 12, 4, 3, kPs_41, 4, 4);
// This structure holds a sequence and is returned by the callee. The primary output carries just
// its two 16-bit values, 2 + 2 = 4 bytes aligned to 2, and the bytes of the sequence come back in
// the second output buffer.
const Zipcall_Touch_Parameter kP_42_0 = param(kT_INTF_VERSIONS, 3, 1);
const Zipcall_Touch_Parameter* const kPs_42[] = {&kP_42_0};
const Zipcall_Touch_Method kMethod_42 =
    method(ZIPCALL_SCALARS_MAKEX(0, 0, 1, 2, 0, 0), 8, 4, 3, kPs_42, 4, 2);

// The index in this array is the method number, since the method words themselves hold 0 in its
// place. Inserting or moving an entry renumbers all that follow, and kMethodStringArray must be
// changed in the same way.
const Zipcall_Touch_Method* const kMethods[] = {
    &kMethod_0,  &kMethod_1,  &kMethod_2,  &kMethod_3,  &kMethod_4,  &kMethod_5,  &kMethod_6,
    &kMethod_7,  &kMethod_8,  &kMethod_9,  &kMethod_10, &kMethod_11, &kMethod_12, &kMethod_13,
    &kMethod_14, &kMethod_15, &kMethod_16, &kMethod_17, &kMethod_18, &kMethod_19, &kMethod_20,
    &kMethod_21, &kMethod_22, &kMethod_23, &kMethod_24, &kMethod_25, &kMethod_26, &kMethod_27,
    &kMethod_28, &kMethod_29, &kMethod_30, &kMethod_31, &kMethod_32, &kMethod_33, &kMethod_34,
    &kMethod_35, &kMethod_36, &kMethod_37, &kMethod_38, &kMethod_39, &kMethod_40, &kMethod_41,
    &kMethod_42};

// Entry m is the index in kMethodStrings where the names of method m begin. For example, entry 2
// is 5 and entry 3 is 9, so method 2 owns the four names at 5 to 8. Adding a name to one method
// shifts the entries of all later methods.
const uint16_t kMethodStringArray[] = {0,   3,   5,   9,   13,  15,  17,  19,  22,  25,  28,
                                       32,  37,  67,  69,  73,  76,  79,  84,  89,  97,  103,
                                       109, 111, 116, 118, 126, 128, 134, 136, 141, 145, 147,
                                       149, 153, 158, 160, 162, 164, 168, 171, 174, 178};

// Each value is a byte offset into kStrings. A method lists its own name, then its parameters,
// then the members of its structures level by level. Method 2 has 17, 29, 40, 46: KYT_OpenSys,
// pOpenParam, ppDtf and, as the member of the first parameter, dummy. For method 12 this makes 30
// names, with those of the touch point last.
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

// The literals join into one array, and each needs its explicit terminator because the compiler
// adds only one at the very end. Offsets count it: "open" takes 5 bytes, so "uri" starts at 5 and
// "h" at 9. Equal names are stored once, so "major" at 529 serves both the touch point and the
// interface version. A new name is best put at the end, as one in the middle shifts all later
// offsets. Offsets are 16 bits wide, so none may exceed 65535.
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

// A const object at namespace scope would normally be local to its source file; the extern "C"
// written directly before it gives it external linkage and an unmangled name. nMethods must equal
// the length of both kMethods and kMethodStringArray, since a reader of these bare pointers has no
// other bound. With nIIds at 0, the null iids has no entries to offer.
extern "C" ZIPCALL_TOUCH_EXPORT const Zipcall_Touch_Interface Zipcall_Touch_slim = {
    .nMethods = 43,
    .methodArray = kMethods,
    .nIIds = 0,
    .iids = nullptr,
    .methodStringArray = kMethodStringArray,
    .methodStrings = kMethodStrings,
    .strings = kStrings};
