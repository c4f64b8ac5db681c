// Records of the interface description `Zipcall_Touch_slim`, as the interface
// compiler lays them out: methods by number, their parameters and types, and
// the names of methods, parameters and structure members.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of a type.
#define ZT_SLIM_OBJECT 0
#define ZT_SLIM_INTERFACE 1
#define ZT_SLIM_PRIMITIVE 2
#define ZT_SLIM_ENUM 3
#define ZT_SLIM_STRING 4
#define ZT_SLIM_STRUCTURE 6
#define ZT_SLIM_ARRAY 8
#define ZT_SLIM_SEQUENCE 9
#define ZT_SLIM_NESTS_SEQUENCES 0x10

// Parameter modes.
#define ZT_SLIM_IN 0
#define ZT_SLIM_OUT 1
#define ZT_SLIM_INOUT 2
#define ZT_SLIM_ROUT 3
#define ZT_SLIM_INROUT 4

struct Zipcall_Touch_Type;

typedef struct Zipcall_Touch_StructType {
    uint32_t nMembers;
    const struct Zipcall_Touch_Type* const* members;
    int32_t nativeSize;
    int32_t inSize;
    uint16_t inAlignment;
    int32_t routSize;
    uint16_t routAlignment;
} Zipcall_Touch_StructType;

typedef struct Zipcall_Touch_Type {
    int32_t nativeSize;
    union {
        struct {
            uint32_t isFloat;
            uint32_t isSigned;
        } prim;
        struct {
            const struct Zipcall_Touch_Type* seqType;
            int32_t nMaxLen;  // 0: unbounded
        } seq;
        struct {
            const struct Zipcall_Touch_Type* arrayType;
            int32_t nItems;
        } array;
        struct {
            const Zipcall_Touch_StructType* structType;
            int32_t unused;
        } st;
    } param;
    uint8_t type;
    uint8_t nativeAlignment;
} Zipcall_Touch_Type;

typedef struct Zipcall_Touch_Parameter {
    Zipcall_Touch_Type t;
    uint8_t mode;
    uint8_t bNotNil;
} Zipcall_Touch_Parameter;

typedef struct Zipcall_Touch_Method {
    uint32_t uScalars;  // the method word without the method number
    int32_t primInSize;
    int32_t primROutSize;
    int32_t maxArgs;
    int32_t numParams;
    const Zipcall_Touch_Parameter* const* params;
    uint8_t primInAlignment;
    uint8_t primROutAlignment;
} Zipcall_Touch_Method;

typedef struct Zipcall_Touch_Interface {
    int32_t nMethods;
    const Zipcall_Touch_Method* const* methodArray;
    int32_t nIIds;
    const uint32_t* iids;
    const uint16_t* methodStringArray;
    const uint16_t* methodStrings;
    const char* strings;
} Zipcall_Touch_Interface;

#ifdef __cplusplus
}
#endif
