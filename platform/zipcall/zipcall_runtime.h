// Host side of the Zipcall runtime stand-in: loads a skeleton library, opens
// the remote object and invokes methods with method words and argument arrays
// built here, from any number of host threads at once.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "zipcall.h"

namespace zipcall {

using InvokeFn = int (*)(uint64_t h, uint32_t sc, zipcall_arg* pra);

// Remote handle of an object the runtime opened.
using RemoteHandle = uint64_t;

class Runtime {
  public:
    Runtime() = default;
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Loads the library at `path` and resolves `symbol` (the skeleton entry).
    // False with a reason in *error when either fails.
    bool Load(const std::string& path, const std::string& symbol, std::string* error);
    // Uses a skeleton linked into this process instead of a loaded library.
    void Attach(InvokeFn fn);
    // Unloads the library (after every call has returned).
    void Unload();
    bool loaded() const { return fn_ != nullptr; }
    // Another symbol of the loaded library (NULL when absent or attached).
    void* Symbol(const std::string& name) const;

    // Method 0 with the URI, NUL included; writes the remote handle.
    int Open(const std::string& uri, RemoteHandle* h) const;
    // Method 1 with the remote handle.
    int Close(RemoteHandle h) const;
    // Raw call: safe from several threads at once (the runtime keeps no
    // per-call state).
    int Invoke(RemoteHandle h, uint32_t sc, zipcall_arg* pra) const;

  private:
    void* lib_ = nullptr;
    InvokeFn fn_ = nullptr;
};

// Little-endian packing of a primary buffer, field by field.
class Packer {
  public:
    explicit Packer(size_t size) : bytes_(size, 0) {}
    Packer& u8(size_t off, uint8_t v);
    Packer& u16(size_t off, uint16_t v);
    Packer& u32(size_t off, uint32_t v);
    Packer& i32(size_t off, int32_t v) { return u32(off, static_cast<uint32_t>(v)); }
    Packer& u64(size_t off, uint64_t v);
    uint8_t* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

uint8_t rd8(const void* p, size_t off);
uint16_t rd16(const void* p, size_t off);
uint32_t rd32(const void* p, size_t off);
uint64_t rd64(const void* p, size_t off);

// A list that keeps its first N entries in place and moves to the heap only
// past them: the calls of a frame allocate nothing.
template <typename T, size_t N>
class SmallList {
  public:
    SmallList() = default;
    SmallList(const SmallList& o) { *this = o; }
    SmallList& operator=(const SmallList& o) {
        if (this != &o) {
            clear();
            for (const T& v : o) push_back(v);
        }
        return *this;
    }
    void push_back(const T& v) {
        if (heap_.empty() && n_ < N) {
            fixed_[n_++] = v;
            return;
        }
        if (heap_.empty()) heap_.assign(fixed_, fixed_ + n_);
        heap_.push_back(v);
        ++n_;
    }
    void clear() {
        heap_.clear();
        n_ = 0;
    }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* data() { return heap_.empty() ? fixed_ : heap_.data(); }
    const T* data() const { return heap_.empty() ? fixed_ : heap_.data(); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + n_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + n_; }

  private:
    T fixed_[N] = {};
    std::vector<T> heap_;  // all entries once there are more than N
    size_t n_ = 0;
};

// One call's method word and argument array, in the runtime's order: input
// buffers, output buffers, input handles, output handles, whatever order the
// caller adds them in.
class Call {
  public:
    // `method` 0..42; methods above 30 travel as method 31 (the caller puts
    // the real number at +0 of the primary input).
    explicit Call(uint32_t method) : method_(method) {}
    Call& In(const void* p, uint32_t len);
    Call& Out(void* p, uint32_t len);
    Call& InHandle(uint64_t h);
    Call& OutHandle();
    // Overrides the counts the word carries (for malformed calls in tests).
    Call& Counts(uint32_t nIn, uint32_t nOut, uint32_t nInH, uint32_t nOutH);

    uint32_t Word() const;
    // The argument array (valid until the Call changes).
    zipcall_arg* Args();
    size_t ArgCount() const;
    uint64_t OutHandleValue(size_t i = 0) const;
    int Invoke(const Runtime& rt, RemoteHandle h);

  private:
    uint32_t method_;
    static constexpr size_t kInPlace = 8;
    SmallList<zipcall_buf, kInPlace> in_, out_;
    SmallList<uint64_t, kInPlace> inH_, outH_;
    bool countsSet_ = false;
    uint32_t counts_[4] = {0, 0, 0, 0};
    SmallList<zipcall_arg, 4 * kInPlace> args_;
};

}  // namespace zipcall
