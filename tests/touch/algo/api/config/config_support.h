// Shared pieces of the configuration tests: records on the heap, payloads in
// exact-size buffers (so the address sanitizer sees any read past the end),
// the captured log, and the tracked-heap balance of every test.
#pragma once

#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <concepts>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "algo/vrex_config.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "named_cases.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

namespace cfgtest {

using cfgpkt::Entry;
using Entries = std::vector<Entry>;
using Record = std::unique_ptr<vrex_config_type>;

// The record is half a megabyte: never a stack object.
inline Record NewRecord(uint8_t fill = 0) {
    Record r(new vrex_config_type);
    memset(r.get(), fill, sizeof(vrex_config_type));
    return r;
}

inline cfgpkt::Bytes Payload(const Entries& entries, const cfgpkt::Bytes& tail = {}) {
    cfgpkt::Bytes b = cfgpkt::EntryBytes(entries);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Hands the bytes to the loader from a buffer of exactly their size.
inline int LoadBytes(vrex_config_type* rec, const cfgpkt::Bytes& bytes) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
    return vrex_init_config(rec, copy.get(), static_cast<unsigned>(bytes.size()));
}

inline int Load(vrex_config_type* rec, const Entries& entries) {
    return LoadBytes(rec, Payload(entries));
}

// The capture drops a message's trailing newlines.
inline size_t Count(std::string text, int level = -1) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return dak_hook_log_count(text.c_str(), level);
}

inline std::vector<std::string> LinesWith(const char* needle) {
    std::vector<std::string> out;
    for (const DakLogLine& l : dak_hook_log_lines())
        if (l.text.find(needle) != std::string::npos) out.push_back(l.text);
    return out;
}

// Elements of an ARRAY entry; their IDs are not interpreted.
template <typename Make, typename T>
Entries Elements(Make make, const std::vector<T>& values) {
    Entries out;
    for (const T& v : values) out.push_back(make(0, v));
    return out;
}

template <typename T>
std::vector<T> Ramp(size_t n, T first, T step) {
    std::vector<T> v;
    for (size_t i = 0; i < n; i++) v.push_back(static_cast<T>(first + static_cast<T>(i) * step));
    return v;
}

// An expected field of the record: its name, offset and bytes.
struct Field {
    std::string name;
    size_t offset;
    std::vector<uint8_t> bytes;
};

template <typename T>
Field FieldOf(const char* name, size_t offset, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<uint8_t> b(sizeof(T));
    memcpy(b.data(), &value, sizeof(T));
    return Field{.name = name, .offset = offset, .bytes = std::move(b)};
}

template <typename T>
Field FieldOf(const char* name, size_t offset, const std::vector<T>& values) {
    std::vector<uint8_t> b(values.size() * sizeof(T));
    if (!values.empty()) memcpy(b.data(), values.data(), b.size());
    return Field{.name = name, .offset = offset, .bytes = std::move(b)};
}

template <typename T>
using MemberOf = std::remove_cv_t<std::remove_reference_t<T>>;

// FIELD(lcd.numTxLine, 16): the field at that path holds 16 in its own type.
#define FIELD(path, value)                       \
    ::cfgtest::FieldOf(                          \
        #path, offsetof(vrex_config_type, path), \
        static_cast<::cfgtest::MemberOf<decltype(std::declval<vrex_config_type&>().path)>>(value))
// FIELDS(lcd.sensorPositionTableTxUm, values): consecutive elements from the path.
#define FIELDS(path, values) ::cfgtest::FieldOf(#path, offsetof(vrex_config_type, path), values)

// Every expected field holds its bytes and every other byte of the record is 0.
inline void ExpectOnly(const vrex_config_type& rec, const std::vector<Field>& fields) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[sizeof(vrex_config_type)]);
    memcpy(copy.get(), &rec, sizeof(vrex_config_type));
    for (const Field& f : fields) {
        ASSERT_LE(f.offset + f.bytes.size(), sizeof(vrex_config_type)) << f.name;
        EXPECT_EQ(0, memcmp(copy.get() + f.offset, f.bytes.data(), f.bytes.size())) << f.name;
        memset(copy.get() + f.offset, 0, f.bytes.size());
    }
    for (size_t i = 0; i < sizeof(vrex_config_type); i++) {
        if (copy[i] != 0) {
            ADD_FAILURE() << "byte " << i << " of the record is " << static_cast<int>(copy[i])
                          << " though no expected field covers it";
            return;
        }
    }
}

// Parameter tables print and name their cases by the case's name.
using named_cases::CaseName;
using named_cases::NamedCase;
using named_cases::PrintTo;

// `count` fields of one type, `stride` bytes apart, each holding `value`.
template <typename T>
std::vector<Field> Strided(const char* name, size_t first, size_t stride, size_t count, T value) {
    std::vector<Field> out;
    for (size_t i = 0; i < count; i++) out.push_back(FieldOf(name, first + i * stride, value));
    return out;
}

// Every test leaves the tracked heap as it found it, whatever the loader did.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dak_hook_log_clear();
        rovo_hook_fail_disarm_all();
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        before_ = Held();
    }
    void TearDown() override {
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(before_, Held()) << "tracked blocks, bytes and algorithm bytes";
    }
    static std::tuple<uint32_t, uint32_t, uint32_t> Held() {
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        return {s.nNumHeaps, s.nCurrBytes, s.nAlgoBytes};
    }
    std::tuple<uint32_t, uint32_t, uint32_t> before_;
};

}  // namespace cfgtest
