// Zipcall runtime stand-in, host side: dlopen of the skeleton library and
// marshalling of calls into method words and argument arrays.
#include "zipcall/zipcall_runtime.h"

#include <dlfcn.h>

#include <cstring>

namespace zipcall {

// Carries calls from host code to a skeleton's entry function, which comes either from a loaded
// library or from a function attached directly. A Call collects buffers and handles, then Invoke
// lays them out as one argument array, builds the matching method word and passes both through
// Runtime to the entry. Packer and the rd functions write and read the little-endian fields inside
// those buffers. Load or Attach has to come first; without an entry function, Invoke answers -1.
Runtime::~Runtime() {
    Unload();
}

// The old library is dropped before the new one is tried, so a failed Load leaves the runtime
// unloaded rather than on its previous skeleton.
bool Runtime::Load(const std::string& path, const std::string& symbol, std::string* error) {
    Unload();
    // Local scope: the library's own symbols do not leak into the process.
    // The image stays mapped after the close, as the library keeps some
    // process-lifetime state (trace locks, doubles' state).
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (lib == nullptr) {
        if (error != nullptr) {
            const char* e = dlerror();
            *error = e != nullptr ? e : "dlopen failed";
        }
        return false;
    }
    void* sym = dlsym(lib, symbol.c_str());
    if (sym == nullptr) {
        if (error != nullptr) *error = "symbol " + symbol + " not found in " + path;
        dlclose(lib);
        return false;
    }
    // Both members are set only once the symbol is resolved, so a failure above leaves no
    // half-loaded state.
    lib_ = lib;
    fn_ = reinterpret_cast<InvokeFn>(sym);
    return true;
}

void Runtime::Attach(InvokeFn fn) {
    Unload();
    fn_ = fn;
}

// Also serves an attached entry, where lib_ is null and there is nothing to close. Repeated calls
// do no harm.
void Runtime::Unload() {
    fn_ = nullptr;
    if (lib_ != nullptr) {
        dlclose(lib_);
        lib_ = nullptr;
    }
}

void* Runtime::Symbol(const std::string& name) const {
    return lib_ != nullptr ? dlsym(lib_, name.c_str()) : nullptr;
}

int Runtime::Invoke(RemoteHandle h, uint32_t sc, zipcall_arg* pra) const {
    if (fn_ == nullptr) return -1;
    return fn_(h, sc, pra);
}

// The primary input is the text length as four bytes: "abc" gives length 4 with its NUL, packed as
// 04 00 00 00. The call goes to handle 0, as no object exists yet, and *h is left alone on
// failure.
int Runtime::Open(const std::string& uri, RemoteHandle* h) const {
    std::vector<char> text(uri.begin(), uri.end());
    text.push_back('\0');
    Packer prim(4);
    prim.u32(0, static_cast<uint32_t>(text.size()));
    Call c(0);
    c.In(prim.data(), static_cast<uint32_t>(prim.size()))
        .In(text.data(), static_cast<uint32_t>(text.size()))
        .OutHandle();
    int r = c.Invoke(*this, 0);
    if (r == 0 && h != nullptr) *h = c.OutHandleValue();
    return r;
}

int Runtime::Close(RemoteHandle h) const {
    Call c(1);
    c.InHandle(h);
    return c.Invoke(*this, h);
}

// Writing past the end grows the buffer with zero bytes, so a u32 at offset 6 of a 4-byte packer
// makes it 10 bytes long. Growth may move the storage, so take data() after the last write.
Packer& Packer::u8(size_t off, uint8_t v) {
    if (off + 1 > bytes_.size()) bytes_.resize(off + 1, 0);
    bytes_[off] = v;
    return *this;
}
Packer& Packer::u16(size_t off, uint16_t v) {
    for (size_t i = 0; i < 2; ++i) u8(off + i, static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}
Packer& Packer::u32(size_t off, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) u8(off + i, static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}
Packer& Packer::u64(size_t off, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) u8(off + i, static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

// No bounds are checked here or in the wider readers; the caller guarantees that off plus the
// field width fits.
uint8_t rd8(const void* p, size_t off) {
    return static_cast<const uint8_t*>(p)[off];
}
uint16_t rd16(const void* p, size_t off) {
    return static_cast<uint16_t>(rd8(p, off) | (rd8(p, off + 1) << 8));
}
uint32_t rd32(const void* p, size_t off) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(rd8(p, off + i)) << (8 * i);
    return v;
}
uint64_t rd64(const void* p, size_t off) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(rd8(p, off + i)) << (8 * i);
    return v;
}

// Stores the pointer, not the bytes, so the memory must outlive Invoke. The same goes for Out.
Call& Call::In(const void* p, uint32_t len) {
    in_.push_back(zipcall_buf{const_cast<void*>(p), len});
    return *this;
}
Call& Call::Out(void* p, uint32_t len) {
    out_.push_back(zipcall_buf{p, len});
    return *this;
}
Call& Call::InHandle(uint64_t h) {
    inH_.push_back(h);
    return *this;
}
// Reserves a zero slot; the callee's handle lands in args_, not in outH_.
Call& Call::OutHandle() {
    outH_.push_back(0);
    return *this;
}
Call& Call::Counts(uint32_t nIn, uint32_t nOut, uint32_t nInH, uint32_t nOutH) {
    countsSet_ = true;
    counts_[0] = nIn;
    counts_[1] = nOut;
    counts_[2] = nInH;
    counts_[3] = nOutH;
    return *this;
}

uint32_t Call::Word() const {
    // Method 35, for example, travels as 31.
    const uint32_t m = method_ > 31 ? 31 : method_;
    if (countsSet_)
        return ZIPCALL_SCALARS_MAKEX(0, m, counts_[0], counts_[1], counts_[2], counts_[3]);
    return ZIPCALL_SCALARS_MAKEX(0, m, in_.size(), out_.size(), inH_.size(), outH_.size());
}

// Rebuilds the array from scratch, which puts the output handle slots back to 0 and loses the
// results of an earlier Invoke. Each entry is zeroed first so that bytes outside the assigned
// member are defined.
zipcall_arg* Call::Args() {
    args_.clear();
    for (const zipcall_buf& b : in_) {
        zipcall_arg a;
        std::memset(&a, 0, sizeof a);
        a.buf = b;
        args_.push_back(a);
    }
    for (const zipcall_buf& b : out_) {
        zipcall_arg a;
        std::memset(&a, 0, sizeof a);
        a.buf = b;
        args_.push_back(a);
    }
    for (uint64_t h : inH_) {
        zipcall_arg a;
        std::memset(&a, 0, sizeof a);
        a.h64 = h;
        args_.push_back(a);
    }
    for (uint64_t h : outH_) {
        zipcall_arg a;
        std::memset(&a, 0, sizeof a);
        a.h64 = h;
        args_.push_back(a);
    }
    return args_.empty() ? nullptr : args_.data();
}

size_t Call::ArgCount() const {
    return in_.size() + out_.size() + inH_.size() + outH_.size();
}

uint64_t Call::OutHandleValue(size_t i) const {
    // Output handles come last: with two inputs and nothing else before them, handle 0 sits at
    // index 2. Before Args has run the array is empty and the answer is 0.
    const size_t idx = in_.size() + out_.size() + inH_.size() + i;
    if (i >= outH_.size() || idx >= args_.size()) return 0;
    uint64_t v;
    std::memcpy(&v, &args_[idx], sizeof v);
    return v;
}

int Call::Invoke(const Runtime& rt, RemoteHandle h) {
    zipcall_arg* a = Args();
    return rt.Invoke(h, Word(), a);
}

}  // namespace zipcall
